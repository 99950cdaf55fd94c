#include <cstdint>
#include <cstdio>
#include <vector>

#include <fx/view.h>

int main() {
    // Your own 320 x 240 RGB565 framebuffer, 640 bytes per row, and a 64 x 64 sprite: a white
    // disc on pure blue, the colour key.
    std::vector<std::uint16_t> framebuffer(320 * 240, 0x0000), pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[y * 64 + x] = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? 0xFFFF : 0x001F;

    static fx::FxContext ctx; // one per user (thread, format); under 100 bytes
    fx::FxInit(ctx, fx::FxFormat::Rgb565, 0x001F);
    const fx::View screen(framebuffer.data(), 320, 240, 640);
    const fx::ConstView sprite(pixels.data(), 64, 64, 128);
    const fx::FxResult r = fx::FxBlt(ctx, sprite, sprite.bounds(), screen, 100, 80, fx::Mode::BlendHalfKeyed);
    if (r != fx::FxResult::Ok) {
        std::fprintf(stderr, "FxBlt: %s\n", fx::FxResultName(r));
        return 1;
    }
    std::printf("corner %04X, centre %04X\n", framebuffer[80 * 320 + 100], framebuffer[112 * 320 + 132]);
    return 0;
}
