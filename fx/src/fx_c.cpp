// Lumora FX — the C interface: each call is the view blit of fx/view.h (or FxInit) on the context
// it is given; nothing here draws or decides anything of its own.
#include "fx/fx_c.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "fx/view.h"
#include "fx_view_call.h"

// Gives C callers a context they can hold without seeing its C++ type, and turns their plain
// structs and numbers into the types the drawing code takes. A context starts value-initialised,
// either on the heap or in memory the caller supplies, and fx_context_init then gives it a format
// and a colour key before it is used for blits. Null contexts and views are refused here because
// they would be dereferenced here, while numbers are cast and left for the called function to
// judge. Results go back by a plain cast where the enumerations match, and otherwise as one fixed
// error code.
struct fx_context {
    fx::FxContext state;
};

namespace {

// A C caller reserves FX_CONTEXT_SIZE bytes without knowing the real size, so a context that
// outgrows it must stop the build rather than overrun that buffer.
static_assert(sizeof(fx_context) <= FX_CONTEXT_SIZE, "FX_CONTEXT_SIZE in fx_c.h is too small for a context");
static_assert(alignof(fx_context) <= FX_CONTEXT_ALIGN,
              "FX_CONTEXT_ALIGN in fx_c.h is too small for a context");
// The ready-made storage type has to pass the size and alignment tests of fx_context_place.
static_assert(sizeof(fx_context_memory) >= FX_CONTEXT_SIZE && alignof(fx_context_memory) >= FX_CONTEXT_ALIGN);
// A placed context is never destroyed: the caller just stops using its memory.
static_assert(std::is_trivially_destructible_v<fx_context>);

// The C numbers are those of the C++ enumerations.
static_assert(FX_FORMAT_NONE == static_cast<int>(fx::FxFormat::None));
static_assert(FX_FORMAT_RGB565 == static_cast<int>(fx::FxFormat::Rgb565));
static_assert(FX_FORMAT_RGB555 == static_cast<int>(fx::FxFormat::Rgb555));
static_assert(FX_FORMAT_RGB565_SWAPPED == static_cast<int>(fx::FxFormat::Rgb565Swapped));
// Expands to one assertion per list entry, so renumbering either side alone fails to compile; the
// unused parameters only match the list's columns.
#define FX_C_SAME_PATH(name, path, cname, value, ...)                                                        \
    static_assert(FX_PATH_##cname == static_cast<int>(fx::FxPath::path));
FX_PATH_LIST(FX_C_SAME_PATH)
#undef FX_C_SAME_PATH
#define FX_C_SAME_MODE(name, cname, number)                                                                  \
    static_assert(FX_MODE_##cname == static_cast<int>(fx::Mode::name));
FX_MODE_LIST(FX_C_SAME_MODE)
#undef FX_C_SAME_MODE
#define FX_C_SAME_RESULT(name, cname, number, text)                                                          \
    static_assert(FX_##cname == static_cast<int>(fx::FxResult::name));
FX_RESULT_LIST(FX_C_SAME_RESULT)
#undef FX_C_SAME_RESULT

// The C values arrive as int32_t and become the C++ enumerations, whose underlying type is
// int32_t: every value converts, and the view blit checks it.
fx::ConstView ToView(const fx_const_view& v) {
    return {v.pixels, v.width, v.height, v.pitch, static_cast<fx::FxFormat>(v.format)};
}
fx::View ToView(const fx_view& v) {
    return {v.pixels, v.width, v.height, v.pitch, static_cast<fx::FxFormat>(v.format)};
}
static_assert(std::is_same_v<std::underlying_type_t<fx::FxFormat>, int32_t> &&
              std::is_same_v<std::underlying_type_t<fx::Mode>, int32_t> &&
              std::is_same_v<std::underlying_type_t<fx::FxResult>, int32_t> &&
              std::is_same_v<std::underlying_type_t<fx::FxPath>, int32_t>);

} // namespace

extern "C" {

fx_context* fx_context_create(void) {
    void* memory = std::malloc(sizeof(fx_context));
    return memory ? new (memory) fx_context{} : nullptr;
}

void fx_context_free(fx_context* ctx) {
    // Pairs with the malloc in fx_context_create, so a context from fx_context_place must not come
    // here. Null is harmless.
    std::free(ctx);
}

fx_context* fx_context_place(void* memory, size_t size) {
    // The size is held to the published FX_CONTEXT_SIZE, not the smaller sizeof, so a buffer
    // accepted now still fits if the context grows within that limit. Alignment is held to the
    // real need: if that were 4, an address ending in 2 would be refused.
    if (!memory || size < FX_CONTEXT_SIZE ||
        reinterpret_cast<std::uintptr_t>(memory) % alignof(fx_context) != 0)
        return nullptr;
    // Placing over a context already in use resets it, so it needs fx_context_init again.
    return new (memory) fx_context{};
}

fx_result fx_context_init(fx_context* ctx, int32_t format, uint16_t color_key) {
    if (!ctx) return FX_ERROR_CONTEXT;
    const auto f = static_cast<fx::FxFormat>(format);
    // Tested before FxInit, so an unsupported number leaves the context as it was.
    if (!fx::FxFormatSupported(f)) return FX_ERROR_FORMAT;
    return fx::FxInit(ctx->state, f, color_key) == fx::DD_OK ? FX_OK : FX_ERROR_FORMAT;
}

fx_result fx_blit(fx_context* ctx, const fx_const_view* src, const fx_rect* src_rect, const fx_view* dst,
                  int32_t x, int32_t y, int32_t mode, const fx_params* params) {
    if (!ctx) return FX_ERROR_CONTEXT;
    if (!src || !dst) return FX_ERROR_NULL_VIEW;
    const fx::ConstView source = ToView(*src);
    // A null src_rect selects the source view's own bounds, which is why the source is converted
    // first.
    const fx::FxRect rect =
        src_rect ? fx::FxRect{src_rect->x, src_rect->y, src_rect->width, src_rect->height} : source.bounds();
    fx::FxParams p;
    if (params) p = {params->level, params->dest_level, params->angle, params->scale};
    return static_cast<fx_result>(
        fx::FxBlt(ctx->state, source, rect, ToView(*dst), x, y, static_cast<fx::Mode>(mode), p));
}

fx_result fx_blit_batch(fx_context* ctx, const fx_view* dst, const fx_sprite* sprites, size_t count,
                        size_t* drawn) {
    // Cleared before the checks, so the early returns also leave a defined count.
    if (drawn) *drawn = 0;
    if (!ctx) return FX_ERROR_CONTEXT;
    // A null sprites array is accepted when count is 0, since no element is then read.
    if (!dst || (!sprites && count > 0)) return FX_ERROR_NULL_VIEW;
    // These two outlive each callback because it returns a reference to s, and s.src points at
    // source. Every callback overwrites both, so a sprite is valid only until the next one is
    // requested, and a batch of any length needs no allocation.
    fx::ConstView source;
    fx::FxSprite s;
    const fx::FxBatchResult r =
        fx::FxDrawBatch(ctx->state, ToView(*dst), count, [&](std::size_t i) -> const fx::FxSprite& {
            const fx_sprite& c = sprites[i];
            // With a null src, source still holds the previous sprite's view; s.src becomes null
            // below, so that stale view is not passed on.
            if (c.src) source = ToView(*c.src);
            s.src = c.src ? &source : nullptr;
            s.srcRect = {c.src_rect.x, c.src_rect.y, c.src_rect.width, c.src_rect.height};
            s.x = c.x;
            s.y = c.y;
            s.mode = static_cast<fx::Mode>(c.mode);
            s.params = {c.params.level, c.params.dest_level, c.params.angle, c.params.scale};
            return s;
        });
    // Written whatever r.result is, so a failed batch reports its count too.
    if (drawn) *drawn = r.drawn;
    return static_cast<fx_result>(r.result);
}

const char* fx_result_text(int32_t result) {
    return fx::FxResultName(static_cast<fx::FxResult>(result));
}

// The facts are filled by position, so the order below must follow the fields of fx_mode_facts;
// swapping two of the same type would compile unnoticed.
fx_result fx_mode_info(int32_t mode, fx_mode_facts* facts) {
    fx::FxModeFacts f;
    // A null facts gives the same error as an unknown mode, and on failure the caller's struct
    // stays unwritten.
    if (!facts || fx::FxModeInfo(static_cast<fx::Mode>(mode), f) != fx::FxResult::Ok) return FX_ERROR_MODE;
    *facts = {fx::FxModeNumber(f.mode),
              f.name,
              f.title,
              f.levelMeaning,
              f.levelMin,
              f.levelMax,
              f.destLevelMeaning,
              f.destLevelMin,
              f.destLevelMax,
              static_cast<int32_t>(f.format),
              f.draws,
              f.keyed,
              f.rotates};
    return FX_OK;
}

int32_t fx_path_get(void) {
    return static_cast<int32_t>(fx::FxGetPath());
}

// Takes no context: the path is chosen apart from any fx_context.
fx_result fx_path_set(int32_t path) {
    return fx::FxSetPath(static_cast<fx::FxPath>(path)) == fx::DD_OK ? FX_OK : FX_ERROR_PATH;
}

const char* fx_path_name(int32_t path) {
    return fx::FxPathName(static_cast<fx::FxPath>(path));
}

} // extern "C"
