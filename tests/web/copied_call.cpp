// Lumora web test — the playground's C++ call, as the page copies it, compiled against the library.
//
//   copied_call_cpp <sprite> <background> <format> <out>
//
// The same files as copied_call.c's; the copied text (the file named by COPIED_CALL, included
// below as it is) sees them as `sprite` (fx::ConstView) and `screen` (fx::View).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "fx/view.h"

namespace {

std::vector<unsigned char> ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: copied_call_cpp <sprite> <background> <format> <out>\n");
        return 2;
    }
    std::vector<unsigned char> spriteFile = ReadAll(argv[1]), screenPixels = ReadAll(argv[2]);
    if (spriteFile.size() < 8 || screenPixels.size() != 640 * 480 * 2) return 2;
    const auto word = [&](std::size_t at) {
        return static_cast<std::int32_t>(spriteFile[at] | spriteFile[at + 1] << 8 | spriteFile[at + 2] << 16 |
                                         spriteFile[at + 3] << 24);
    };
    const auto format = static_cast<fx::FxFormat>(std::atoi(argv[3]));
    const fx::ConstView sprite(spriteFile.data() + 8, word(0), word(4), 2 * word(0), format);
    const fx::View screen(screenPixels.data(), 640, 480, 2 * 640, format);
    {
#include COPIED_CALL
        if (r != fx::FxResult::Ok) {
            std::fprintf(stderr, "the call answered %s\n", fx::FxResultName(r));
            return 1;
        }
    }
    std::FILE* out = std::fopen(argv[4], "wb");
    if (!out || std::fwrite(screenPixels.data(), 1, screenPixels.size(), out) != screenPixels.size())
        return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
