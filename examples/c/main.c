#include <stdint.h>
#include <stdio.h>

#include <fx/fx_c.h>

static uint16_t framebuffer[240][320]; /* your own RGB565 framebuffer, 640 bytes per row */
static uint16_t sprite[64][64];
static fx_context_memory context_memory; /* no heap needed */

int main(void) {
    fx_context* ctx = fx_context_place(&context_memory, sizeof context_memory);
    fx_context_init(ctx, FX_FORMAT_RGB565, 0x001F); /* pixel format and colour key, once */

    /* A 64 x 64 sprite: a white disc on pure blue, the colour key. */
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            sprite[y][x] = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? 0xFFFF : 0x001F;

    fx_view screen = {framebuffer, 320, 240, 640, FX_FORMAT_RGB565};
    fx_const_view disc = {sprite, 64, 64, 128, FX_FORMAT_RGB565};
    fx_result r = fx_blit(ctx, &disc, NULL, &screen, 100, 80, FX_MODE_BLEND_HALF_KEYED, NULL);
    if (r != FX_OK) {
        fprintf(stderr, "fx_blit: %s\n", fx_result_text(r));
        return 1;
    }

    /* Blue stays out; the disc is half white over black. */
    printf("corner %04X, centre %04X\n", (unsigned)framebuffer[80][100], (unsigned)framebuffer[112][132]);
    return 0;
}
