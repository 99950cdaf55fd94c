// Lumora web test — the playground's C++ call, as the page copies it, compiled against the library.
//
//   copied_call_cpp <sprite> <background> <argb> <alpha> <format> <out>
//
// The same files as copied_call.c's; the copied text (the file named by COPIED_CALL, included
// below as it is) sees them as `sprite`, `argb`, `alpha` (fx::ConstView) and `screen` (fx::View).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "fx/alpha.h"
#include "fx/transform.h"
#include "fx/view.h"

namespace {

std::vector<unsigned char> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: copied_call_cpp <sprite> <background> <argb> <alpha> <format> <out>\n");
        return 2;
    }
    std::vector<unsigned char> spriteFile = ReadAll(argv[1]), screenPixels = ReadAll(argv[2]),
                               argbFile = ReadAll(argv[3]), alphaFile = ReadAll(argv[4]);
    if (spriteFile.size() < 8 || argbFile.size() < 8 || alphaFile.size() < 8 ||
        screenPixels.size() != 640 * 480 * 2)
        return 2;
    const auto word = [](const std::vector<unsigned char>& file, std::size_t at) {
        return static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                         static_cast<std::uint32_t>(file[at + 3]) << 24);
    };
    const auto format = static_cast<fx::FxFormat>(std::atoi(argv[5]));
    [[maybe_unused]] const fx::ConstView sprite(spriteFile.data() + 8, word(spriteFile, 0),
                                                word(spriteFile, 4), 2 * word(spriteFile, 0), format);
    [[maybe_unused]] const fx::ConstView argb(argbFile.data() + 8, word(argbFile, 0), word(argbFile, 4),
                                              4 * word(argbFile, 0), fx::FxFormat::Argb8888);
    [[maybe_unused]] const fx::ConstView alpha(alphaFile.data() + 8, word(alphaFile, 0), word(alphaFile, 4),
                                               word(alphaFile, 0), fx::FxFormat::A8);
    const fx::View screen(screenPixels.data(), 640, 480, 2 * 640, format);
    {
#include COPIED_CALL
        if (r != fx::FxResult::Ok) {
            std::fprintf(stderr, "the call answered %s\n", fx::FxResultName(r));
            return 1;
        }
    }
    std::FILE* out = std::fopen(argv[6], "wb");
    if (!out || std::fwrite(screenPixels.data(), 1, screenPixels.size(), out) != screenPixels.size())
        return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
