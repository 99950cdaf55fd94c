// Lumora web pages — the playground: the page picks a call (the view blit, the transform or an alpha
// source), a mode, the values they read and the format; this program draws the ship over the
// background with that one call (playground::Draw) and hands the page the picture (RGBA) and the
// call as C and C++ to copy.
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
const char* gHeaderCpp = "fx/view.h";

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

// Draws; the call's FxResult. playground_rgba and the call texts then hold the result. `kind` is a
// playground::Kind, `flips` bit 0 flipX, bit 1 flipY and bit 2 an alpha call drawn through the
// transform, `color` 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int playground_draw(int kind, int mode, int level, int destLevel, int angle, int scale,
                                         int format, int turn, int scaleX, int scaleY, int pivotX, int pivotY,
                                         int flips, int bilinear, int opacity, int color) {
    playground::Call call;
    call.kind = kind >= 0 && kind <= 4 ? static_cast<playground::Kind>(kind) : playground::Kind::Blit;
    call.mode = mode;
    call.level = level;
    call.destLevel = destLevel;
    call.angle = angle;
    call.scale = scale;
    call.format = format == 555 || format == 5650 ? format : 565;
    call.turn = turn;
    call.scaleX = scaleX;
    call.scaleY = scaleY;
    call.pivotX = pivotX;
    call.pivotY = pivotY;
    call.flipX = (flips & 1) != 0;
    call.flipY = (flips & 2) != 0;
    call.transformed = (flips & 4) != 0;
    call.bilinear = bilinear != 0;
    call.opacity = opacity;
    call.color = static_cast<std::uint32_t>(color) & 0xFFFFFFu;
    gCallC = playground::CallTextC(call);
    gCallCpp = playground::CallTextCpp(call);
    gHeaderCpp = playground::HeaderCpp(call);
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
EMSCRIPTEN_KEEPALIVE const char* playground_header_cpp() {
    return gHeaderCpp;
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
