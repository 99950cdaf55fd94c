// Lumora platform layer — what the SDL2 backend's two units share.
#pragma once

namespace platform::sdl {

// True when SDL found no display; the program then ends the silent way.
extern bool gNoDisplay;

} // namespace platform::sdl
