// Lumora web pages — the playground: the page picks a mode, its levels, angle, scale and format;
// this program draws the ship over the background with that one DDFxBlt call and hands the page
// the picture (RGBA) and the call as C++ to copy.
//
// main loads both pictures in both formats and tells the page it is ready; from then on the page
// calls the exported functions below (the runtime stays alive after main).
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/web.h"
#include "playground_scene.h"

namespace {

playground::Scene gScenes[2]; // 565, 555
std::vector<std::uint8_t> gRgba;
std::string gCallText;
std::vector<fx::FxMode> gModes; // the named modes of the library's table

const playground::Scene& SceneFor(std::int32_t format) { return gScenes[format == 555 ? 1 : 0]; }

} // namespace

// clang-format off
EM_JS(void, lumora_playground_ready, (int error), { Module.lumora.playgroundReady(error); });
// clang-format on

extern "C" {

EMSCRIPTEN_KEEPALIVE int playground_mode_count() { return static_cast<int>(gModes.size()); }
EMSCRIPTEN_KEEPALIVE int playground_mode_at(int i) {
    return i >= 0 && static_cast<std::size_t>(i) < gModes.size() ? gModes[static_cast<std::size_t>(i)] : -1;
}
EMSCRIPTEN_KEEPALIVE const char* playground_mode_name(int mode) {
    const char* name = fx::FxModeName(mode);
    return name ? name : "Undocumented mode";
}

// Draws; the sprite call's HRESULT. playground_rgba and playground_call_text then hold the result.
EMSCRIPTEN_KEEPALIVE int playground_draw(int mode, int level, int destLevel, int angle, int scale, int format) {
    playground::Call call;
    call.mode = mode;
    call.level = level;
    call.destLevel = destLevel;
    call.angle = angle;
    call.scale = scale;
    call.format = format == 555 ? 555 : 565;
    gCallText = playground::CallText(call);
    return static_cast<int>(playground::Draw(SceneFor(call.format), call, gRgba));
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* playground_rgba() { return gRgba.data(); }
EMSCRIPTEN_KEEPALIVE const char* playground_call_text() { return gCallText.c_str(); }

} // extern "C"

int main() {
    for (const fx::FxModeEntry& e : fx::FxModes())
        if (e.name) gModes.push_back(e.mode);
    platform::IDirectDraw* directDraw = nullptr;
    if (fx::Failed(platform::DirectDrawCreate(nullptr, &directDraw, nullptr))) {
        lumora_playground_ready(-1);
        return 0;
    }
    int error = 0;
    for (std::int32_t format : {565, 555}) {
        platform::web::SetDisplayFormat(format);
        error = playground::Load(directDraw, format, gScenes[format == 555 ? 1 : 0]);
        if (error) break;
    }
    if (error) {
        // The same box as the demo's for a picture it cannot load.
        char text[100];
        std::snprintf(text, sizeof text, "DirectDraw Init Failed. Error(%d) ", error);
        platform::MessageBox(nullptr, text, "Blit Mode", platform::MB_OK);
    }
    lumora_playground_ready(error);
    return 0;
}
