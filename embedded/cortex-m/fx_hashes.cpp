// The hash program: a fixed list of DDFxBlt calls, each hashed, printed as one line per call. The
// same source is built for the Cortex-M and RV32IMC images (run under QEMU) and for the host (linked
// with the host's library, on the scalar path); scripts/test-cortexm.sh and scripts/test-riscv.sh
// require the lists to be equal.
//
// The calls: every mode number of the mode table that draws, in 565 and in 555 (DDFxInit for
// each), at the levels 0, 8, 16, 20, 32 and 40 (beyond the range: refusals and the previous level
// terms) and at four positions (two inside, one clipped left, one clipped right and bottom; odd and
// even columns, so rows start on both halves of a 32-bit word); the rotating numbers at twelve
// angles (also negative and past 720) and three scales, clipped on either side and with other
// weights. Source and destination are small framebuffers in static arrays with padded rows, wrapped
// by MemorySurface::Wrap; the destination is refilled before each call. A line holds the call, its
// result and the FNV-1a hash of the whole destination array (padding included); the source's hash
// before and after closes the list.
//
// The calls run on the scalar path, or on the path FX_HASHES_PATH names (fx_hashes_<path>.elf).
//
// On the bare-metal images the program also checks its memory: no heap in use after DDFxInit, only
// the wrapped surface objects after wrapping, nothing more after every call, and a surface too
// large for the memory refused by MemorySurface::Create with null. Those lines start with "info"
// and are not compared. main returns 0 when every check held.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include <fx/fx.h>
#include <fx/memory_surface.h>

#if (defined(__ARM_EABI__) || defined(__riscv)) && !defined(__linux__)
#define FX_HASHES_BARE_METAL 1
#include <malloc.h>
#endif
#if defined(FX_HASHES_BARE_METAL) && defined(__ARM_EABI__)
#define FX_HASHES_RDIMON 1
extern "C" void initialise_monitor_handles(); // librdimon: semihosting's stdin, stdout and stderr
#endif

// The path the calls run on (the images of a vector path are built with its name).
#if !defined(FX_HASHES_PATH)
#define FX_HASHES_PATH Scalar
#endif

