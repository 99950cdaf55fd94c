/* A firmware's use of the library in plain C: a context placed in static memory, views over static
 * framebuffers, fx_blit. Its map is the footprint the size budgets measure (scripts/footprint.sh):
 *  - built as it is, the program draws one keyed copy: linked with a library built for that mode
 *    alone (LUMORA_FX_MODES=KeyedCopy) it is the one-mode firmware; with the whole library, every
 *    mode comes along (fx_blit can reach them all), which is what "every mode" costs;
 *  - with FX_C_BLIT_EVERY_MODE it draws every mode once (the turns among them) and prints how many
 *    were drawn and how many this build left out, and the deepest stack the calls used (the stack
 *    below main is painted first and read back after), all in hexadecimal.
 * main's result is the exit status: 0 when the pixels are right. */
#include <stddef.h>
#include <stdint.h>

#include <fx/fx_c.h>

void semihost_write(const char* text);
void semihost_write_hex(unsigned long value);

enum { kKey = 0x001F, kScreenWidth = 64, kScreenHeight = 48, kSpriteSize = 32 };

static uint16_t screen_pixels[kScreenWidth * kScreenHeight];
static uint16_t sprite_pixels[kSpriteSize * kSpriteSize];
static fx_context_memory context_memory;

#ifdef FX_C_BLIT_EVERY_MODE
/* Bytes of stack painted below main's frame, and the pattern. */
enum { kPainted = 12 * 1024 };
static const uint32_t kPaint = 0x5AC3A55Cu;

/* The stack pointer's neighbourhood at main's calls: a local of a function main calls. */
static uintptr_t stack_mark;
static __attribute__((noinline)) void MarkStack(void) {
    volatile uint32_t here = 0;
    stack_mark = (uintptr_t)&here;
}
/* Paints the kPainted bytes below the mark, leaving the 256 next to it to the painting call. */
static __attribute__((noinline)) void Paint(void) {
    for (uintptr_t p = stack_mark - kPainted; p < stack_mark - 256; p += 4)
        *(volatile uint32_t*)p = kPaint;
}
/* Bytes below the mark that the calls since wrote. */
static size_t Used(void) {
    uintptr_t p = stack_mark - kPainted;
    while (p < stack_mark - 256 && *(volatile const uint32_t*)p == kPaint)
        p += 4;
    return (size_t)(stack_mark - p);
}

#define FX_C_BLIT_MODE(name, cname, number) FX_MODE_##cname,
static const int32_t kModes[] = {FX_MODE_LIST(FX_C_BLIT_MODE)};
#undef FX_C_BLIT_MODE
#endif

int main(void) {
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x)
            sprite_pixels[y * kSpriteSize + x] =
                (x - 16) * (x - 16) + (y - 16) * (y - 16) < 36 ? 0xFFFF : kKey;
    for (size_t i = 0; i < sizeof screen_pixels / sizeof screen_pixels[0]; ++i)
        screen_pixels[i] = 0x8410;

    fx_context* ctx = fx_context_place(&context_memory, sizeof context_memory);
    if (fx_context_init(ctx, FX_FORMAT_RGB565, kKey) != FX_OK) return 1;
    const fx_view screen = {screen_pixels, kScreenWidth, kScreenHeight, 2 * kScreenWidth, FX_FORMAT_RGB565};
    const fx_const_view sprite = {sprite_pixels, kSpriteSize, kSpriteSize, 2 * kSpriteSize, FX_FORMAT_RGB565};

#ifdef FX_C_BLIT_EVERY_MODE
    /* Every mode on a copy of the screen's state, then the keyed copy checked below. */
    MarkStack();
    Paint();
    const fx_params params = {8, 16, 30, 128};
    unsigned long drawn = 0, not_built = 0;
    for (size_t i = 0; i < sizeof kModes / sizeof kModes[0]; ++i) {
        const fx_rect middle = {8, 8, 16, 16}; /* a turn reads a little around it */
        const fx_result r = fx_blit(ctx, &sprite, &middle, &screen, 24, 16, kModes[i], &params);
        /* What a mode may answer on these views: drawn, not one a view draws (1, 78, 79), a 555
         * number on 565 views, or left out of this build. */
        drawn += r == FX_OK;
        not_built += r == FX_ERROR_NOT_BUILT;
        if (r != FX_OK && r != FX_ERROR_MODE && r != FX_ERROR_MODE_FORMAT && r != FX_ERROR_NOT_BUILT) {
            semihost_write("fx_blit refused a mode: ");
            semihost_write_hex((unsigned long)kModes[i]);
            semihost_write(" ");
            semihost_write(fx_result_text(r));
            semihost_write("\n");
            return 1;
        }
    }
    const size_t used = Used();
    semihost_write("drawn ");
    semihost_write_hex(drawn);
    semihost_write(", not built ");
    semihost_write_hex(not_built);
    semihost_write(", stack ");
    semihost_write_hex((unsigned long)used);
    semihost_write("\n");
    for (size_t i = 0; i < sizeof screen_pixels / sizeof screen_pixels[0]; ++i)
        screen_pixels[i] = 0x8410;
#endif

    if (fx_blit(ctx, &sprite, NULL, &screen, 20, 10, FX_MODE_KEYED_COPY, NULL) != FX_OK) return 1;
    /* The key stays out (the corner keeps the screen's grey); the disc's centre is white. */
    const uint16_t corner = screen_pixels[10 * kScreenWidth + 20];
    const uint16_t centre = screen_pixels[26 * kScreenWidth + 36];
    return corner == 0x8410 && centre == 0xFFFF ? 0 : 1;
}
