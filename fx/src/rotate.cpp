// Lumora FX — rotate family.
#include "fx_internal.h"

namespace fx {

} // namespace fx
