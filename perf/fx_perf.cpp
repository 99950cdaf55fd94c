// Lumora FX — how fast every drawing mode is, beside memcpy and the peers (SDL2, pixman).
//
// One program, one run, one set of buffers: every mode number of the library's mode table that
// has a handler, in 565 and in 555, on a full 640 × 480 surface and on a 128 × 128 sprite at an
// odd x; a copy, a keyed copy and a blend of the screen onto itself (scrolled by a row or a
// pixel) beside the same area drawn from a separate copy; memcpy of the same bytes and a
// three-stream loop (read source, read destination, write destination) as the floor;
// SDL_BlitSurface and pixman_image_composite32 doing the nearest work on 16-bit surfaces over the
// same pixels. After Google Benchmark's own output it prints one table of medians: Mpix/s, time ÷
// memcpy, and the nearest peer with our speed-up over it.
//
// Timing: every iteration first restores the destination area from a pristine background (so
// blends never converge), then times only the one operation with a steady-clock pair
// (UseManualTime). The restore is outside the timed region for every contestant alike, so all of
// them start from the same cache state. The clock pair's own cost is measured as an empty
// operation ("floor/clock") and the table subtracts its median from every median.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "fx/alpha.h"
#include "fx/fx.h"
#include "fx/memory_surface.h"
#include "fx/view.h"
#include "transform_alpha_perf.h"
#include "transform_perf.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kKey = 0x001F; // pure blue in both formats
constexpr double kKeyShare = 0.2;      // share of colour-key pixels in the source pictures
constexpr int kScreenW = 640, kScreenH = 480;
// The sprite surface: a 128 × 128 picture at (64, 64) inside 256 × 256 of colour key, the border
// that rotation needs (its reach at scale 128 is 27 pixels beyond the rectangle).
constexpr int kSpriteSurface = 256, kSpriteLeft = 64, kSpriteSize = 128;
constexpr int kSpriteX = 257, kSpriteY = 176; // odd x: the destination starts between pixel pairs
constexpr std::int32_t kLevel = 20, kDestLevel = 20, kAngle = 30, kScale = 128;
constexpr std::uint8_t kSdlAlphaOther = 160; // about the weight 20/32 of kLevel

constexpr int kFormats[2] = {565, 555};

bool IsRotation(fx::FxMode mode) {
    const fx::FxModeEntry* e = fx::FxModeFind(mode);
    return e && e->Rotates();
}

// ---- pictures ----------------------------------------------------------------------------------

std::uint32_t Hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

std::uint16_t Pack(double r, double g, double b, int format) {
    const auto channel = [](double v, int max) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v * max), 0, max));
    };
    const std::uint32_t r5 = channel(r, 31), b5 = channel(b, 31);
    const std::uint32_t p =
        format == 565 ? (r5 << 11) | (channel(g, 63) << 5) | b5 : (r5 << 10) | (channel(g, 31) << 5) | b5;
    return static_cast<std::uint16_t>(p);
}

// A w × h picture: colour bands, rings and fine noise, with the darkest-ranked `keyShare` of a
// smooth field turned into colour-key blobs. Other pixels never equal the key.
std::vector<std::uint16_t> Picture(int w, int h, std::uint32_t seed, int format, double keyShare) {
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<double> field(n);
    const double phase = seed * 0.37;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double rx = x - w / 2.0, ry = y - h / 2.0;
            field[static_cast<std::size_t>(y * w + x)] =
                std::sin(x * 0.071 + phase) * std::cos(y * 0.053 - phase) +
                0.6 * std::sin(std::hypot(rx, ry) * 0.09 + phase);
        }
    double threshold = -1e9;
    if (keyShare > 0) {
        std::vector<double> sorted = field;
        const auto k = static_cast<std::ptrdiff_t>(keyShare * static_cast<double>(n));
        std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
        threshold = sorted[static_cast<std::size_t>(k)];
    }
    std::vector<std::uint16_t> out(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            if (field[i] < threshold) {
                out[i] = kKey;
                continue;
            }
            const double noise =
                static_cast<double>(Hash(static_cast<std::uint32_t>(i) ^ seed) & 0xFFu) / 2550.0;
            const double rx = x - w * 0.3, ry = y - h * 0.6;
            const double r = 0.5 + 0.45 * std::sin(x * 0.023 + phase) + noise;
            const double g = 0.5 + 0.45 * std::cos(y * 0.031 + 0.5 * phase) + noise;
            const double b = 0.5 + 0.45 * std::sin(std::hypot(rx, ry) * 0.045) - noise;
            std::uint16_t p = Pack(r, g, b, format);
            if (p == kKey) p ^= 1; // a drawn pixel is never the key
            out[i] = p;
        }
    return out;
}

// Copies a w × h picture into a surface of `surfaceW` pixels per row at (left, top).
void Paste(std::vector<std::uint16_t>& surface, int surfaceW, const std::vector<std::uint16_t>& pic, int w,
           int h, int left, int top) {
    for (int y = 0; y < h; ++y)
        std::memcpy(&surface[static_cast<std::size_t>((top + y) * surfaceW + left)],
                    &pic[static_cast<std::size_t>(y * w)], 2 * static_cast<std::size_t>(w));
}

// ---- the shared buffers ------------------------------------------------------------------------

// Rotation at scale 128 reads within W/√2 of the rectangle's centre (W its width, H ≤ W): the
// bordered source keeps that reach, plus a little for the step rounding, inside colour key.
constexpr int RotationBorder(int w, int h) {
    return static_cast<int>(static_cast<double>(w) * 0.70710678118654752 - h / 2.0) + 5;
}

struct Buffers {
    // Per format (index 0: 565, 1: 555); the 565 pixels are also the peers' pixels.
    std::vector<std::uint16_t> full[2];    // 640 × 480 source, pitch 1280
    std::vector<std::uint16_t> rotFull[2]; // the same picture inside a colour-key border
    std::vector<std::uint16_t> sprite[2];  // 256 × 256, picture at (64, 64)
    std::vector<std::uint16_t> back[2];    // 640 × 480 pristine destination
    std::vector<std::uint16_t> dst;        // the one destination everybody draws on
    std::vector<std::uint8_t> fullMask;    // a8 stencils of the 565 sources: 0x80 where not key
    std::vector<std::uint8_t> spriteMask;
    int rotBorderX = 0, rotBorderY = 0, rotW = 0, rotH = 0;
};

Buffers& Shared() {
    static Buffers b = [] {
        Buffers s;
        s.rotBorderX = RotationBorder(kScreenW, kScreenW);
        s.rotBorderY = RotationBorder(kScreenW, kScreenH);
        s.rotW = (kScreenW + 2 * s.rotBorderX + 1) & ~1; // even: pitch a multiple of 4 for pixman
        s.rotH = kScreenH + 2 * s.rotBorderY;
        for (int f = 0; f < 2; ++f) {
            const int format = kFormats[f];
            s.full[f] = Picture(kScreenW, kScreenH, 1, format, kKeyShare);
            s.rotFull[f].assign(static_cast<std::size_t>(s.rotW * s.rotH), kKey);
            Paste(s.rotFull[f], s.rotW, s.full[f], kScreenW, kScreenH, s.rotBorderX, s.rotBorderY);
            s.sprite[f].assign(static_cast<std::size_t>(kSpriteSurface * kSpriteSurface), kKey);
            Paste(s.sprite[f], kSpriteSurface, Picture(kSpriteSize, kSpriteSize, 2, format, kKeyShare),
                  kSpriteSize, kSpriteSize, kSpriteLeft, kSpriteLeft);
            s.back[f] = Picture(kScreenW, kScreenH, 3, format, 0.0);
        }
        s.dst = s.back[0];
        const auto stencil = [](const std::vector<std::uint16_t>& pic) {
            std::vector<std::uint8_t> m(pic.size());
            std::transform(pic.begin(), pic.end(), m.begin(),
                           [](std::uint16_t p) { return static_cast<std::uint8_t>(p == kKey ? 0 : 0x80); });
            return m;
        };
        s.fullMask = stencil(s.full[0]);
        s.spriteMask = stencil(s.sprite[0]);
        return s;
    }();
    return b;
}

// ---- the two shapes ----------------------------------------------------------------------------

enum Shape { kFull = 0, kSprite = 1 };
constexpr const char* kShapeId[2] = {"full", "sprite"};

struct Placement {
    int srcLeft, srcTop; // in the source surface
    int x, y, w, h;      // destination area
};

constexpr Placement kPlace[2] = {
    {0, 0, 0, 0, kScreenW, kScreenH},
    {kSpriteLeft, kSpriteLeft, kSpriteX, kSpriteY, kSpriteSize, kSpriteSize},
};

