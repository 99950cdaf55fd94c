// Lumora FX — blend_mul family.
#include "fx_internal.h"

namespace fx {

} // namespace fx
