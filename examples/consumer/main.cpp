#include <cstdint>
#include <cstdio>
#include <vector>

#include <fx/fx.h>
#include <fx/memory_surface.h>

int main() {
    // Your own 320 x 240 RGB565 framebuffer, 640 bytes per row.
    std::vector<std::uint16_t> framebuffer(320 * 240, 0x0000);
    auto screen = fx::MemorySurface::Wrap(framebuffer.data(), 320, 240, 640);

    // A 64 x 64 sprite: a white disc on pure blue, the colour key.
    auto sprite = fx::MemorySurface::Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sprite->row(y)[x] = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? 0xFFFF : 0x001F;

    fx::DDFxInit(565, 0x001F); // pixel format and colour key, once

    fx::DDFxBltArgs blit;
    blit.srcSurface = sprite.get();
    blit.dstSurface = screen.get();
    blit.srcRect = {0, 0, 64, 64};
    blit.x = 100;
    blit.y = 80;
    blit.mode = 37; // keyed 50% blend
    if (fx::DDFxBlt(blit) != fx::DD_OK) return 1;

    // Blue stays out; the disc is half white over black.
    std::printf("corner %04X, centre %04X\n", framebuffer[80 * 320 + 100], framebuffer[112 * 320 + 132]);
    return 0;
}