std::int64_t Pixels(Shape s) {
    return static_cast<std::int64_t>(kPlace[s].w) * kPlace[s].h;
}

// Puts the background back under the destination area (outside the timed region).
void Restore(Shape s, int f) {
    Buffers& b = Shared();
    const Placement& p = kPlace[s];
    for (int y = p.y; y < p.y + p.h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y * kScreenW + p.x);
        std::memcpy(&b.dst[at], &b.back[f][at], 2 * static_cast<std::size_t>(p.w));
    }
}

// Times `op` alone, once per iteration, after `restore` (outside the timed region); `items` is
// what one iteration does.
template <class RestoreFn, class Op>
void TimedAfter(benchmark::State& state, std::int64_t items, RestoreFn&& restore, Op&& op) {
    for (auto _ : state) {
        restore();
        benchmark::ClobberMemory();
        const auto t0 = Clock::now();
        op();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

// Times `op` alone, once per iteration, after restoring the destination.
template <class Op> void Timed(benchmark::State& state, Shape shape, int f, Op&& op) {
    TimedAfter(
        state, Pixels(shape), [&] { Restore(shape, f); }, op);
}

// ---- the modes ---------------------------------------------------------------------------------

// Runs the library's calls on one pixel-loop path while it lives, then puts the previous one back.
class PathScope {
  public:
    explicit PathScope(fx::FxPath path) : previous_(fx::FxGetPath()) { fx::FxSetPath(path); }
    ~PathScope() { fx::FxSetPath(previous_); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

  private:
    fx::FxPath previous_;
};

void RunMode(benchmark::State& state, fx::FxMode mode, int f, Shape shape, fx::FxPath path) {
    const PathScope onPath(path);
    Buffers& b = Shared();
    const int format = kFormats[f];
    if (fx::DDFxInit(format, kKey) != fx::DD_OK) {
        state.SkipWithError("DDFxInit failed");
        return;
    }
    const bool rotation = IsRotation(mode);
    std::unique_ptr<fx::MemorySurface> src;
    const Placement& p = kPlace[shape];
    fx::RECT srcRect{p.srcLeft, p.srcTop, p.srcLeft + p.w, p.srcTop + p.h};
    if (shape == kSprite) {
        src = fx::MemorySurface::Wrap(b.sprite[f].data(), kSpriteSurface, kSpriteSurface, 2 * kSpriteSurface,
                                      format);
    } else if (rotation) {
        src = fx::MemorySurface::Wrap(b.rotFull[f].data(), b.rotW, b.rotH, 2 * b.rotW, format);
        srcRect = {b.rotBorderX, b.rotBorderY, b.rotBorderX + kScreenW, b.rotBorderY + kScreenH};
    } else {
        src = fx::MemorySurface::Wrap(b.full[f].data(), kScreenW, kScreenH, 2 * kScreenW, format);
    }
    auto dst = fx::MemorySurface::Wrap(b.dst.data(), kScreenW, kScreenH, 2 * kScreenW, format);
    const fx::DDCOLORKEY key{kKey, kKey};
    src->SetColorKey(fx::DDCKEY_SRCBLT, &key); // the driver's keyed copy (mode 10) reads it
    const fx::DDFxBltArgs a{.srcSurface = src.get(),
                            .dstSurface = dst.get(),
                            .x = p.x,
                            .y = p.y,
                            .mode = mode,
                            .level = kLevel,
                            .destLevel = kDestLevel,
                            .srcRect = srcRect,
                            .angle = kAngle,
                            .scale = kScale};
    if (fx::DDFxBlt(a) != fx::DD_OK) {
        state.SkipWithError("DDFxBlt failed");
        return;
    }
    Timed(state, shape, f, [&] { fx::DDFxBlt(a); });
}

// ---- source and destination in one framebuffer --------------------------------------------------

// The 640 × 480 screen scrolled in place by a row or a pixel each way, beside the same area drawn
// from a separate copy of the same picture ("apart"): what drawing onto itself costs. 565, the
// classic interface (two surfaces over the one framebuffer); before every iteration the screen
// gets the keyed picture back, so both kinds read the same pixels.
constexpr fx::FxMode kOverlapModes[] = {5, 12, 34};
struct OverlapMove {
    const char* id;
    const char* label;
    fx::RECT from;
    int x, y;
    bool apart;
};
constexpr OverlapMove kOverlapMoves[] = {
    {"apart", "apart", {0, 0, kScreenW, kScreenH - 1}, 0, 1, true},
    {"up", "row up", {0, 1, kScreenW, kScreenH}, 0, 0, false},
    {"down", "row down", {0, 0, kScreenW, kScreenH - 1}, 0, 1, false},
    {"left", "pixel left", {1, 0, kScreenW, kScreenH}, 0, 0, false},
    {"right", "pixel right", {0, 0, kScreenW - 1, kScreenH}, 1, 0, false},
};

std::int64_t Pixels(const OverlapMove& m) {
    return static_cast<std::int64_t>(m.from.right - m.from.left) * (m.from.bottom - m.from.top);
}

void RunOverlap(benchmark::State& state, fx::FxMode mode, const OverlapMove& move, fx::FxPath path) {
    const PathScope onPath(path);
    Buffers& b = Shared();
    if (fx::DDFxInit(565, kKey) != fx::DD_OK) {
        state.SkipWithError("DDFxInit failed");
        return;
    }
    auto dst = fx::MemorySurface::Wrap(b.dst.data(), kScreenW, kScreenH, 2 * kScreenW, 565);
    auto src = fx::MemorySurface::Wrap(move.apart ? b.full[0].data() : b.dst.data(), kScreenW, kScreenH,
                                       2 * kScreenW, 565);
    fx::DDFxBltArgs a;
    a.srcSurface = src.get();
    a.dstSurface = dst.get();
    a.srcRect = move.from;
    a.x = move.x;
    a.y = move.y;
    a.mode = mode;
    a.level = kLevel;
    const auto restore = [&b] { std::memcpy(b.dst.data(), b.full[0].data(), 2 * b.dst.size()); };
    restore();
    if (fx::DDFxBlt(a) != fx::DD_OK) {
        state.SkipWithError("DDFxBlt failed");
        return;
    }
    TimedAfter(state, Pixels(move), restore, [&] { fx::DDFxBlt(a); });
}

// ---- the floor ---------------------------------------------------------------------------------

// Reads source and destination, writes the destination: what a blend cannot do with less.
[[gnu::noinline]] void ThreeStreams(const std::uint16_t* s, std::uint16_t* d, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = static_cast<std::uint16_t>(d[i] + s[i]);
}

enum class Floor { ClockPair, Memcpy, ThreeStreams };

void RunFloor(benchmark::State& state, Floor what, Shape shape) {
    Buffers& b = Shared();
    const Placement& p = kPlace[shape];
    const std::uint16_t* src = shape == kFull ? b.full[0].data() : b.sprite[0].data();
    const int srcW = shape == kFull ? kScreenW : kSpriteSurface;
    const std::uint16_t* s0 = src + p.srcTop * srcW + p.srcLeft;
    std::uint16_t* d0 = b.dst.data() + p.y * kScreenW + p.x;
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(p.w);
    switch (what) {
    case Floor::ClockPair:
        Timed(state, shape, 0, [] {});
        break;
    case Floor::Memcpy:
        if (shape == kFull) { // one block: the rows are contiguous
            Timed(state, shape, 0, [&] { std::memcpy(d0, s0, rowBytes * static_cast<std::size_t>(p.h)); });
        } else {
            Timed(state, shape, 0, [&] {
                for (int y = 0; y < p.h; ++y)
                    std::memcpy(d0 + y * kScreenW, s0 + y * srcW, rowBytes);
            });
        }
        break;
    case Floor::ThreeStreams:
        Timed(state, shape, 0, [&] {
            for (int y = 0; y < p.h; ++y)
                ThreeStreams(s0 + y * srcW, d0 + y * kScreenW, p.w);
        });
        break;
    }
}

// ---- the peers ---------------------------------------------------------------------------------

enum class Peer {
    SdlKey,
    SdlKeyRle,
    SdlAlpha128,
    SdlAlpha128Key,
    SdlAlphaOther,
    SdlAlphaOtherKey,
    SdlAdd,
    SdlAddKey,
    PixmanSrc,
    PixmanAdd,
    PixmanDarken,
    PixmanShadow,
    PixmanAffine,
    Count
};

struct PeerInfo {
    Peer peer;
    const char* id;
    const char* label;
};

constexpr PeerInfo kPeers[] = {
    {Peer::SdlKey, "sdl_key", "SDL colour key"},
    {Peer::SdlKeyRle, "sdl_key_rle", "SDL colour key, RLE"},
    {Peer::SdlAlpha128, "sdl_alpha128", "SDL alpha mod 128"},
    {Peer::SdlAlpha128Key, "sdl_alpha128_key", "SDL alpha mod 128 + key"},
    {Peer::SdlAlphaOther, "sdl_alpha160", "SDL alpha mod 160"},
    {Peer::SdlAlphaOtherKey, "sdl_alpha160_key", "SDL alpha mod 160 + key"},
    {Peer::SdlAdd, "sdl_add", "SDL blend add"},
    {Peer::SdlAddKey, "sdl_add_key", "SDL blend add + key"},
    {Peer::PixmanSrc, "pixman_src", "pixman SRC"},
    {Peer::PixmanAdd, "pixman_add", "pixman ADD"},
    {Peer::PixmanDarken, "pixman_darken", "pixman OVER black 50%"},
    {Peer::PixmanShadow, "pixman_shadow", "pixman OVER through a8"},
    {Peer::PixmanAffine, "pixman_affine", "pixman affine nearest"},
};
static_assert(std::size(kPeers) == static_cast<std::size_t>(Peer::Count));

// The peer doing the work nearest to a mode (by its 565 number). Where SDL's keyed variant falls
// to its generic per-pixel path, the unkeyed fast path is named instead: the harder comparison.
Peer NearestPeer(fx::FxMode mode) {
    switch (mode) {
    case 0:
    case 1:
    case 4:
    case 5:
        return Peer::PixmanSrc;
    case 13:
    case 14:
        return Peer::PixmanAffine;
    case 20:
    case 37:
        return Peer::SdlAlpha128;
    case 30:
    case 31:
    case 32:
    case 34:
    case 36:
        return Peer::SdlAlphaOther;
    case 33:
    case 35:
    case 61:
    case 63:
    case 64:
        return Peer::PixmanAdd; // saturating add
    case 40:
    case 41:
    case 50:
    case 51:
    case 52:
        return Peer::PixmanDarken;
    case 60:
    case 62:
        return Peer::PixmanShadow;
    default:
        return Peer::SdlKey; // keyed copies and the colour replacements: a keyed pass
    }
}

void RunSdl(benchmark::State& state, Peer peer, Shape shape) {
    Buffers& b = Shared();
    const Placement& p = kPlace[shape];
    std::uint16_t* srcPixels = shape == kFull ? b.full[0].data() : b.sprite[0].data();
    const int srcW = shape == kFull ? kScreenW : kSpriteSurface;
    const int srcH = shape == kFull ? kScreenH : kSpriteSurface;
    SDL_Surface* src =
        SDL_CreateRGBSurfaceWithFormatFrom(srcPixels, srcW, srcH, 16, 2 * srcW, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(b.dst.data(), kScreenW, kScreenH, 16, 2 * kScreenW,
                                                          SDL_PIXELFORMAT_RGB565);
    if (!src || !dst) {
        state.SkipWithError(SDL_GetError());
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
        return;
    }
    const bool keyed = peer == Peer::SdlKey || peer == Peer::SdlKeyRle || peer == Peer::SdlAlpha128Key ||
                       peer == Peer::SdlAlphaOtherKey || peer == Peer::SdlAddKey;
    if (keyed) SDL_SetColorKey(src, SDL_TRUE, kKey);
    SDL_SetSurfaceRLE(src, peer == Peer::SdlKeyRle ? 1 : 0);
    switch (peer) {
    case Peer::SdlAlpha128:
    case Peer::SdlAlpha128Key:
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(src, 128);
        break;
    case Peer::SdlAlphaOther:
    case Peer::SdlAlphaOtherKey:
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(src, kSdlAlphaOther);
        break;
    case Peer::SdlAdd:
    case Peer::SdlAddKey:
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_ADD);
        break;
    default:
        SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        break;
    }
    SDL_Rect from{p.srcLeft, p.srcTop, p.w, p.h};
    const SDL_Rect to{p.x, p.y, p.w, p.h};
    SDL_Rect at = to;
    if (SDL_BlitSurface(src, &from, dst, &at) != 0) { // also builds the blit map (and the RLE copy)
        state.SkipWithError(SDL_GetError());
    } else {
        Timed(state, shape, 0, [&] {
            SDL_Rect d = to; // the blit writes the clipped rectangle back
            SDL_BlitSurface(src, &from, dst, &d);
        });
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

pixman_fixed_t Fixed(double v) {
    return static_cast<pixman_fixed_t>(std::lround(v * 65536.0));
}

void RunPixman(benchmark::State& state, Peer peer, Shape shape) {
    Buffers& b = Shared();
    const Placement& p = kPlace[shape];
    const bool affine = peer == Peer::PixmanAffine;
    std::uint16_t* srcPixels = shape == kSprite ? b.sprite[0].data()
                               : affine         ? b.rotFull[0].data()
                                                : b.full[0].data();
    const int srcW = shape == kSprite ? kSpriteSurface : affine ? b.rotW : kScreenW;
    const int srcH = shape == kSprite ? kSpriteSurface : affine ? b.rotH : kScreenH;
    // pixman takes the pixels as 32-bit words; the rows are 4-byte aligned (even widths).
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, srcW, srcH,
                                                   reinterpret_cast<std::uint32_t*>(srcPixels), 2 * srcW);
    pixman_image_t* dst = pixman_image_create_bits(
        PIXMAN_r5g6b5, kScreenW, kScreenH, reinterpret_cast<std::uint32_t*>(b.dst.data()), 2 * kScreenW);
    pixman_image_t* mask = nullptr;
    pixman_image_t* solid = nullptr;
    std::vector<std::uint8_t>& stencil = shape == kFull ? b.fullMask : b.spriteMask;
    if (peer == Peer::PixmanShadow)
        mask = pixman_image_create_bits(PIXMAN_a8, srcW, srcH,
                                        reinterpret_cast<std::uint32_t*>(stencil.data()), srcW);
    if (peer == Peer::PixmanDarken) {
        const pixman_color_t black50{0, 0, 0, 0x8000};
        solid = pixman_image_create_solid_fill(&black50);
    } else if (peer == Peer::PixmanShadow) {
        const pixman_color_t black{0, 0, 0, 0xFFFF};
        solid = pixman_image_create_solid_fill(&black);
    }
    int sx = p.srcLeft, sy = p.srcTop;
    if (affine) {
        // Destination pixel (i, j) of the area samples the source at centre + R(angle) · k ·
        // ((i, j) − (w, h) / 2), k = 128 / scale: the rectangle turned about its own centre.
        const int left = shape == kSprite ? p.srcLeft : b.rotBorderX;
        const int top = shape == kSprite ? p.srcTop : b.rotBorderY;
        const double cx = left + p.w / 2.0, cy = top + p.h / 2.0;
        const double k = 128.0 / kScale, rad = kAngle * 3.14159265358979 / 180.0;
        const double c = std::cos(rad) * k, s = std::sin(rad) * k;
        pixman_transform t;
        t.matrix[0][0] = Fixed(c);
        t.matrix[0][1] = Fixed(-s);
        t.matrix[0][2] = Fixed(cx - c * p.w / 2.0 + s * p.h / 2.0);
        t.matrix[1][0] = Fixed(s);
        t.matrix[1][1] = Fixed(c);
        t.matrix[1][2] = Fixed(cy - s * p.w / 2.0 - c * p.h / 2.0);
        t.matrix[2][0] = 0;
        t.matrix[2][1] = 0;
        t.matrix[2][2] = Fixed(1.0);
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        sx = sy = 0;
    }
    const auto op = [&] {
        switch (peer) {
        case Peer::PixmanSrc:
        case Peer::PixmanAffine:
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, sx, sy, 0, 0, p.x, p.y, p.w, p.h);
            break;
        case Peer::PixmanAdd:
            pixman_image_composite32(PIXMAN_OP_ADD, src, nullptr, dst, sx, sy, 0, 0, p.x, p.y, p.w, p.h);
            break;
        case Peer::PixmanDarken:
            pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, dst, 0, 0, 0, 0, p.x, p.y, p.w, p.h);
            break;
        default: // shadow: the stencil is the source's own shape
            pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dst, 0, 0, sx, sy, p.x, p.y, p.w, p.h);
            break;
        }
    };
    if (!src || !dst || (peer == Peer::PixmanShadow && (!mask || !solid)) ||
        (peer == Peer::PixmanDarken && !solid)) {
        state.SkipWithError("pixman image creation failed");
    } else {
        op();
        Timed(state, shape, 0, op);
    }
    for (pixman_image_t* img : {src, dst, mask, solid})
        if (img) pixman_image_unref(img);
}

// ---- many small sprites ------------------------------------------------------------------------

// Many small calls, each on its own: kSmallCalls sprites of n × n per timed iteration, cut from the
// 128 × 128 picture of the sprite surface at varied places and drawn at varied places of the
// screen (odd and even x), the same list for every contestant. The figure is calls per second.
constexpr int kSmallCalls = 256;
constexpr int kSmallSizes[2] = {16, 32};
constexpr fx::FxMode kSmallModes[2] = {12, 36}; // a keyed copy of 16 x 16, a keyed blend of 32 x 32
constexpr Peer kSmallPeers[2] = {Peer::SdlKey, Peer::SdlAlphaOtherKey};

struct SmallCall {
    int srcLeft, srcTop, x, y;
};

const std::vector<SmallCall>& SmallCalls(int n) {
    static const auto make = [](int size) {
        std::vector<SmallCall> v;
        for (int i = 0; i < kSmallCalls; ++i) {
            const std::uint32_t h = Hash(static_cast<std::uint32_t>(i * 4 + size));
            const auto within = [](std::uint32_t bits, int range) {
                return static_cast<int>(bits % static_cast<std::uint32_t>(range + 1));
            };
            v.push_back({kSpriteLeft + within(h, kSpriteSize - size),
                         kSpriteLeft + within(h >> 8, kSpriteSize - size), within(h >> 16, kScreenW - size),
                         within(Hash(h), kScreenH - size)});
        }
        return v;
    };
    static const std::vector<SmallCall> calls[2] = {make(kSmallSizes[0]), make(kSmallSizes[1])};
    return calls[n == kSmallSizes[0] ? 0 : 1];
}

// Share of colour key over every pixel the calls of size n draw from.
double SmallKeyShare(int n) {
    const Buffers& b = Shared();
    std::size_t keys = 0;
    for (const SmallCall& c : SmallCalls(n))
        for (int y = c.srcTop; y < c.srcTop + n; ++y)
            for (int x = c.srcLeft; x < c.srcLeft + n; ++x)
                keys += b.sprite[0][static_cast<std::size_t>(y * kSpriteSurface + x)] == kKey;
    return 100.0 * static_cast<double>(keys) / (static_cast<double>(n) * n * kSmallCalls);
}

// Times all calls of one iteration together, after restoring the whole screen.
template <class Op> void TimedCalls(benchmark::State& state, Op&& op) {
    TimedAfter(
        state, kSmallCalls, [] { Restore(kFull, 0); }, op);
}

// The interfaces a list of small calls goes through: the classic one (DDFxBlt on two memory
// surfaces), views of the same memory on a context of their own (no locks, no virtual calls), and
// one batch of all of them (FxBltBatch: one set of checks for the shared sheet and mode).
enum class SmallWay { Classic, Views, Batch };
constexpr SmallWay kSmallWays[] = {SmallWay::Classic, SmallWay::Views, SmallWay::Batch};
constexpr const char* kSmallWayId[] = {"", "view/", "batch/"};
constexpr const char* kSmallWayLabel[] = {"", " view", " batch"};

void RunSmallFx(benchmark::State& state, int which, fx::FxPath path, SmallWay way) {
    const PathScope onPath(path);
    Buffers& b = Shared();
    const int n = kSmallSizes[which];
    static fx::FxContext ctx;
    if (fx::DDFxInit(565, kKey) != fx::DD_OK || fx::FxInit(ctx, fx::FxFormat::Rgb565, kKey) != fx::DD_OK) {
        state.SkipWithError("DDFxInit failed");
        return;
    }
    auto src =
        fx::MemorySurface::Wrap(b.sprite[0].data(), kSpriteSurface, kSpriteSurface, 2 * kSpriteSurface, 565);
    auto dst = fx::MemorySurface::Wrap(b.dst.data(), kScreenW, kScreenH, 2 * kScreenW, 565);
    fx::DDFxBltArgs a{.srcSurface = src.get(),
                      .dstSurface = dst.get(),
                      .mode = kSmallModes[which],
                      .level = kLevel,
                      .destLevel = kDestLevel,
                      .srcRect = {}}; // per call, below
    const fx::ConstView sprite(b.sprite[0].data(), kSpriteSurface, kSpriteSurface, 2 * kSpriteSurface);
    const fx::View screen(b.dst.data(), kScreenW, kScreenH, 2 * kScreenW);
    const auto mode = static_cast<fx::Mode>(kSmallModes[which]);
    const fx::FxParams params{kLevel, kDestLevel};
    const std::vector<SmallCall>& calls = SmallCalls(n);
    std::vector<fx::FxSprite> batch;
    for (const SmallCall& c : calls)
        batch.push_back({&sprite, {c.srcLeft, c.srcTop, n, n}, c.x, c.y, mode, params});
    const auto draw = [&](const SmallCall& c) {
        if (way == SmallWay::Views)
            return fx::FxBlt(ctx, sprite, {c.srcLeft, c.srcTop, n, n}, screen, c.x, c.y, mode, params) ==
                   fx::FxResult::Ok;
        a.srcRect = {c.srcLeft, c.srcTop, c.srcLeft + n, c.srcTop + n};
        a.x = c.x;
        a.y = c.y;
        return fx::DDFxBlt(a) == fx::DD_OK;
    };
    if (way == SmallWay::Batch) {
        if (fx::FxBltBatch(ctx, screen, batch.data(), batch.size()).result != fx::FxResult::Ok) {
            state.SkipWithError("the batch failed");
            return;
        }
        TimedCalls(state, [&] { fx::FxBltBatch(ctx, screen, batch.data(), batch.size()); });
        return;
    }
    for (const SmallCall& c : calls)
        if (!draw(c)) {
            state.SkipWithError("the blit failed");
            return;
        }
    TimedCalls(state, [&] {
        for (const SmallCall& c : calls)
            draw(c);
    });
}

void RunSmallSdl(benchmark::State& state, int which) {
    Buffers& b = Shared();
    const int n = kSmallSizes[which];
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(b.sprite[0].data(), kSpriteSurface, kSpriteSurface,
                                                          16, 2 * kSpriteSurface, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(b.dst.data(), kScreenW, kScreenH, 16, 2 * kScreenW,
                                                          SDL_PIXELFORMAT_RGB565);
    if (!src || !dst) {
        state.SkipWithError(SDL_GetError());
    } else {
        SDL_SetColorKey(src, SDL_TRUE, kKey);
        if (kSmallPeers[which] == Peer::SdlAlphaOtherKey) {
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceAlphaMod(src, kSdlAlphaOther);
        } else {
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
        }
        const auto all = [&] {
            for (const SmallCall& c : SmallCalls(n)) {
                SDL_Rect from{c.srcLeft, c.srcTop, n, n};
                SDL_Rect to{c.x, c.y, n, n};
                SDL_BlitSurface(src, &from, dst, &to);
            }
        };
        all(); // builds the blit map
        TimedCalls(state, all);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

// ---- alpha sources and conversions ---------------------------------------------------------------

// The full 640 x 480 picture as straight-alpha ARGB8888 (a third transparent, a third opaque, the
// rest in between, as an anti-aliased sprite sheet has them), the same premultiplied for pixman,
// and an A8 mask; each contestant draws the same pixels onto the same 565 destination.
struct AlphaPictures {
    std::vector<std::uint32_t> straight, premultiplied, wide;
    std::vector<std::uint8_t> mask, rgb; // rgb: the straight picture's R, G, B, 3 bytes a pixel
};

const AlphaPictures& Alphas() {
    static const AlphaPictures a = [] {
        AlphaPictures p;
        const std::size_t n = static_cast<std::size_t>(kScreenW) * kScreenH;
        p.straight.resize(n);
        p.premultiplied.resize(n);
        p.wide.resize(n);
        p.mask.resize(n);
        p.rgb.resize(3 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t h = Hash(static_cast<std::uint32_t>(i) * 2654435761u);
            const std::uint32_t kind = h % 3, alpha = kind == 0 ? 0u : kind == 1 ? 255u : (h >> 8) & 0xFFu;
            const std::uint32_t rgb = Hash(h) & 0xFFFFFFu;
            p.straight[i] = alpha << 24 | rgb;
            const auto pre = [alpha](std::uint32_t c) { return (c * alpha + 127) / 255; };
            p.premultiplied[i] =
                alpha << 24 | pre(rgb >> 16) << 16 | pre((rgb >> 8) & 0xFFu) << 8 | pre(rgb & 0xFFu);
            p.mask[i] = static_cast<std::uint8_t>(alpha);
            p.rgb[3 * i] = static_cast<std::uint8_t>(rgb >> 16);
            p.rgb[3 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
            p.rgb[3 * i + 2] = static_cast<std::uint8_t>(rgb);
        }
        return p;
    }();
    return a;
}

// pixman dithers only on its general path: its fast paths (SRC a8r8g8b8 to r5g6b5 among them)
// ignore the destination's dither and write what they write without it. Accessors on the
// destination (these, which read and write memory as it is) take every call onto the general path,
// so that the peer does the dithering it is asked for.
std::uint32_t PixmanRead(const void* p, int size) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, static_cast<std::size_t>(size));
    return v;
}
void PixmanWrite(void* p, std::uint32_t v, int size) {
    std::memcpy(p, &v, static_cast<std::size_t>(size));
}

// Sets the dither on `dst` (with the accessors above) and checks, outside any timing, that a
// whole-image composite then gives pixels other than pixman's undithered ones.
bool PixmanDithers(pixman_op_t op, pixman_image_t* src, pixman_image_t* dst, pixman_dither_t dither) {
    const int w = pixman_image_get_width(dst), h = pixman_image_get_height(dst);
    const int stride = pixman_image_get_stride(dst);
    const pixman_format_code_t format = pixman_image_get_format(dst);
    std::vector<std::uint32_t> plain(static_cast<std::size_t>(stride / 4 * h)), dithered(plain.size());
    pixman_image_t* a = pixman_image_create_bits(format, w, h, plain.data(), stride);
    pixman_image_t* b = pixman_image_create_bits(format, w, h, dithered.data(), stride);
    bool differs = false;
    if (a && b) {
        for (pixman_image_t* img : {b, dst}) {
            pixman_image_set_dither(img, dither);
            pixman_image_set_accessors(img, PixmanRead, PixmanWrite);
        }
        pixman_image_composite32(op, src, nullptr, a, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_composite32(op, src, nullptr, b, 0, 0, 0, 0, 0, 0, w, h);
        differs = plain != dithered;
    }
    for (pixman_image_t* img : {a, b})
        if (img) pixman_image_unref(img);
    return differs;
}

enum class AlphaRow {
    FxArgb,
    FxMask,
    FxTruncate,
    FxRound,
    FxDither,
    FxTruncate555,
    FxRound555,
    FxDither555,
    FxTruncateSwapped,
    FxRoundSwapped,
    FxDitherSwapped,
    FxRgbTruncate,
    FxRgbRound,
    FxRgbDither,
    FxWiden,
    PixmanOver,
    PixmanMask,
    PixmanSrc,
    PixmanSrcDither,
    PixmanSrcRgb,
    PixmanWiden,
    SdlBlend,
    Count
};
constexpr const char* kAlphaIds[] = {
    "fx_argb_over",     "fx_mask",         "fx_truncate",   "fx_round",          "fx_dither",
    "fx_truncate_555",  "fx_round_555",    "fx_dither_555", "fx_truncate_5650",  "fx_round_5650",
    "fx_dither_5650",   "fx_rgb_truncate", "fx_rgb_round",  "fx_rgb_dither",     "fx_widen",
    "pixman_over_8888", "pixman_a8_solid", "pixman_src",    "pixman_src_dither", "pixman_src_rgb",
    "pixman_src_widen", "sdl_blend_8888"};
static_assert(std::size(kAlphaIds) == static_cast<std::size_t>(AlphaRow::Count));
std::string AlphaBenchName(AlphaRow r, Shape s) {
    return std::string("alpha/") + kAlphaIds[static_cast<int>(r)] + "/" + kShapeId[s];
}

// The shape's rectangle of the pictures (from their top-left corner) at its place on the screen.
void RunAlpha(benchmark::State& state, AlphaRow row, Shape shape) {
    const Placement& at = kPlace[shape];
    Buffers& b = Shared();
    AlphaPictures& a = const_cast<AlphaPictures&>(Alphas());
    const fx::View screen(b.dst.data(), kScreenW, kScreenH, 2 * kScreenW);
    const fx::ConstView argb(a.straight.data(), kScreenW, kScreenH, 4 * kScreenW, fx::FxFormat::Argb8888);
    const fx::ConstView mask(a.mask.data(), kScreenW, kScreenH, kScreenW, fx::FxFormat::A8);
    const fx::ConstView rgb(a.rgb.data(), kScreenW, kScreenH, 3 * kScreenW, fx::FxFormat::Rgb888);
    const fx::FxRect all{0, 0, at.w, at.h};
    const auto convert = [&](fx::FxConversion how, const fx::ConstView& from = {},
                             fx::FxFormat to = fx::FxFormat::Rgb565) {
        const fx::ConstView& src = from.pixels ? from : argb;
        const fx::View onto(b.dst.data(), kScreenW, kScreenH, 2 * kScreenW, to);
        Timed(state, shape, 0, [&] { fx::FxConvert(src, all, onto, at.x, at.y, how); });
    };
    const auto pixman = [&](pixman_op_t op, pixman_format_code_t srcFormat, void* srcBits, int srcStride,
                            pixman_format_code_t dstFormat, void* dstBits, int dstStride, bool withMask,
                            pixman_dither_t dither) {
        pixman_image_t* src = srcBits
                                  ? pixman_image_create_bits(srcFormat, kScreenW, kScreenH,
                                                             static_cast<std::uint32_t*>(srcBits), srcStride)
                                  : nullptr;
        const pixman_color_t colour{0xFFFF, 0x8000, 0x2000, 0xFFFF};
        if (!src) src = pixman_image_create_solid_fill(&colour);
        pixman_image_t* m =
            withMask ? pixman_image_create_bits(PIXMAN_a8, kScreenW, kScreenH,
                                                reinterpret_cast<std::uint32_t*>(a.mask.data()), kScreenW)
                     : nullptr;
        pixman_image_t* dst = pixman_image_create_bits(dstFormat, kScreenW, kScreenH,
                                                       static_cast<std::uint32_t*>(dstBits), dstStride);
        if (!src || !dst || (withMask && !m)) {
            state.SkipWithError("pixman image creation failed");
        } else if (dither != PIXMAN_DITHER_NONE && !PixmanDithers(op, src, dst, dither)) {
            state.SkipWithError("pixman did not dither");
        } else {
            Timed(state, shape, 0,
                  [&] { pixman_image_composite32(op, src, m, dst, 0, 0, 0, 0, at.x, at.y, at.w, at.h); });
        }
        for (pixman_image_t* img : {src, m, dst})
            if (img) pixman_image_unref(img);
    };
    switch (row) {
    case AlphaRow::FxArgb:
        Timed(state, shape, 0, [&] { fx::FxBlendArgb(argb, all, screen, at.x, at.y, 255); });
        break;
    case AlphaRow::FxMask:
        Timed(state, shape, 0, [&] { fx::FxBlendMask(mask, all, 0xFF8020, screen, at.x, at.y, 255); });
        break;
    case AlphaRow::FxTruncate:
        convert(fx::FxConversion::Truncate);
        break;
    case AlphaRow::FxRound:
        convert(fx::FxConversion::Round);
        break;
    case AlphaRow::FxDither:
        convert(fx::FxConversion::Dither);
        break;
    case AlphaRow::FxTruncate555:
        convert(fx::FxConversion::Truncate, argb, fx::FxFormat::Rgb555);
        break;
    case AlphaRow::FxRound555:
        convert(fx::FxConversion::Round, argb, fx::FxFormat::Rgb555);
        break;
    case AlphaRow::FxDither555:
        convert(fx::FxConversion::Dither, argb, fx::FxFormat::Rgb555);
        break;
    case AlphaRow::FxTruncateSwapped:
        convert(fx::FxConversion::Truncate, argb, fx::FxFormat::Rgb565Swapped);
        break;
    case AlphaRow::FxRoundSwapped:
        convert(fx::FxConversion::Round, argb, fx::FxFormat::Rgb565Swapped);
        break;
    case AlphaRow::FxDitherSwapped:
        convert(fx::FxConversion::Dither, argb, fx::FxFormat::Rgb565Swapped);
        break;
    case AlphaRow::FxRgbTruncate:
        convert(fx::FxConversion::Truncate, rgb);
        break;
    case AlphaRow::FxRgbRound:
        convert(fx::FxConversion::Round, rgb);
        break;
    case AlphaRow::FxRgbDither:
        convert(fx::FxConversion::Dither, rgb);
        break;
    case AlphaRow::FxWiden: {
        const fx::ConstView from(b.full[0].data(), kScreenW, kScreenH, 2 * kScreenW);
        const fx::View to(a.wide.data(), kScreenW, kScreenH, 4 * kScreenW, fx::FxFormat::Argb8888);
        Timed(state, shape, 0, [&] { fx::FxConvert(from, all, to, at.x, at.y); });
        break;
    }
    case AlphaRow::PixmanOver:
        pixman(PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, a.premultiplied.data(), 4 * kScreenW, PIXMAN_r5g6b5,
               b.dst.data(), 2 * kScreenW, false, PIXMAN_DITHER_NONE);
        break;
    case AlphaRow::PixmanMask:
        pixman(PIXMAN_OP_OVER, PIXMAN_a8r8g8b8, nullptr, 0, PIXMAN_r5g6b5, b.dst.data(), 2 * kScreenW, true,
               PIXMAN_DITHER_NONE);
        break;
    case AlphaRow::PixmanSrc:
    case AlphaRow::PixmanSrcDither:
        pixman(PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, a.straight.data(), 4 * kScreenW, PIXMAN_r5g6b5, b.dst.data(),
               2 * kScreenW, false,
               row == AlphaRow::PixmanSrc ? PIXMAN_DITHER_NONE : PIXMAN_DITHER_ORDERED_BAYER_8);
        break;
    case AlphaRow::PixmanSrcRgb: // pixman's b8g8r8: the bytes R, G, B in memory on little-endian
        pixman(PIXMAN_OP_SRC, PIXMAN_b8g8r8, a.rgb.data(), 3 * kScreenW, PIXMAN_r5g6b5, b.dst.data(),
               2 * kScreenW, false, PIXMAN_DITHER_NONE);
        break;
    case AlphaRow::PixmanWiden:
        pixman(PIXMAN_OP_SRC, PIXMAN_r5g6b5, b.full[0].data(), 2 * kScreenW, PIXMAN_a8r8g8b8, a.wide.data(),
               4 * kScreenW, false, PIXMAN_DITHER_NONE);
        break;
    case AlphaRow::SdlBlend: {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(a.straight.data(), kScreenW, kScreenH, 32,
                                                              4 * kScreenW, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(b.dst.data(), kScreenW, kScreenH, 16,
                                                              2 * kScreenW, SDL_PIXELFORMAT_RGB565);
        if (!src || !dst) {
            state.SkipWithError(SDL_GetError());
        } else {
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
            SDL_Rect from{0, 0, at.w, at.h}, first{at.x, at.y, at.w, at.h};
            SDL_BlitSurface(src, &from, dst, &first); // builds the blit map
            Timed(state, shape, 0, [&] {
                SDL_Rect to{at.x, at.y, at.w, at.h};
                SDL_BlitSurface(src, &from, dst, &to);
            });
        }
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
        break;
    }
    case AlphaRow::Count:
        break;
    }
}

// ---- the table ---------------------------------------------------------------------------------

// Keeps Google Benchmark's console output and collects the per-iteration time of every
// repetition (or, when only aggregates are passed on, the median aggregate).
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const std::string& name = r.run_name.function_name;
            const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (r.run_type == Run::RT_Iteration)
                samples_[name].push_back(seconds);
            else if (r.aggregate_name == "median")
                medians_[name] = seconds;
            repetitions_ = std::max<std::int64_t>(repetitions_, r.repetitions);
        }
    }

    // The median seconds per operation of `name`, or a negative number when it did not run.
    double Median(const std::string& name) const {
        if (auto it = samples_.find(name); it != samples_.end() && !it->second.empty()) {
            std::vector<double> v = it->second;
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
        if (auto it = medians_.find(name); it != medians_.end()) return it->second;
        return -1;
    }
    std::int64_t Repetitions() const { return repetitions_; }

  private:
    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
    std::int64_t repetitions_ = 0;
};

struct ModeRow {
    fx::FxMode mode; // as passed
    fx::FxMode run;  // as it runs in the format
    const char* name;
    int f;
};

// The paths the modes run on: the default (the fastest, or --fx-path) and, beside it, AVX2 when that
// is another path of this processor.
struct Paths {
    fx::FxPath main = fx::FxPath::Scalar;
    bool hasAlt = false;
    fx::FxPath alt = fx::FxPath::Avx2;
};

std::string FxPrefix(bool alt, const Paths& paths) {
    return alt ? std::string("fx.") + fx::FxPathName(paths.alt) + "/" : std::string("fx/");
}
std::string ModeBenchName(const ModeRow& m, Shape s, bool alt, const Paths& paths) {
    return FxPrefix(alt, paths) + std::to_string(m.mode) + "/" + std::to_string(kFormats[m.f]) + "/" +
           kShapeId[s];
}
std::string SmallFxName(int which, bool alt, const Paths& paths, SmallWay way) {
    return "small/" + FxPrefix(alt, paths) + kSmallWayId[static_cast<int>(way)] +
           std::to_string(kSmallModes[which]) + "/" + std::to_string(kSmallSizes[which]);
}
std::string SmallPeerName(int which) {
    return std::string("small/") + kPeers[static_cast<int>(kSmallPeers[which])].id + "/" +
           std::to_string(kSmallSizes[which]);
}
std::string OverlapBenchName(fx::FxMode mode, const OverlapMove& m, bool alt, const Paths& paths) {
    return "overlap/" + FxPrefix(alt, paths) + std::to_string(mode) + "/" + m.id;
}
std::string PeerBenchName(const PeerInfo& p, Shape s) {
    return std::string("peer/") + p.id + "/" + kShapeId[s];
}
std::string FloorBenchName(const char* id, Shape s) {
    return std::string("floor/") + id + "/" + kShapeId[s];
}

void PrintTable(const TableReporter& rep, const std::vector<ModeRow>& modes, const Paths& paths) {
    // The clock pair's own cost, subtracted from every time.
    const double clockPair = std::max(0.0, rep.Median(FloorBenchName("clock", kSprite)));
    const auto time = [&](const std::string& name) {
        const double t = rep.Median(name);
        return t < 0 ? t : std::max(t - clockPair, 1e-12);
    };
    const auto mpix = [](double t, Shape s) { return static_cast<double>(Pixels(s)) / t / 1e6; };

    const Buffers& b = Shared();
    const auto keyShare = [](const std::vector<std::uint16_t>& v, int w, int left, int top, int pw, int ph) {
        std::size_t n = 0;
        for (int y = top; y < top + ph; ++y)
            for (int x = left; x < left + pw; ++x)
                n += v[static_cast<std::size_t>(y * w + x)] == kKey;
        return 100.0 * static_cast<double>(n) / (static_cast<double>(pw) * ph);
    };
    std::printf(
        "\nLumora FX speed: medians of %lld repetitions, each op timed alone after the destination\n"
        "is restored; times less the clock pair's own %.0f ns. Level %d, destLevel %d, angle %d, scale %d.\n"
        "Colour key in the drawn rectangles: %.1f%% (full), %.1f%% (sprite).\n",
        static_cast<long long>(rep.Repetitions()), clockPair * 1e9, kLevel, kDestLevel, kAngle, kScale,
        keyShare(b.full[0], kScreenW, 0, 0, kScreenW, kScreenH),
        keyShare(b.sprite[0], kSpriteSurface, kSpriteLeft, kSpriteLeft, kSpriteSize, kSpriteSize));
    const char* mainName = fx::FxPathName(paths.main);
    const char* altName = fx::FxPathName(paths.alt);
    if (paths.hasAlt)
        std::printf("Pixel-loop paths: %s (default), then %s in the same run.\n", mainName, altName);
    else
        std::printf("Pixel-loop path: %s.\n", mainName);
    const auto ratio = [](double num, double den, const char* fmt) {
        if (num > 0 && den > 0)
            std::printf(fmt, num / den);
        else
            std::printf("%8s", "-");
    };
    for (Shape s : {kFull, kSprite}) {
        const double memcpyT = time(FloorBenchName("memcpy", s));
        if (s == kFull)
            std::printf("\n== full surface: 640 x 480 onto 640 x 480 ==\n");
        else
            std::printf("\n== sprite: 128 x 128 at (%d, %d) onto 640 x 480 ==\n", kSpriteX, kSpriteY);
        std::printf("%-8s  %-40s  %-4s  %9s  %8s  %-24s  %9s  %8s", "mode", "name", "fmt", "Mpix/s",
                    "/memcpy", "nearest peer", "Mpix/s", "speed-up");
        if (paths.hasAlt)
            std::printf("  %11s  %8s  %8s", (std::string(altName) + " Mpix/s").c_str(), "/memcpy",
                        "speed-up");
        std::printf("\n");
        for (const ModeRow& m : modes) {
            const double t = time(ModeBenchName(m, s, false, paths));
            if (t < 0) continue;
            const std::string number = m.run == m.mode ? std::to_string(m.mode)
                                                       : std::to_string(m.mode) + ">" + std::to_string(m.run);
            const PeerInfo& peer = kPeers[static_cast<int>(NearestPeer(m.mode))];
            const double pt = time(PeerBenchName(peer, s));
            std::printf("%-8s  %-40.40s  %-4d  %9.1f ", number.c_str(), m.name, kFormats[m.f], mpix(t, s));
            ratio(t, memcpyT, "%8.2f");
            std::printf("  %-24s ", peer.label);
            if (pt > 0)
                std::printf("%9.1f", mpix(pt, s));
            else
                std::printf("%9s", "-");
            ratio(pt, t, "  %7.2fx");
            if (paths.hasAlt) {
                const double ta = time(ModeBenchName(m, s, true, paths));
                if (ta > 0)
                    std::printf("  %11.1f", mpix(ta, s));
                else
                    std::printf("  %11s", "-");
                std::printf(" ");
                ratio(ta, memcpyT, "%8.2f");
                ratio(pt, ta, "  %7.2fx");
            }
            std::printf("\n");
        }
    }

    std::printf("\n== many small sprites: %d calls per iteration at varied places (565) ==\n", kSmallCalls);
    std::printf("%-8s  %-7s  %5s  %12s  %8s  %-24s  %12s  %8s", "mode", "size", "key%", "Mcalls/s", "ns/call",
                "peer", "Mcalls/s", "speed-up");
    if (paths.hasAlt)
        std::printf("  %16s  %8s  %8s", (std::string(altName) + " Mcalls/s").c_str(), "ns/call", "speed-up");
    std::printf("\n");
    const auto calls = [](double t) { return kSmallCalls / t / 1e6; };
    for (int which = 0; which < 2; ++which)
        for (SmallWay way : kSmallWays) {
            const double t = time(SmallFxName(which, false, paths, way));
            if (t < 0) continue;
            const double pt = time(SmallPeerName(which));
            const int n = kSmallSizes[which];
            const std::string size = std::to_string(n) + "x" + std::to_string(n);
            const std::string mode =
                std::to_string(kSmallModes[which]) + kSmallWayLabel[static_cast<int>(way)];
            std::printf("%-8s  %-7s  %5.1f  %12.2f  %8.1f  %-24s ", mode.c_str(), size.c_str(),
                        SmallKeyShare(n), calls(t), t / kSmallCalls * 1e9,
                        kPeers[static_cast<int>(kSmallPeers[which])].label);
            if (pt > 0)
                std::printf("%12.2f", calls(pt));
            else
                std::printf("%12s", "-");
            ratio(pt, t, "  %7.2fx");
            if (paths.hasAlt) {
                const double ta = time(SmallFxName(which, true, paths, way));
                if (ta > 0)
                    std::printf("  %16.2f  %8.1f", calls(ta), ta / kSmallCalls * 1e9);
                else
                    std::printf("  %16s  %8s", "-", "-");
                ratio(pt, ta, "  %7.2fx");
            }
            std::printf("\n");
        }

    for (bool alt : {false, true}) {
        if (alt && !paths.hasAlt) continue;
        std::printf(
            "\n== the screen drawn onto itself, %s: Mpix/s (565, 640 x 480 less a row or column) ==\n",
            alt ? altName : mainName);
        std::printf("%-7s", "mode");
        for (const OverlapMove& m : kOverlapMoves)
            std::printf("  %12s", m.label);
        std::printf("\n");
        for (fx::FxMode mode : kOverlapModes) {
            std::printf("%-7d", mode);
            for (const OverlapMove& m : kOverlapMoves) {
                const double t = time(OverlapBenchName(mode, m, alt, paths));
                if (t > 0)
                    std::printf("  %12.1f", static_cast<double>(Pixels(m)) / t / 1e6);
                else
                    std::printf("  %12s", "-");
            }
            std::printf("\n");
        }
    }

    std::printf("\n== floor and peers (565) ==\n%-26s  %14s  %14s\n", "", "full Mpix/s", "sprite Mpix/s");
    const auto line = [&](const char* label, const std::string& full, const std::string& sprite) {
        const double tf = time(full), ts = time(sprite);
        std::printf("%-26s", label);
        for (auto [t, s] : {std::pair{tf, kFull}, std::pair{ts, kSprite}}) {
            if (t > 0)
                std::printf("  %14.1f", mpix(t, s));
            else
                std::printf("  %14s", "-");
        }
        std::printf("\n");
    };
    line("memcpy", FloorBenchName("memcpy", kFull), FloorBenchName("memcpy", kSprite));
    line("three streams (s, d -> d)", FloorBenchName("three_streams", kFull),
         FloorBenchName("three_streams", kSprite));
    for (const PeerInfo& p : kPeers)
        line(p.label, PeerBenchName(p, kFull), PeerBenchName(p, kSprite));
    for (Shape shape : {kFull, kSprite}) {
        if (shape == kFull)
            std::printf("\n== alpha sources and conversions: 640 x 480 onto 565 (%s) ==\n", mainName);
        else
            std::printf("\n== alpha sources and conversions: 128 x 128 at (%d, %d) onto 565 (%s) ==\n",
                        kSpriteX, kSpriteY, mainName);
        std::printf("%-34s  %9s  %-30s  %9s  %8s\n", "fx", "Mpix/s", "peer", "Mpix/s", "speed-up");
        const auto alphaLine = [&](const char* label, AlphaRow ours, const char* peerLabel, AlphaRow peer) {
            const double t = time(AlphaBenchName(ours, shape)), pt = time(AlphaBenchName(peer, shape));
            std::printf("%-34s  ", label);
            if (t > 0)
                std::printf("%9.1f", mpix(t, shape));
            else
                std::printf("%9s", "-");
            std::printf("  %-30s  ", peerLabel);
            if (pt > 0)
                std::printf("%9.1f", mpix(pt, shape));
            else
                std::printf("%9s", "-");
            ratio(pt, t, "  %7.2fx");
            std::printf("\n");
        };
        alphaLine("ARGB8888 over 565", AlphaRow::FxArgb, "pixman OVER 8888 (premult.)", AlphaRow::PixmanOver);
        alphaLine("ARGB8888 over 565", AlphaRow::FxArgb, "SDL_BlitSurface BLEND 8888", AlphaRow::SdlBlend);
        alphaLine("A8 mask + solid over 565", AlphaRow::FxMask, "pixman OVER solid, a8 mask",
                  AlphaRow::PixmanMask);
        alphaLine("ARGB8888 to 565, truncate", AlphaRow::FxTruncate, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 565, round", AlphaRow::FxRound, "pixman SRC 8888 to 565", AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 565, dither", AlphaRow::FxDither, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 565, dither", AlphaRow::FxDither, "pixman SRC Bayer 8 (general)",
                  AlphaRow::PixmanSrcDither);
        // pixman has no byte-swapped 565, and no fast path to x1r5g5b5: its 565 fast path is the peer.
        alphaLine("ARGB8888 to 555, truncate", AlphaRow::FxTruncate555, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 555, round", AlphaRow::FxRound555, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 555, dither", AlphaRow::FxDither555, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 565-swapped, truncate", AlphaRow::FxTruncateSwapped, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 565-swapped, round", AlphaRow::FxRoundSwapped, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("ARGB8888 to 565-swapped, dither", AlphaRow::FxDitherSwapped, "pixman SRC 8888 to 565",
                  AlphaRow::PixmanSrc);
        alphaLine("RGB888 to 565, truncate", AlphaRow::FxRgbTruncate, "pixman SRC b8g8r8 to 565",
                  AlphaRow::PixmanSrcRgb);
        alphaLine("RGB888 to 565, round", AlphaRow::FxRgbRound, "pixman SRC b8g8r8 to 565",
                  AlphaRow::PixmanSrcRgb);
        alphaLine("RGB888 to 565, dither", AlphaRow::FxRgbDither, "pixman SRC b8g8r8 to 565",
                  AlphaRow::PixmanSrcRgb);
        alphaLine("565 to ARGB8888 (replication)", AlphaRow::FxWiden, "pixman SRC 565 to 8888",
                  AlphaRow::PixmanWiden);
    }
    // The goals, each beside the figure of the default path and of AVX2 when that ran too: a ratio
    // to memcpy (at most the goal, the worse of 565 and 555) or a speed-up over the peer (at least
    // the goal, the smaller of the two formats).
    std::printf("\n== goals: the default path (%s)%s%s ==\n", mainName, paths.hasAlt ? " and " : "",
                paths.hasAlt ? altName : "");
    std::printf("%-44s  %-10s  %10s", "row", "measure", mainName);
    if (paths.hasAlt) std::printf("  %10s", altName);
    std::printf("  %12s  %12s\n", "AVX2 goal", "AVX-512 goal");
    const auto worst = [&](std::initializer_list<fx::FxMode> numbers, Shape s, bool alt, bool memcpyRatio) {
        const double memcpyT = time(FloorBenchName("memcpy", s));
        double v = memcpyRatio ? 0 : 1e300;
        bool any = false;
        for (const ModeRow& m : modes)
            for (fx::FxMode number : numbers) {
                if (m.mode != number) continue;
                const double t = time(ModeBenchName(m, s, alt, paths));
                const double pt = time(PeerBenchName(kPeers[static_cast<int>(NearestPeer(m.mode))], s));
                if (t <= 0 || (memcpyRatio ? memcpyT : pt) <= 0) continue;
                any = true;
                v = memcpyRatio ? std::max(v, t / memcpyT) : std::min(v, pt / t);
            }
        return any ? v : -1.0;
    };
    const auto small = [&](int which, SmallWay way, bool alt) {
        const double t = time(SmallFxName(which, alt, paths, way)), pt = time(SmallPeerName(which));
        return t > 0 && pt > 0 ? pt / t : -1.0;
    };
    const auto goal = [&](const char* row, bool atMost, double avx2Goal, double avx512Goal, auto&& value) {
        std::printf("%-44s  %-10s", row, atMost ? "/memcpy" : "speed-up");
        for (bool alt : {false, true}) {
            const double v = alt && !paths.hasAlt ? -1.0 : value(alt);
            if (v > 0)
                std::printf("  %9.2f%s", v, atMost ? " " : "x");
            else
                std::printf("  %10s", "-");
            if (!paths.hasAlt) break;
        }
        for (double g : {avx2Goal, avx512Goal}) {
            char text[24];
            std::snprintf(text, sizeof text, "%s %.1f%s", atMost ? "<=" : ">=", g, atMost ? "" : "x");
            std::printf("  %12s", text);
        }
        std::printf("\n");
    };
    goal("31, 310 full surface", true, 2.5, 2.0, [&](bool alt) { return worst({31}, kFull, alt, true); });
    goal("34, 36, 64 full surface (the worst)", true, 2.5, 2.0, [&](bool alt) {
        return worst({34, 36, 64}, kFull, alt, true);
    });
    goal("12 keyed copy, full surface", true, 1.2, 1.2,
         [&](bool alt) { return worst({12}, kFull, alt, true); });
    goal("13 rotation vs pixman affine, full surface", false, 10, 10,
         [&](bool alt) { return worst({13}, kFull, alt, false); });
    goal("13 rotation vs pixman affine, sprite", false, 10, 10,
         [&](bool alt) { return worst({13}, kSprite, alt, false); });
    goal("14 rotating blend vs pixman affine, full", false, 10, 10,
         [&](bool alt) { return worst({14}, kFull, alt, false); });
    goal("16 x 16 keyed, one view call vs SDL", false, 3, 3,
         [&](bool alt) { return small(0, SmallWay::Views, alt); });
    goal("256 16 x 16 keyed, one batch vs SDL calls", false, 5, 5,
         [&](bool alt) { return small(0, SmallWay::Batch, alt); });

    std::printf("\nmode a>b: the number a runs as b in 555. Modes with a handler in this build:");
    for (const fx::FxModeEntry& e : fx::FxModes())
        if (e.Draws()) std::printf(" %d", e.mode);
    std::printf("\n");
}

bool HasFlag(int argc, char** argv, std::string_view flag) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).substr(0, flag.size()) == flag) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Defaults that make medians hold on a shared machine; the caller's own flags come later and win.
    std::vector<std::string> args{argv[0]};
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.emplace_back("--benchmark_repetitions=9");
    if (!HasFlag(argc, argv, "--benchmark_enable_random_interleaving"))
        args.emplace_back("--benchmark_enable_random_interleaving=true");
    if (!HasFlag(argc, argv, "--benchmark_min_time")) args.emplace_back("--benchmark_min_time=0.03");
    if (!HasFlag(argc, argv, "--benchmark_display_aggregates_only"))
        args.emplace_back("--benchmark_display_aggregates_only=true");
    // --fx-path=scalar|sse2|avx2|avx512 runs the library's modes on that pixel-loop path (default: the
    // fastest the processor supports).
    constexpr std::string_view kPathFlag = "--fx-path=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a.substr(0, kPathFlag.size()) != kPathFlag) {
            args.emplace_back(argv[i]);
            continue;
        }
        const std::string_view name = a.substr(kPathFlag.size());
        bool chosen = false;
        for (fx::FxPath path : fx::kFxPaths)
            if (name == fx::FxPathName(path)) chosen = fx::FxSetPath(path) == fx::DD_OK;
        if (!chosen) {
            std::fprintf(stderr, "pixel-loop path %.*s not available here\n", static_cast<int>(name.size()),
                         name.data());
            return 1;
        }
    }
    std::vector<char*> argvOut;
    for (std::string& a : args)
        argvOut.push_back(a.data());
    int argcOut = static_cast<int>(argvOut.size());

    benchmark::Initialize(&argcOut, argvOut.data());
    if (benchmark::ReportUnrecognizedArguments(argcOut, argvOut.data())) return 1;
    Shared(); // draw the pictures before anything is timed

    const auto add = [](const std::string& name, auto fn) {
        return benchmark::RegisterBenchmark(name.c_str(), fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
    };
    // The clock pair alone: a fixed count, since reaching the minimum time in ~60 ns steps would
    // spend seconds in the restores between them.
    add(FloorBenchName("clock", kSprite), [](benchmark::State& st) {
        RunFloor(st, Floor::ClockPair, kSprite);
    })->Iterations(20000);
    for (Shape s : {kFull, kSprite}) {
        add(FloorBenchName("memcpy", s), [s](benchmark::State& st) { RunFloor(st, Floor::Memcpy, s); });
        add(FloorBenchName("three_streams", s),
            [s](benchmark::State& st) { RunFloor(st, Floor::ThreeStreams, s); });
        for (const PeerInfo& p : kPeers) {
            const Peer peer = p.peer;
            const bool sdl = peer < Peer::PixmanSrc;
            add(PeerBenchName(p, s), [peer, s, sdl](benchmark::State& st) {
                if (sdl)
                    RunSdl(st, peer, s);
                else
                    RunPixman(st, peer, s);
            });
        }
    }
    // Every named mode in both formats, as the number it runs as there; rows without a handler
    // draw nothing and are left out, so modes appear here as soon as the table gives them one.
    std::vector<ModeRow> modes;
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        if (!e.name) continue; // a 555 variant: reached from its named mode below
        for (int f = 0; f < 2; ++f) {
            const fx::FxMode run = e.RunsAs(static_cast<fx::FxFormat>(kFormats[f]));
            const fx::FxModeEntry* r = fx::FxModeFind(run);
            if (!r || !r->Draws()) continue;
            modes.push_back({e.mode, run, e.name, f});
        }
    }
    Paths paths;
    paths.main = fx::FxGetPath();
    paths.hasAlt = paths.main != paths.alt && fx::FxPathSupported(paths.alt);
    for (bool alt : {false, true}) {
        if (alt && !paths.hasAlt) continue;
        const fx::FxPath path = alt ? paths.alt : paths.main;
        for (Shape s : {kFull, kSprite})
            for (const ModeRow& m : modes)
                add(ModeBenchName(m, s, alt, paths),
                    [m, s, path](benchmark::State& st) { RunMode(st, m.mode, m.f, s, path); });
        for (fx::FxMode mode : kOverlapModes)
            for (const OverlapMove& m : kOverlapMoves)
                add(OverlapBenchName(mode, m, alt, paths),
                    [mode, &m, path](benchmark::State& st) { RunOverlap(st, mode, m, path); });
        for (int which = 0; which < 2; ++which)
            for (SmallWay way : kSmallWays)
                add(SmallFxName(which, alt, paths, way),
                    [which, path, way](benchmark::State& st) { RunSmallFx(st, which, path, way); });
    }
    for (int which = 0; which < 2; ++which)
        add(SmallPeerName(which), [which](benchmark::State& st) { RunSmallSdl(st, which); });
    for (int r = 0; r < static_cast<int>(AlphaRow::Count); ++r) {
        const auto row = static_cast<AlphaRow>(r);
        for (Shape s : {kFull, kSprite})
            add(AlphaBenchName(row, s), [row, s](benchmark::State& st) { RunAlpha(st, row, s); });
    }

    RegisterTransformRows();
    RegisterTransformAlphaRows();

    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintTable(reporter, modes, paths);
    PrintTransformTable([&reporter](const std::string& name) { return reporter.Median(name); });
    PrintTransformAlphaTable([&reporter](const std::string& name) { return reporter.Median(name); });
    return 0;
}
