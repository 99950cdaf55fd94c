// Lumora web test — the playground's call made natively, on the headless backend.
//
//   lumora_playground_reference names
//       every named mode of the library's table: "<number>\t<name>" a line
//   lumora_playground_reference draw <assets> <mode> <level> <destLevel> <angle> <scale> <format> <out>
//       the playground's picture for that call, 640 × 480 RGBA bytes, into <out>; prints the call
//   lumora_playground_reference background <assets> <format> <out>
//       back.bmp as the loader gives it in that format, widened the same way
//
// Pictures are read from <assets> with the demo's loader, as the page reads them from its files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/widen.h"
#include "playground_scene.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: lumora_playground_reference names\n"
                 "       lumora_playground_reference draw <assets> <mode> <level> <destLevel> <angle> <scale> "
                 "<format> <out>\n"
                 "       lumora_playground_reference background <assets> <format> <out>\n");
    return 2;
}

bool Number(const char* text, std::int32_t& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool Write(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The scene of `format` from the pictures in `assets`; false (with a line on stderr) if they fail.
bool LoadScene(const char* assets, std::int32_t format, playground::Scene& scene) {
    if (chdir(assets) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", assets);
        return false;
    }
    platform::HeadlessReset();
    platform::HeadlessSetDisplay(format == 555 ? platform::HeadlessDisplay::Rgb555 : platform::HeadlessDisplay::Rgb565);
    platform::IDirectDraw* directDraw = nullptr;
    if (fx::Failed(platform::DirectDrawCreate(nullptr, &directDraw, nullptr))) return false;
    if (const int error = playground::Load(directDraw, format, scene)) {
        std::fprintf(stderr, "the pictures in %s do not load (error %d)\n", assets, error);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        for (const fx::FxModeEntry& e : fx::FxModes())
            if (e.name) std::printf("%d\t%s\n", static_cast<int>(e.mode), e.name);
        return 0;
    }
    if (argc == 10 && std::strcmp(argv[1], "draw") == 0) {
        playground::Call call;
        if (!Number(argv[3], call.mode) || !Number(argv[4], call.level) || !Number(argv[5], call.destLevel) ||
            !Number(argv[6], call.angle) || !Number(argv[7], call.scale) || !Number(argv[8], call.format))
            return Usage();
        playground::Scene scene;
        if (!LoadScene(argv[2], call.format, scene)) return 1;
        std::vector<std::uint8_t> rgba;
        const fx::HRESULT hr = playground::Draw(scene, call, rgba);
        std::printf("%s\nHRESULT %d\n", playground::CallText(call).c_str(), static_cast<int>(hr));
        return Write(argv[9], rgba) ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "background") == 0) {
        std::int32_t format = 0;
        if (!Number(argv[3], format)) return Usage();
        playground::Scene scene;
        if (!LoadScene(argv[2], format, scene)) return 1;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(playground::kWidth) * playground::kHeight * 4);
        fx::DDSURFACEDESC d{};
        d.dwSize = fx::kSurfaceDescSize;
        if (scene.background->Lock(nullptr, &d, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return 1;
        for (std::int32_t y = 0; y < playground::kHeight; ++y)
            platform::WidenRowRgba(
                reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(d.lpSurface) +
                                                       static_cast<std::ptrdiff_t>(y) * d.lPitch),
                playground::kWidth, format, rgba.data() + static_cast<std::size_t>(y) * playground::kWidth * 4);
        scene.background->Unlock(d.lpSurface);
        return Write(argv[4], rgba) ? 0 : 1;
    }
    return Usage();
}
