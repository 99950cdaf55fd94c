// Lumora platform layer — controls of the web backend (lumora_platform_web) for pages beside the
// demo. None of these functions exists in the other backends.
#pragma once

namespace platform::web {

// The format of the display stand-in for surfaces created from now on: 565 or 555. The page's
// address chooses the first one ("?format=555"); the playground switches between both.
void SetDisplayFormat(int format);

} // namespace platform::web
