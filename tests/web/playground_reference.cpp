// Lumora web test — the playground's call made natively, on the headless backend.
//
//   lumora_playground_reference names
//       every mode of the library's table with a title: "<number>\t<title>" a line
//   lumora_playground_reference modes
//       the modes the playground offers (named, drawing on a view): "<number>\t<identifier>" a line
//   lumora_playground_reference draw <assets> <out> <name>=<value>...
//       the playground's picture for the call the settings give (the names and values of the
//       page's address: mode=36 level=20 format=555, call=transform turn=30 ..., call=mask
//       opacity=200 color=ffc040; the others as playground::Call has them), 640 × 480 RGBA bytes,
//       into <out>; prints the calls
//   lumora_playground_reference background <assets> <format> <out>
//       back.bmp as the loader gives it in that format, widened the same way
//   lumora_playground_reference views <assets> <format> <sprite out> <background out> <argb out> <alpha out>
//       the 16-bit pixels of ship04.bmp (its width and height first, two 32-bit words) and of
//       back.bmp in that format, ship04.bmp as ARGB8888 words and its A8 alpha (each with its width
//       and height first): what the views of the copied call show
//
// Pictures are read from <assets> with the demo's loader, as the page reads them from its files;
// <format> is 565, 555 or 5650 (565 byte-swapped, the 565 pictures with their bytes swapped).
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
                 "usage: lumora_playground_reference names | modes\n"
                 "       lumora_playground_reference draw <assets> <out> <name>=<value>...\n"
                 "       lumora_playground_reference background <assets> <format> <out>\n"
                 "       lumora_playground_reference views <assets> <format> <sprite out> <background out> "
                 "<argb out> <alpha out>\n");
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
    const std::int32_t loaded = format == 555 ? 555 : 565;
    platform::HeadlessReset();
    platform::HeadlessSetDisplay(loaded == 555 ? platform::HeadlessDisplay::Rgb555
                                               : platform::HeadlessDisplay::Rgb565);
    platform::IDirectDraw* directDraw = nullptr;
    if (fx::Failed(platform::DirectDrawCreate(nullptr, &directDraw, nullptr))) return false;
    if (const int error = playground::Load(directDraw, loaded, scene)) {
        std::fprintf(stderr, "the pictures in %s do not load (error %d)\n", assets, error);
        return false;
    }
    if (format == 5650) scene = playground::Swapped(scene);
    return true;
}

// The pixels' bytes as the host holds them, after the two 32-bit words of `size` if given.
template <class Pixel>
bool WritePixels(const char* path, const std::vector<Pixel>& pixels, const std::int32_t* size) {
    std::vector<std::uint8_t> bytes;
    if (size) {
        bytes.resize(8);
        std::memcpy(bytes.data(), size, 8);
    }
    const std::size_t at = bytes.size();
    bytes.resize(at + sizeof(Pixel) * pixels.size());
    std::memcpy(bytes.data() + at, pixels.data(), sizeof(Pixel) * pixels.size());
    return Write(path, bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "names") == 0) {
        for (const fx::FxModeEntry& e : fx::FxModes())
            if (e.name) std::printf("%d\t%s\n", static_cast<int>(e.mode), e.name);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "modes") == 0) {
        for (const fx::FxModeEntry& e : fx::FxModes()) {
            fx::FxModeFacts f;
            if (fx::FxModeInfo(static_cast<fx::Mode>(e.mode), f) == fx::FxResult::Ok && f.draws && f.name)
                std::printf("%d\t%s\n", static_cast<int>(e.mode), f.name);
        }
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "draw") == 0) {
        playground::Call call;
        for (int i = 4; i < argc; ++i) {
            const std::string setting = argv[i];
            const std::size_t eq = setting.find('=');
            if (eq == std::string::npos ||
                !playground::Set(call, setting.substr(0, eq), setting.substr(eq + 1))) {
                std::fprintf(stderr, "not a setting: %s\n", argv[i]);
                return Usage();
            }
        }
        playground::Scene scene;
        if (!LoadScene(argv[2], call.format, scene)) return 1;
        std::vector<std::uint8_t> rgba;
        const fx::FxResult r = playground::Draw(scene, call, rgba);
        std::printf("%s\n%s\nresult %s\n", playground::CallTextC(call).c_str(),
                    playground::CallTextCpp(call).c_str(), fx::FxResultName(r));
        return Write(argv[3], rgba) ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "background") == 0) {
        std::int32_t format = 0;
        if (!Number(argv[3], format)) return Usage();
        playground::Scene scene;
        if (!LoadScene(argv[2], format, scene)) return 1;
        // The background as the page shows it: a call that draws nothing over it.
        playground::Call none;
        none.mode = 1;
        none.format = format;
        std::vector<std::uint8_t> rgba;
        playground::Draw(scene, none, rgba);
        return Write(argv[4], rgba) ? 0 : 1;
    }
    if (argc == 8 && std::strcmp(argv[1], "views") == 0) {
        std::int32_t format = 0;
        if (!Number(argv[3], format)) return Usage();
        playground::Scene scene;
        if (!LoadScene(argv[2], format, scene)) return 1;
        const std::int32_t size[2] = {scene.spriteWidth, scene.spriteHeight};
        return WritePixels(argv[4], scene.sprite, size) && WritePixels(argv[5], scene.background, nullptr) &&
                       WritePixels(argv[6], scene.argb, size) && WritePixels(argv[7], scene.alpha, size)
                   ? 0
                   : 1;
    }
    return Usage();
}
