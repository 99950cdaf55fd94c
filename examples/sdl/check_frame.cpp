// Checks the example's saved first frame pixel by pixel against the reference models of the
// library's suite (tests/fx/fx_alpha_reference.h, transform_alpha_reference.h): the dithered
// background, the picture at full opacity and turned at half, the rings, each widened by bit
// replication.
//
//   check_frame picture.png frame.ppm
#include <cstdint>
#include <cstdio>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "fx_alpha_reference.h"
#include "scene.h"
#include "transform_alpha_reference.h"

namespace ref = fxref::alpha;

// Exits with 0 when all pixels match, 1 when some differ, 2 for a wrong argument count or a file
// that cannot be opened or decoded, and 3 for a PPM of the wrong header or too few bytes.
int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int w = 0, h = 0, channels = 0;
    unsigned char* rgba = stbi_load(argv[1], &w, &h, &channels, 4);
    if (!rgba) return 2;
    const std::vector<std::uint32_t> sprite = example::ArgbFromRgba(rgba, w, h);
    stbi_image_free(rgba);

    constexpr ref::Format16 f565{565, false};
    constexpr int W = example::kWidth, H = example::kHeight;
    std::vector<std::uint16_t> frame(W * H);
    // The position goes into the narrowing because the dither depends on it.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            frame[static_cast<std::size_t>(y * W + x)] =
                ref::Narrow(f565, ref::FromArgb(example::Gradient(x, y)), 2, x, y);
    const auto over = [&](int x0, int y0, int opacity) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const int x = x0 + i, y = y0 + j;
                // Clipping is needed for wide pictures: with w = 200, SpriteX(0, w) gives 8 + 2 *
                // (160 - 200) = -72, and a negative x would index into the row above.
                if (x < 0 || y < 0 || x >= W || y >= H) continue;
                const std::uint32_t p = sprite[static_cast<std::size_t>(j * w + i)];
                std::uint16_t& d = frame[static_cast<std::size_t>(y * W + x)];
                d = ref::Over(f565, d, ref::FromArgb(p), ref::AlphaOfArgb(p), opacity);
            }
    };
    const int x = example::SpriteX(0, w);
    over(x, 40, 255);
    ref::AlphaPicture picture{w, h, {}, {}};
    for (const std::uint32_t p : sprite) {
        picture.color.push_back(ref::FromArgb(p));
        picture.alpha.push_back(ref::AlphaOfArgb(p));
    }
    // The model starts from a copy that already holds the upright picture, since blending depends
    // on what lies beneath; the layers keep the order of Scene::Draw.
    ref::Frame16 turned{W, H, frame};
    ref::TransformAlphaModel(f565, example::Turn(0, x + W / 2 + w / 2, 40 + h / 2), picture, 128, turned);
    frame = turned.px;
    const std::vector<std::uint8_t> ring = example::Ring();
    // No clipping here: the last ring spans columns 272 to 287 and rows 180 to 195, inside 320 x
    // 240.
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                std::uint16_t& d = frame[static_cast<std::size_t>((180 + j) * W + 20 + 36 * k + i)];
                d = ref::Over(f565, d, ref::FromColor(0xFFE040), ring[static_cast<std::size_t>(j * 16 + i)],
                              255);
            }

    std::FILE* in = std::fopen(argv[2], "rb");
    if (!in) return 2;
    int pw = 0, ph = 0, max = 0;
    if (std::fscanf(in, "P6 %d %d %d", &pw, &ph, &max) != 3 || pw != W || ph != H || max != 255) return 3;
    // Takes the single whitespace byte that ends the header; left unread, it would shift every
    // colour byte by one.
    std::fgetc(in);
    std::vector<unsigned char> got(static_cast<std::size_t>(W * H * 3));
    if (std::fread(got.data(), 1, got.size(), in) != got.size()) return 3;
    std::fclose(in);
    int bad = 0;
    for (int k = 0; k < W * H; ++k) {
        // The 565 model pixel is widened before comparing, as the saved frame holds 8-bit
        // channels.
        const std::uint32_t want = ref::Widen(f565, frame[static_cast<std::size_t>(k)]);
        const unsigned char* g = &got[static_cast<std::size_t>(k * 3)];
        if (g[0] != ((want >> 16) & 0xFF) || g[1] != ((want >> 8) & 0xFF) || g[2] != (want & 0xFF)) {
            // Prints the first five mismatches only, while bad goes on counting them all.
            if (bad++ < 5)
                std::printf("pixel (%d, %d): got %02X%02X%02X want %06X\n", k % W, k / W, g[0], g[1], g[2],
                            want & 0xFFFFFFu);
        }
    }
    std::printf("%d of %d pixels differ\n", bad, W * H);
    return bad == 0 ? 0 : 1;
}
