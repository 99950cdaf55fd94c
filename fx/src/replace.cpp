// Lumora FX — replace family.
#include "fx_internal.h"

namespace fx {

} // namespace fx