namespace {

constexpr std::uint16_t kKey = 0x001F; // pure blue in both formats

constexpr int kSrcWidth = 96, kSrcHeight = 96, kSrcPitch = 100; // pitch in pixels: 8 bytes of padding
constexpr int kDstWidth = 80, kDstHeight = 72, kDstPitch = 84;

alignas(4) std::uint16_t srcPixels[kSrcHeight * kSrcPitch];
alignas(4) std::uint16_t dstPixels[kDstHeight * kDstPitch];

constexpr fx::RECT kCopyRect = {20, 24, 68, 64};   // 48 × 40
constexpr fx::RECT kRotateRect = {32, 32, 64, 64}; // 32 × 32 about the source's centre

struct Position {
    std::int32_t x, y;
};
constexpr Position kPositions[] = {{3, 2}, {8, 4}, {-4, 5}, {37, 37}};
constexpr std::int32_t kLevels[] = {0, 8, 16, 20, 32, 40};
constexpr std::int32_t kAngles[] = {0, 1, 30, 45, 90, 137, 180, 270, 359, 400, -45, 1000};
constexpr std::int32_t kScales[] = {64, 128, 181};
constexpr fx::FxFormat kFormats[] = {fx::FxFormat::Rgb565, fx::FxFormat::Rgb555};

constexpr int kMaxCalls = 3072;

struct Result {
    fx::HRESULT hr;
    std::uint32_t hash;
};
Result results[kMaxCalls];

std::uint32_t Fnv1a(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// xorshift32: the same pixels on every target.
struct Random {
    std::uint32_t state;
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Source: random pixels of the format, one in five the key.
void FillSource(fx::FxFormat format) {
    Random r{0x2545F491u};
    const std::uint16_t mask = format == fx::FxFormat::Rgb555 ? 0x7FFF : 0xFFFF;
    for (std::uint16_t& p : srcPixels) {
        const std::uint32_t v = r.Next();
        p = (v >> 24) % 5 == 0 ? kKey : static_cast<std::uint16_t>(v & mask);
    }
}

// Destination: random pixels, different for every call.
void FillDestination(std::uint32_t call) {
    Random r{0x9E3779B9u ^ (call * 2654435761u)};
    if (r.state == 0) r.state = 1;
    for (std::uint16_t& p : dstPixels)
        p = static_cast<std::uint16_t>(r.Next() >> 8);
}

struct Call {
    fx::FxFormat format;
    fx::DDFxBltArgs args;
};

// Every call of the list, in order: for each format begin(format), its calls, end(format).
template <class Begin, class Visit, class End>
int ForEachCall(fx::Surface* const (&src)[2], fx::Surface* const (&dst)[2], Begin begin, Visit visit,
                End end) {
    int n = 0;
    for (int f = 0; f < 2; ++f) {
        const fx::FxFormat format = kFormats[f];
        begin(format);
        auto call = [&](fx::DDFxBltArgs a) {
            a.srcSurface = src[f];
            a.dstSurface = dst[f];
            visit(n++, Call{format, a});
        };
        for (const fx::FxModeEntry& e : fx::FxModes()) {
            if (!e.Draws()) continue;
            if (!e.Rotates()) {
                for (std::int32_t level : kLevels)
                    for (const Position& p : kPositions)
                        call({.x = p.x,
                              .y = p.y,
                              .mode = e.mode,
                              .level = level,
                              .destLevel = (level * 7 + 3) % 33, // modes 36 / 360
                              .srcRect = kCopyRect});
                continue;
            }
            for (std::int32_t angle : kAngles)
                for (std::int32_t scale : kScales)
                    call({.x = 10,
                          .y = 8,
                          .mode = e.mode,
                          .level = 24,
                          .destLevel = 8,
                          .srcRect = kRotateRect,
                          .angle = angle,
                          .scale = scale});
            for (const Position& p : {Position{-9, -5}, Position{52, 44}})
                for (std::int32_t angle : {45, 200})
                    call({.x = p.x,
                          .y = p.y,
                          .mode = e.mode,
                          .level = 24,
                          .destLevel = 8,
                          .srcRect = kRotateRect,
                          .angle = angle});
            for (auto [level, destLevel] : {std::pair{32, 32}, std::pair{40, 3}})
                call({.x = 10,
                      .y = 8,
                      .mode = e.mode,
                      .level = level,
                      .destLevel = destLevel,
                      .srcRect = kRotateRect,
                      .angle = 30});
        }
        end(format);
    }
    return n;
}

#if defined(FX_HASHES_BARE_METAL)
// Bytes of the heap in use (newlib's or picolibc's mallinfo).
struct Heap {
    unsigned long inUse;
};
Heap HeapNow() {
    return {static_cast<unsigned long>(mallinfo().uordblks)};
}
#endif

int Fail(const char* what) {
    std::printf("error: %s\n", what);
    std::fflush(stdout);
    return 1;
}

} // namespace

int main() {
#if defined(FX_HASHES_RDIMON)
    initialise_monitor_handles();
#endif
    int failures = 0;
    if (fx::FxSetPath(fx::FxPath::FX_HASHES_PATH) != fx::DD_OK) return Fail("the path is not there");

        // The set-up of both formats first: it must take nothing from the heap. (The heap in use before
        // it is the C library's: librdimon's console handles and stdio's set-up.)
#if defined(FX_HASHES_BARE_METAL)
    const Heap beforeInit = HeapNow();
#endif
    fx::FxState fresh;
    fx::DDFxInit(565, kKey);
    fx::DDFxInit(555, kKey);
    fx::FxInit(fresh, fx::FxFormat::Rgb565, kKey);
#if defined(FX_HASHES_BARE_METAL)
    const Heap afterInit = HeapNow();
#endif

    std::unique_ptr<fx::MemorySurface> owned[4];
    fx::Surface* src[2];
    fx::Surface* dst[2];
    for (int f = 0; f < 2; ++f) {
        const auto format = static_cast<std::int32_t>(kFormats[f]);
        owned[2 * f] = fx::MemorySurface::Wrap(srcPixels, kSrcWidth, kSrcHeight, 2 * kSrcPitch, format);
        owned[2 * f + 1] = fx::MemorySurface::Wrap(dstPixels, kDstWidth, kDstHeight, 2 * kDstPitch, format);
        if (!owned[2 * f] || !owned[2 * f + 1]) return Fail("MemorySurface::Wrap refused a framebuffer");
        const fx::DDCOLORKEY key{kKey, kKey};
        owned[2 * f]->SetColorKey(fx::DDCKEY_SRCBLT, &key); // for the driver's keyed copy, mode 10
        src[f] = owned[2 * f].get();
        dst[f] = owned[2 * f + 1].get();
    }
#if defined(FX_HASHES_BARE_METAL)
    const Heap afterWrap = HeapNow();
#endif

    std::uint32_t sourceBefore[2] = {}, sourceAfter[2] = {};
    const auto slot = [](fx::FxFormat format) { return format == fx::FxFormat::Rgb565 ? 0 : 1; };
    const int count = ForEachCall(
        src, dst,
        [&](fx::FxFormat format) {
            fx::DDFxInit(static_cast<std::int32_t>(format), kKey);
            FillSource(format);
            sourceBefore[slot(format)] = Fnv1a(srcPixels, sizeof srcPixels);
        },
        [&](int n, const Call& c) {
            if (n >= kMaxCalls) return;
            FillDestination(static_cast<std::uint32_t>(n));
            const fx::HRESULT hr = fx::DDFxBlt(c.args);
            results[n] = {hr, Fnv1a(dstPixels, sizeof dstPixels)};
        },
        [&](fx::FxFormat format) { sourceAfter[slot(format)] = Fnv1a(srcPixels, sizeof srcPixels); });
    if (count > kMaxCalls) return Fail("more calls than results[] holds");

#if defined(FX_HASHES_BARE_METAL)
    const Heap afterCalls = HeapNow();
    // A surface larger than the memory: Create must answer null (not stop the program).
    const bool hugeRefused = !fx::MemorySurface::Create(32768, 32768);
    auto small = fx::MemorySurface::Create(64, 64);
    const bool smallZeroed = small && small->row(63)[63] == 0 && small->row(0)[0] == 0;
    small.reset();
    std::printf("info heap in use before DDFxInit: %lu bytes (the C library's console)\n", beforeInit.inUse);
    std::printf("info heap taken by DDFxInit 565 and 555 and FxInit: %lu bytes\n",
                afterInit.inUse - beforeInit.inUse);
    std::printf("info heap taken by wrapping 4 surfaces: %lu bytes\n", afterWrap.inUse - afterInit.inUse);
    std::printf("info heap taken by %d calls: %lu bytes\n", count, afterCalls.inUse - afterWrap.inUse);
    std::printf("info sizeof(FxContext) %lu, sizeof(FxState) %lu, sizeof(MemorySurface) %lu\n",
                static_cast<unsigned long>(sizeof(fx::FxContext)),
                static_cast<unsigned long>(sizeof(fx::FxState)),
                static_cast<unsigned long>(sizeof(fx::MemorySurface)));
    std::printf("info Create(32768, 32768): %s; Create(64, 64): %s\n", hugeRefused ? "null" : "a surface",
                smallZeroed ? "zeroed" : "wrong");
    if (afterInit.inUse != beforeInit.inUse || afterCalls.inUse != afterWrap.inUse || !hugeRefused ||
        !smallZeroed)
        failures = Fail("a memory check above failed");
#endif

    const std::int32_t* sines = fresh.sinTable;
    const std::int32_t* cosines = fresh.cosTable;
    std::printf("tables sin90 %ld cos180 %ld sin719 %ld\n", static_cast<long>(sines[90]),
                static_cast<long>(cosines[180]), static_cast<long>(sines[719]));
    int printed = 0;
    ForEachCall(
        src, dst, [](fx::FxFormat) {},
        [&](int n, const Call& c) {
            const fx::DDFxBltArgs& a = c.args;
            std::printf("call %d format %d mode %ld level %ld dest %ld angle %ld scale %ld at %ld,%ld: hr "
                        "%08lx hash %08lx\n",
                        n, static_cast<int>(c.format), static_cast<long>(a.mode), static_cast<long>(a.level),
                        static_cast<long>(a.destLevel), static_cast<long>(a.angle),
                        static_cast<long>(a.scale), static_cast<long>(a.x), static_cast<long>(a.y),
                        static_cast<unsigned long>(static_cast<std::uint32_t>(results[n].hr)),
                        static_cast<unsigned long>(results[n].hash));
            ++printed;
        },
        [](fx::FxFormat) {});
    for (int f = 0; f < 2; ++f)
        std::printf("source %d before %08lx after %08lx\n", static_cast<int>(kFormats[f]),
                    static_cast<unsigned long>(sourceBefore[f]), static_cast<unsigned long>(sourceAfter[f]));
    std::printf("calls %d\n", printed);
    std::fflush(stdout);
    return failures;
}
