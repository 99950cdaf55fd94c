// Lumora FX — darken family.
#include "fx_internal.h"

namespace fx {

} // namespace fx
