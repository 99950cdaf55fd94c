// A tile map as one batch: a 40 x 30 grid of tile indices over a sheet of eight 16 x 16 tiles fills
// a 640 x 480 565 framebuffer, then a layer of keyed tiles (holes in the colour key) goes over it,
// each layer one FxBltBatch call. The program checks that the batch drew what one FxBlt per tile
// draws and prints the frame's checksum; with a file name it also writes the frame as a PPM.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fx/view.h"

namespace {

constexpr int kTile = 16, kTiles = 8, kColumns = 40, kRows = 30;
constexpr int kWidth = kColumns * kTile, kHeight = kRows * kTile;
constexpr std::uint16_t kKey = 0x001F; // pure blue: left out by the keyed copy

std::uint16_t Rgb565(int r, int g, int b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// The sheet: eight tiles side by side (128 x 16). Tiles 0-3 are ground (stripes, checks, noise,
// bricks), tiles 4-7 are round things on the colour key, drawn over the ground by the second layer.
std::vector<std::uint16_t> MakeSheet() {
    std::vector<std::uint16_t> sheet(static_cast<std::size_t>(kTiles * kTile * kTile));
    for (int t = 0; t < kTiles; ++t)
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                std::uint16_t p;
                switch (t) {
                case 0:
                    p = Rgb565(40, 120 + 8 * (y % 4), 40);
                    break; // grass stripes
                case 1:
                    p = ((x / 4 + y / 4) % 2) ? Rgb565(200, 180, 120) : Rgb565(160, 140, 90);
                    break;
                case 2:
                    p = Rgb565(90 + (x * 37 + y * 11) % 40, 90, 100);
                    break; // gravel
                case 3:
                    p = (y % 8 == 0 || (x + (y / 8) * 8) % 16 == 0) ? Rgb565(60, 60, 60)
                                                                    : Rgb565(170, 60, 40);
                    break;
                default: { // a disc on the key
                    const int dx = 2 * x - 15, dy = 2 * y - 15, r = 6 + 2 * (t - 4);
                    p = dx * dx + dy * dy <= r * r ? Rgb565(255 - 40 * (t - 4), 200, 40 * (t - 4)) : kKey;
                    break;
                }
                }
                sheet[static_cast<std::size_t>(y * kTiles * kTile + t * kTile + x)] = p;
            }
    return sheet;
}

// The grid's tile at (column, row) for the ground, and for the layer above (-1: none).
int Ground(int c, int r) {
    return (c * 7 + r * 3 + (c / 5) * (r / 4)) % 4;
}
int Above(int c, int r) {
    return (c * 13 + r * 29) % 9 < 2 ? 4 + (c + r) % 4 : -1;
}

// The sprites of one layer of the map: tile t of the sheet at its place in the grid.
std::vector<fx::FxSprite> Layer(const fx::ConstView& sheet, bool above) {
    std::vector<fx::FxSprite> sprites;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const int t = above ? Above(c, r) : Ground(c, r);
            if (t < 0) continue;
            sprites.push_back({&sheet,
                               {t * kTile, 0, kTile, kTile},
                               c * kTile,
                               r * kTile,
                               above ? fx::Mode::KeyedCopy : fx::Mode::Copy,
                               {}});
        }
    return sprites;
}

void WritePpm(const char* path, const std::vector<std::uint16_t>& frame) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (std::uint16_t p : frame) {
        const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 11) << 3),
                                      static_cast<unsigned char>(((p >> 5) & 63) << 2),
                                      static_cast<unsigned char>((p & 31) << 3)};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    static fx::FxContext ctx; // under 100 bytes
    if (fx::FxInit(ctx, fx::FxFormat::Rgb565, kKey) != fx::DD_OK) return 1;
    const std::vector<std::uint16_t> sheetPixels = MakeSheet();
    const fx::ConstView sheet(sheetPixels.data(), kTiles * kTile, kTile, 2 * kTiles * kTile);

    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kWidth * kHeight)), check(frame.size());
    const fx::View screen(frame.data(), kWidth, kHeight, 2 * kWidth);
    const fx::View checkScreen(check.data(), kWidth, kHeight, 2 * kWidth);

    std::size_t calls = 0;
    for (bool above : {false, true}) {
        const std::vector<fx::FxSprite> layer = Layer(sheet, above);
        const fx::FxBatchResult r = fx::FxBltBatch(ctx, screen, layer.data(), layer.size());
        if (r.result != fx::FxResult::Ok) {
            std::printf("tile %zu refused: %s\n", r.drawn, fx::FxResultName(r.result));
            return 1;
        }
        // The same tiles one call at a time, for the check.
        for (const fx::FxSprite& s : layer)
            if (fx::FxBlt(ctx, *s.src, s.srcRect, checkScreen, s.x, s.y, s.mode, s.params) !=
                fx::FxResult::Ok)
                return 1;
        calls += layer.size();
    }
    if (frame != check) {
        std::printf("the batch and the separate calls differ\n");
        return 1;
    }
    std::uint32_t sum = 0;
    for (std::uint16_t p : frame)
        sum = sum * 31u + p;
    std::printf("tile map %d x %d of %d x %d tiles: two batches, same pixels as %zu calls; checksum %08x\n",
                kColumns, kRows, kTile, kTile, calls, sum);
    if (argc > 1) WritePpm(argv[1], frame);
    return 0;
}
