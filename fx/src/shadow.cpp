// Lumora FX — shadow family.
#include "fx_internal.h"

namespace fx {

} // namespace fx
