// Lumora FX — blend_masks family.
#include "fx_internal.h"

namespace fx {

} // namespace fx
