// Lumora web pages — the playground: the page picks a mode, the values it reads and the format;
// this program draws the ship over the background with that one view blit (fx::FxBlt) and hands
// the page the picture (RGBA) and the call as C and C++ to copy.
//
// main loads both pictures in each format and tells the page it is ready; from then on the page
// calls the exported functions below (the runtime stays alive after main).
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/web.h"
#include "playground_scene.h"

namespace {

playground::Scene gScenes[3]; // 565, 555, 5650
std::vector<std::uint8_t> gRgba;
std::string gCallC, gCallCpp, gModes;

playground::Scene& SceneFor(std::int32_t format) {
    return gScenes[format == 555 ? 1 : format == 5650 ? 2 : 0];
}

} // namespace

// clang-format off
EM_JS(void, lumora_playground_ready, (int error), { Module.lumora.playgroundReady(error); });
// clang-format on

extern "C" {

// The modes offered, with the mode table's facts (playground::ModesJson).
EMSCRIPTEN_KEEPALIVE const char* playground_modes() {
    return gModes.c_str();
}

// Draws; the sprite call's FxResult. playground_rgba and the call texts then hold the result.
EMSCRIPTEN_KEEPALIVE int playground_draw(int mode, int level, int destLevel, int angle, int scale,
                                         int format) {
    playground::Call call;
    call.mode = mode;
    call.level = level;
    call.destLevel = destLevel;
    call.angle = angle;
    call.scale = scale;
    call.format = format == 555 || format == 5650 ? format : 565;
    gCallC = playground::CallTextC(call);
    gCallCpp = playground::CallTextCpp(call);
    return static_cast<int>(playground::Draw(SceneFor(call.format), call, gRgba));
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* playground_rgba() {
    return gRgba.data();
}
EMSCRIPTEN_KEEPALIVE const char* playground_call_c() {
    return gCallC.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* playground_call_cpp() {
    return gCallCpp.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* playground_result_name(int result) {
    return fx::FxResultName(static_cast<fx::FxResult>(result));
}
EMSCRIPTEN_KEEPALIVE const char* playground_path() {
    return fx::FxPathName(fx::FxGetPath());
}

} // extern "C"

int main() {
    gModes = playground::ModesJson();
    platform::IDirectDraw* directDraw = nullptr;
    if (fx::Failed(platform::DirectDrawCreate(nullptr, &directDraw, nullptr))) {
        lumora_playground_ready(-1);
        return 0;
    }
    int error = 0;
    for (std::int32_t format : {565, 555}) {
        platform::web::SetDisplayFormat(format);
        error = playground::Load(directDraw, format, SceneFor(format));
        if (error) break;
    }
    if (error) {
        // The same box as the demo's for a picture it cannot load.
        char text[100];
        std::snprintf(text, sizeof text, "DirectDraw Init Failed. Error(%d) ", error);
        platform::MessageBox(nullptr, text, "Blit Mode", platform::MB_OK);
    } else {
        SceneFor(5650) = playground::Swapped(SceneFor(565));
    }
    lumora_playground_ready(error);
    return 0;
}
