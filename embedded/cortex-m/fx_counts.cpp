// The counting program: one 64 × 64 call of every drawing mode number in a 565 set-up (the 555
// numbers run their own arithmetic there) on every path the library has here, and the
// plain per-pixel loops a user would write first for four of them, each between two calls of
// FxCountMark. Under QEMU with the instruction counter (embedded/qemu-plugin/insn_marks.c, its
// mark at FxCountMark's address) the difference of two marks is the call's instructions plus one
// mark's own; the first pair of marks, with nothing between them, measures that.
// scripts/count-instructions.sh runs it and prints the table.
//
// Every call runs once before it is counted, so the counts do not include first-use set-up. The
// program prints one line per counted pair, in the order of the pairs: "count <pair> <path> <what>
// <mode> <name>" (what: calibration, mode or plain; the name of the mode or of the plain loop).
// Built for the bare-metal images and, linked at a fixed address (no PIE), for Linux under
// qemu-user.
#include <cstdint>
#include <cstdio>
#include <memory>

#include <fx/fx.h>
#include <fx/memory_surface.h>

#if defined(__ARM_EABI__) && !defined(__linux__)
extern "C" void initialise_monitor_handles(); // librdimon: semihosting's stdout
#endif

extern "C" __attribute__((noinline, used)) void FxCountMark() {
    asm volatile("" ::: "memory");
}

namespace {

constexpr std::uint16_t kKey = 0x001F;
constexpr int kSize = 64;
constexpr std::int32_t kLevel = 16;

alignas(4) std::uint16_t srcPixels[kSize * kSize];
alignas(4) std::uint16_t dstPixels[kSize * kSize];

// xorshift32 pixels, one in five the key.
void Fill() {
    std::uint32_t s = 0x2545F491u;
    for (int i = 0; i < kSize * kSize; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        srcPixels[i] = (s >> 24) % 5 == 0 ? kKey : static_cast<std::uint16_t>(s);
        dstPixels[i] = static_cast<std::uint16_t>(s >> 8);
    }
}

int pairs = 1; // pair 0: the calibration

// "count <pair> <path> <what> <mode> <name>"
template <class F> void Count(const char* path, const char* what, long mode, const char* name, F run) {
    run();
    FxCountMark();
    run();
    FxCountMark();
    std::printf("count %d %s %s %ld %s\n", pairs++, path, what, mode, name ? name : "-");
}

} // namespace

// The plain loops, 565: per pixel, channel by channel. The compiler may not specialise them for the
// arguments of their one call: gcc's noipa; clang has none, but does not specialise a function of
// external linkage it may not inline.
#if defined(__clang__)
#define FX_COUNTS_OPAQUE __attribute__((noinline))
#else
#define FX_COUNTS_OPAQUE __attribute__((noipa))
#endif
FX_COUNTS_OPAQUE void PlainKeyedCopy(const std::uint16_t* s, std::uint16_t* d, int n, std::uint16_t key) {
    for (int i = 0; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}
FX_COUNTS_OPAQUE void PlainHalfBlend(const std::uint16_t* s, std::uint16_t* d, int n) {
    for (int i = 0; i < n; ++i) {
        const unsigned r = (((s[i] >> 11) & 31u) + ((d[i] >> 11) & 31u)) / 2;
        const unsigned g = (((s[i] >> 5) & 63u) + ((d[i] >> 5) & 63u)) / 2;
        const unsigned b = ((s[i] & 31u) + (d[i] & 31u)) / 2;
        d[i] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    }
}
FX_COUNTS_OPAQUE void PlainLevelBlend(const std::uint16_t* s, std::uint16_t* d, int n, unsigned l) {
    for (int i = 0; i < n; ++i) {
        const unsigned r = (((s[i] >> 11) & 31u) * l + ((d[i] >> 11) & 31u) * (32 - l)) / 32;
        const unsigned g = (((s[i] >> 5) & 63u) * l + ((d[i] >> 5) & 63u) * (32 - l)) / 32;
        const unsigned b = ((s[i] & 31u) * l + (d[i] & 31u) * (32 - l)) / 32;
        d[i] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    }
}
FX_COUNTS_OPAQUE void PlainSaturatingAdd(const std::uint16_t* s, std::uint16_t* d, int n) {
    for (int i = 0; i < n; ++i) {
        unsigned r = ((s[i] >> 11) & 31u) + ((d[i] >> 11) & 31u);
        unsigned g = ((s[i] >> 5) & 63u) + ((d[i] >> 5) & 63u);
        unsigned b = (s[i] & 31u) + (d[i] & 31u);
        r = r > 31 ? 31 : r;
        g = g > 63 ? 63 : g;
        b = b > 31 ? 31 : b;
        d[i] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    }
}

int main() {
#if defined(__ARM_EABI__) && !defined(__linux__)
    initialise_monitor_handles();
#endif
    Fill();
    fx::DDFxInit(565, kKey);
    auto src = fx::MemorySurface::Wrap(srcPixels, kSize, kSize, 2 * kSize, 565);
    auto dst = fx::MemorySurface::Wrap(dstPixels, kSize, kSize, 2 * kSize, 565);
    if (!src || !dst) return 1;
    const fx::DDCOLORKEY key{kKey, kKey};
    src->SetColorKey(fx::DDCKEY_SRCBLT, &key);

    FxCountMark(); // the calibration pair
    FxCountMark();
    std::printf("count 0 - calibration 0 -\n");

    for (const fx::FxPath path : fx::kFxPaths) {
        if (fx::FxSetPath(path) != fx::DD_OK) continue; // not built here, or not on this processor
        for (const fx::FxModeEntry& e : fx::FxModes()) {
            if (!e.Draws()) continue;
            fx::DDFxBltArgs a;
            a.srcSurface = src.get();
            a.dstSurface = dst.get();
            a.mode = e.mode;
            a.srcRect = {0, 0, kSize, kSize};
            a.level = kLevel;
            a.destLevel = kLevel;
            a.angle = e.Rotates() ? 30 : 0;
            Count(fx::FxPathName(path), "mode", static_cast<long>(e.mode), e.name, [&] { fx::DDFxBlt(a); });
        }
    }
    constexpr int n = kSize * kSize;
    Count("-", "plain", 0, "keyed-copy", [] { PlainKeyedCopy(srcPixels, dstPixels, n, kKey); });
    Count("-", "plain", 0, "half-blend", [] { PlainHalfBlend(srcPixels, dstPixels, n); });
    Count("-", "plain", 0, "level-blend", [] { PlainLevelBlend(srcPixels, dstPixels, n, 16); });
    Count("-", "plain", 0, "saturating-add", [] { PlainSaturatingAdd(srcPixels, dstPixels, n); });
    std::fflush(stdout);
    return 0;
}
