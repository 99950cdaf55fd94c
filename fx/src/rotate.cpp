// Lumora FX — rotation modes: the source rectangle turned by `angle` whole degrees about its centre
// and scaled by scale / 128, pixels equal to colorKey left out.
//   13   keyed copy (both formats)
//   14   keyed blend, 565 arithmetic: min(cs × level / 32 + cd × destLevel / 32, max) per channel
//   140  the same blend in 555 arithmetic
// In a byte-swapped set-up the walk moves the pixels as stored; the blends turn them native for the
// arithmetic and back (the bodies' drivers, or KeyedBlend).
//
// Mapping. Per call, in floating point: the source position (x0, y0) of the destination's top-left
// pixel, the rectangle's top-left corner turned about its centre. Then two tables of whole-pixel
// source steps, built by accumulating the fixed-point steps (cS, sS) = (cos A, sin A) × 128 / scale
// (7 fraction bits). Entry j of the column steps (rotColumnSteps[j]) is the move after a pixel of a
// row, entry j of the row steps (rotRowSteps[j]) the move of a row's start; both are byte offsets
// 2 × dx + dy × lPitch of the source, and the row step is the column step turned, (-dy, dx). The
// classic walk reads the tables from the top index down: the pixel k of a W'c-pixel row is followed
// by entry W'c - k, row n of H'c by entry H'c - n; entry 0 is never used. So pixel (n, k) reads the
// first pixel's position plus C(k) + R(n), with P(m) the sum of entries 1..m:
//   C(k) = P(W'c - fc) - P(W'c - k),  R(n) = turned(P(H'c - fr) - P(H'c - n))
// (fc, fr the first drawn column and row). The walk here makes the entries in their own order,
// m = 1, 2, ... (each needs the accumulators of the one before), and so visits columns and rows from
// the last to the first: no table is kept, only the offsets of one run of columns (kGatherRun
// entries on the stack). A rotation never reads what it draws (overlaps are refused), so the order
// changes no pixel. The classic state still gets its step tables, filled by the plan. The pixel
// loop has no floating point and no multiplication.
//
// Argument rules (calls inside the documented limits draw exactly as described above):
//  - An empty or inverted source rectangle draws nothing and returns DD_OK; the tables stay.
//  - scale <= 0: DDERR_INVALIDPARAMS, nothing drawn.
//  - scale × W < 128 or scale × H < 128 (a scaled size of 0): nothing drawn, DD_OK.
//  - A scaled width or height above 999 (the tables hold 1000 entries): DDERR_INVALIDPARAMS.
//  - A scaled height above the scaled width: the tables are built for entries 0 to max(W', H'),
//    so every row has its row step; nothing else changes (the step limit stays W').
//  - An angle outside -360..1079 is first reduced modulo 360 into 0..359, then normalised as any
//    other: 1080 draws as 0 (and 360, 720), -361 as 359.
//  - Position: the fixed 640 × 480 clamp gives W'c, H'c as always. The walk is then cropped to
//    the destination surface: columns left of 0 or from its width on, rows above 0 or from its
//    height on are not drawn, while the source walk moves on over them. A negative x or y, or a
//    destination smaller than the image, draws the part of the image that lies inside it; a
//    position that leaves no column or row (e.g. x >= 640) draws nothing and returns DD_OK.
//  - Source: the exact reach of the source positions the walk reads (after the 640 × 480 clamp and
//    the left / top crop) is found from the step tables during preparation; if any lies outside
//    the source surface's description the call returns DDERR_INVALIDRECT and draws nothing.
//    The same applies to a table entry that does not fit 32 bits (a surface over 2 GB).
//  - The locked source is authoritative: if its lPitch differs from the one the tables were built
//    with, or the reach does not fit its size, nothing is drawn and the call returns
//    DDERR_INVALIDRECT once both surfaces are unlocked.
//  - level and destLevel are used as they come: the products are taken mod 2^32 and masked as for
//    in-range values; no table is indexed by them, so no value is refused.
//  - A classic state whose angle table pointers are null (DDFxInit / FxInit not run on it):
//    DDERR_OUTOFMEMORY. A context reads the library's own tables and has nothing to miss.
//
// The step tables a classic call fills belong to its state, and the walk it plans to the call, so
// calls on different states may run side by side. The plan writes nothing but a classic state's
// step tables (filled before a refusal, as the classic state records them); a context or a view
// call has none. Stack: the walk's run of kGatherRun offsets and pixels (768 bytes) and the plan's
// few dozen words; once per path, the first walk also measures how to read a run, in a frame of
// its own of the same 768 bytes; nothing grows with the picture.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) || defined(_M_X64)
#include <x86intrin.h> // __rdtsc
#endif

#include "fx_internal.h"
#include "fx_overlap.h"
#include "fx_tables.h" // kFxDegree, the angle tables

namespace fx {

namespace {

constexpr std::int64_t kScreenWidth = 640;
constexpr std::int64_t kScreenHeight = 480;
constexpr std::int64_t kMaxScaled = kRotationStepsSize - 1;

// A = angle; if A > 360, A -= 360; then if A <= 0, A += 360 — each test once, so -360..1079 gives
// 0..719. Angles outside that range are first brought to 0..359.
std::int32_t NormaliseAngle(std::int32_t angle) {
    std::int64_t a = angle;
    if (a < -360 || a > 1079) a = (a % 360 + 360) % 360;
    if (a > 360) a -= 360;
    if (a <= 0) a += 360;
    return static_cast<std::int32_t>(a);
}

// Mode 13 one pixel at a time: the source pixel unless it is the key; the destination is not read.
struct KeyedCopy {
    std::uint16_t key;
    void operator()(std::uint16_t s, std::uint8_t* d) const {
        if (s != key) Store16(d, s);
    }
};

// Modes 14 / 140 at weights outside 0..32, one pixel at a time, on spread pixels:
//   u = ((spread(s) × level) mod 2^32 >> 5) & fields, v the same for d and destLevel,
//   result = pack(saturate(u + v)).
// For weights 0..32 this is mode 36's per-channel arithmetic, which the two-weight body draws; the
// channels of other weights interfere, and this form defines them.
// F is the body column's traits: the key is compared as stored, the arithmetic is on native values.
template <class F> struct KeyedBlend {
    using N = typename F::Native;
    std::uint16_t key;
    std::uint32_t level, destLevel;
    void operator()(std::uint16_t s, std::uint8_t* d) const {
        if (s == key) return;
        const std::uint32_t u = ((N::Spread(F::Stored(s)) * level) >> 5) & N::fields;
        const std::uint32_t v = ((N::Spread(F::Stored(Load16(d))) * destLevel) >> 5) & N::fields;
        Store16(d, F::Stored(N::Pack(FxSaturate<N>(u + v))));
    }
};

// The whole-pixel steps (dx, dy) of entries 0, 1, 2, ... in order, and P(j), their sum over entries
// 1..j: the accumulators keep the fraction left after each whole step; exactly +-128 does not move.
// A step limit caps dx.
class Steps {
  public:
    explicit Steps(const FxRotateWalk& walk)
        : cosStep_(walk.cosStep), sinStep_(walk.sinStep), limit_(walk.stepLimit) {}
    // Takes the next entry: j, its step (dx, dy) and P(j) (x, y).
    // Without branches on the accumulators (their signs follow no pattern a predictor learns): a
    // step of the whole part's size in the accumulator's direction, none within +-128.
    void Next() {
        ac_ += cosStep_;
        as_ += sinStep_;
        std::int32_t stepA = std::abs(ac_ / 128);
        if (limit_ >= 0) stepA = std::min(stepA, limit_);
        const std::int32_t stepB = std::abs(as_ / 128);
        dx = ac_ > 128 ? stepA : ac_ < -128 ? -stepA : 0;
        dy = as_ > 128 ? stepB : as_ < -128 ? -stepB : 0;
        ac_ -= 128 * dx;
        as_ -= 128 * dy;
        if (++j > 0) {
            x += dx;
            y += dy;
        }
    }
    // Takes entries up to m.
    void To(std::int32_t m) {
        while (j < m)
            Next();
    }

    std::int32_t j = -1; // the entry last taken
    std::int32_t dx = 0, dy = 0;
    std::int64_t x = 0, y = 0;

  private:
    std::int32_t cosStep_, sinStep_, limit_;
    std::int32_t ac_ = 0, as_ = 0;
};

// Walks the prepared rows inside the locks, cropped to the locked destination. A locked source
// that differs from its description (another pitch, too small for the reach) is refused.
// With a body, each row goes in runs of up to kGatherRun pixels: the walk gathers the run's source
// pixels into a buffer, then the body draws the buffer as a one-row rectangle, or, reading by lanes
// where the path has the kernel's lane-fed body, that body draws the run of two rows from the lanes
// it loads; without one, `op` draws each pixel as the walk reads it.
constexpr std::int32_t kGatherRun = 128;

// ---- how the walk reads a run -----------------------------------------------------------------
//
// Three forms read a run's pixels into its buffer: the path's 32-bit gather (AVX2, AVX-512), its
// 16-bit loads into vector lanes (the x86 paths), and 16-bit loads stored one at a time (every
// path). They read the same pixels; only the time differs, and by processor: a gather costs a few
// cycles a lane on some and many more on others (AMD's families 17h and 19h run vpgatherdd as
// microcode, slower than the scalar loads it replaces), and the lane loads save a store a pixel
// where the memory accesses bound the loop. So on x86-64 each path's form is chosen by measuring,
// once, the first time a walk on that path reads a run: every form the path has reads the same 48
// runs of 128 pixels of a 30-degree walk over a 16 KB picture, the forms taking turns, seven times
// each; the smallest of a form's seven times is its time, and the fastest form wins (a tie goes to
// the lanes, then the gather). Where the path has the lane-fed bodies, the lanes also spare the
// walk the run's buffer (a store and a load a pixel, which the run's time leaves out; on an AMD
// EPYC the lane-fed 13 and 14 drew a 640 x 480 frame in about 0.7 of the buffered ones' time),
// so there another form wins only when its time is under three quarters of the lanes': the scalar
// loads read a run within a few per cent of the lanes there, close enough for a busy machine to tip
// the bare fastest time. Elsewhere nothing is measured: a path has at most the scalar
// loads there. The choice is kept per path; FxSetRotationReads sets it for every path.
// The time-stamp counter (no C++ runtime needed).
#if defined(__x86_64__) || defined(_M_X64)
inline std::uint64_t Ticks() {
    return __rdtsc();
}
#endif

// One choice per path, indexed by its FxPath value; constant-initialised atomics, so no guard.
constexpr std::size_t PathSlots() {
    std::size_t n = 0;
    for (const FxPath path : kFxPaths)
        n = std::max(n, static_cast<std::size_t>(path) + 1);
    return n;
}
constinit std::atomic<FxRotationReads> gReads[PathSlots()] = {};

std::atomic<FxRotationReads>& ReadsChoice() {
    return gReads[static_cast<std::size_t>(FxGetPath())];
}

// The scalar form: one 16-bit load per pixel into the run, four pixels a turn (the loop's own
// counting would otherwise cost as much as the loads).
inline void LoadRun(const std::uint8_t* row, const std::int32_t* offset, std::int32_t count,
                    std::uint16_t* out, bool) {
    std::int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        out[k] = Load16(row + offset[k]);
        out[k + 1] = Load16(row + offset[k + 1]);
        out[k + 2] = Load16(row + offset[k + 2]);
        out[k + 3] = Load16(row + offset[k + 3]);
    }
    for (; k < count; ++k)
        out[k] = Load16(row + offset[k]);
}

// The form of a choice on a path's table: a form the path lacks falls back to the lanes, then to
// the scalar loads.
FxGatherRun FormOf(FxRotationReads reads, const FxBodyTable& t) {
    if (reads == FxRotationReads::Gather && t.gather) return t.gather;
    if (reads != FxRotationReads::Loads && t.lanes) return t.lanes;
    return &LoadRun;
}

// Not inlined: its 768 bytes of offsets and pixels stay out of the walk's frame.
[[gnu::noinline]] FxRotationReads Measure(const FxBodyTable& t) {
#if !defined(__x86_64__) && !defined(_M_X64)
    return t.lanes ? FxRotationReads::Lanes : FxRotationReads::Loads; // one form or none to weigh
#else
    constexpr std::int32_t kPitch = 256, kRows = 64, kRuns = 48, kTrials = 7;
    alignas(64) static std::uint8_t picture[kPitch * kRows]; // read only: zeros
    std::int32_t offset[kGatherRun];
    for (std::int32_t k = 0; k < kGatherRun; ++k) // about (cos 30, sin 30) per pixel, inside the picture
        offset[k] = 2 * ((k * 7 / 8) % 100) + kPitch * ((k / 2) % (kRows - 1));
    std::uint16_t run[kGatherRun];
    unsigned sink = 0;
    // In the order a tie prefers.
    constexpr FxRotationReads kForms[] = {FxRotationReads::Lanes, FxRotationReads::Gather,
                                          FxRotationReads::Loads};
    const FxGatherRun read[] = {t.lanes, t.gather, &LoadRun};
    std::uint64_t fastest[3] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0}};
    for (int trial = 0; trial < kTrials; ++trial)
        for (std::size_t f = 0; f < 3; ++f) {
            if (!read[f]) continue; // a form the path lacks
            const std::uint64_t t0 = Ticks();
            for (std::int32_t r = 0; r < kRuns; ++r) {
                read[f](picture + 2 * (r % 8), offset, kGatherRun, run, false);
                sink += run[r % kGatherRun];
            }
            fastest[f] = std::min(fastest[f], Ticks() - t0);
        }
    __asm__ volatile("" : : "r"(sink));
    // Whether the path draws runs read by lanes with lane-fed bodies (no buffer between).
    bool fed = false;
    for (const auto& kernel : t.laneBody)
        for (const FxLaneBody body : kernel)
            fed = fed || body != nullptr;
    if (fed && read[0]) fastest[0] = fastest[0] / 4 * 3; // the lanes' time, less the buffer they spare
    std::size_t best = 0;
    for (std::size_t f = 1; f < 3; ++f)
        if (fastest[f] < fastest[best]) best = f;
    return kForms[best];
#endif
}

// The form the walk reads runs with on the current path (measured there on first use).
FxGatherRun ChosenRead(const FxBodyTable& t) {
    std::atomic<FxRotationReads>& choice = ReadsChoice();
    FxRotationReads reads = choice.load(std::memory_order_relaxed);
    if (reads == FxRotationReads::Measured) {
        reads = Measure(t);
        choice.store(reads, std::memory_order_relaxed);
    }
    return FormOf(reads, t);
}

// The lane-fed body of the call's kernel and column, where the path has one and the call draws
// with that kernel's body of the same column (else null).
FxLaneBody LaneBodyFor(const FxCall& call, const FxBodyTable& bodies) {
    const bool copy = call.row.kernel == FxKernel::CopyKeyed;
    const FxKernel kernel = copy ? FxKernel::CopyKeyed : FxKernel::TwoWeights;
    const auto column = static_cast<std::size_t>(FxBodyColumn(call.format, call.ctx.format));
    if (call.body != bodies.body[static_cast<std::size_t>(kernel)][column]) return nullptr;
    const FxRotationKernel fed = copy ? FxRotationKernel::CopyKeyed : FxRotationKernel::TwoWeights;
    return bodies.laneBody[static_cast<std::size_t>(fed)][column];
}

// The lane-fed body on row `from` (onto `to`), after row `first` where there is one. Not inlined:
// its arrays stay out of the walk's frame.
[[gnu::noinline]] void DrawLaneRows(FxLaneBody laneBody, const std::uint8_t* first, std::uint8_t* firstTo,
                                    const std::uint8_t* from, std::uint8_t* to, const std::int32_t* offset,
                                    std::int32_t count, const FxRowTerms& terms) {
    const std::uint8_t* row[2] = {first ? first : from, from};
    std::uint8_t* dst[2] = {first ? firstTo : to, to};
    laneBody(row, dst, first ? 2 : 1, offset, count, terms);
}

template <class Op> FxRefusal Walk(FxCall& call, const Op& op, FxRowBody body = nullptr) {
    const FxRotateWalk& w = *call.walk;
    if (!w.draw) return FxRefusal::None;
    const FxSourcePlane& sp = call.src;
    const FxDestPlane& dp = call.dst;
    if (sp.pitch != w.pitch || w.maxX >= sp.width || w.maxY >= sp.height) return FxRefusal::Rect;
    const std::int64_t x = call.x, y = call.y;
    const std::int64_t columnEnd = std::min<std::int64_t>(w.width, dp.width - x);
    const std::int64_t rowEnd = std::min<std::int64_t>(w.height, dp.height - y);
    if (columnEnd <= w.firstColumn || rowEnd <= w.firstRow) return FxRefusal::None;

    const std::uint8_t* src = sp.pixels;
    std::uint8_t* dst = dp.pixels;
    const std::int64_t pitch = sp.pitch;
    const std::ptrdiff_t dstPitch = dp.pitch;
    const std::int32_t columns = static_cast<std::int32_t>(columnEnd) - w.firstColumn;
    const std::int32_t rows = static_cast<std::int32_t>(rowEnd) - w.firstRow;
    // Drawn column i reads entry m = columnTop - i's sum, drawn row r entry rowTop - r's.
    const std::int32_t columnTop = w.width - w.firstColumn, rowTop = w.height - w.firstRow;
    // C(i) and R(r) of the first drawn pixel's position, in bytes.
    const auto columnOffset = [&](const Steps& p) {
        return 2 * (w.columnSpanX - p.x) + (w.columnSpanY - p.y) * pitch;
    };
    const auto rowOffset = [&](const Steps& p) {
        return -2 * (w.rowSpanY - p.y) + (w.rowSpanX - p.x) * pitch;
    };

    // Offsets, not pointers: no position outside the reach is ever formed.
    const std::ptrdiff_t first =
        static_cast<std::ptrdiff_t>(w.startY) * sp.pitch + 2 * static_cast<std::ptrdiff_t>(w.startX);
    const std::ptrdiff_t dstFirst = static_cast<std::ptrdiff_t>(y + w.firstRow) * dstPitch +
                                    2 * static_cast<std::ptrdiff_t>(x + w.firstColumn);
    // Every pixel read lies in the reach, so an offset between two of them is at most its span.
    const bool offsetsFit =
        2 * (w.maxX - w.minX) + (w.maxY - w.minY) * (pitch < 0 ? -pitch : pitch) <= INT32_MAX;
    if (!offsetsFit) { // a source of more than 2 GB: each pixel from its own 64-bit offset
        Steps down(w);
        down.To(rowTop - rows);
        for (std::int32_t r = rows - 1; r >= 0; --r) {
            down.Next();
            const std::ptrdiff_t from = first + static_cast<std::ptrdiff_t>(rowOffset(down));
            std::uint8_t* d = dst + dstFirst + r * dstPitch;
            Steps across(w);
            across.To(columnTop - columns);
            for (std::int32_t i = columns - 1; i >= 0; --i) {
                across.Next();
                op(Load16(src + from + static_cast<std::ptrdiff_t>(columnOffset(across))), d + 2 * i);
            }
        }
        return FxRefusal::None;
    }

    // A vector gather reads 32 bits per pixel: the word that starts with the pixel when the reach
    // leaves out the source's last pixel, else the one that ends with it when the reach leaves out
    // its first; with neither (or rows that overlap), the lanes or the scalar loads read the run.
    const FxBodyTable& bodies = FxActiveBodies();
    FxGatherRun read = body ? ChosenRead(bodies) : nullptr;
    bool high = false;
    if (read && read == bodies.gather) {
        const bool rowsApart = sp.pitch > 0 && sp.pitch >= 2 * sp.width;
        const bool lastOut = w.maxY + 1 < sp.height || w.maxX + 1 < sp.width;
        const bool firstOut = w.minY > 0 || w.minX > 0;
        high = !lastOut;
        if (!rowsApart || (!lastOut && !firstOut)) read = FormOf(FxRotationReads::Lanes, bodies);
    }
    // Reading by lanes, the kernel's lane-fed body draws each run as it loads it, where the path
    // has one.
    const FxLaneBody laneBody = read && read == bodies.lanes ? LaneBodyFor(call, bodies) : nullptr;
    // Strips of kGatherRun columns, each from the bottom row to the top: the source lines a strip
    // reads stay in the first-level cache from one row to the next, where a whole turned row of a
    // wide image would reach more lines than it holds. Every row takes the same column offsets, so
    // a strip's are made once. Every pixel is read and written once, with the value of the walk.
    Steps across(w);
    across.To(columnTop - columns);
    std::int32_t offset[kGatherRun];
    std::uint16_t run[kGatherRun];
    for (std::int32_t i = (columns - 1) / kGatherRun * kGatherRun; i >= 0; i -= kGatherRun) {
        const std::int32_t count = std::min(kGatherRun, columns - i);
        for (std::int32_t k = count - 1; k >= 0; --k) {
            across.Next();
            offset[k] = static_cast<std::int32_t>(columnOffset(across));
        }
        Steps down(w);
        down.To(rowTop - rows);
        // With a lane-fed body, a row waits for the next one and both go in one call.
        const std::uint8_t* waitingFrom = nullptr;
        std::uint8_t* waitingTo = nullptr;
        for (std::int32_t r = rows - 1; r >= 0; --r) {
            down.Next();
            const std::uint8_t* from = src + first + static_cast<std::ptrdiff_t>(rowOffset(down));
            std::uint8_t* to = dst + dstFirst + r * dstPitch + 2 * static_cast<std::ptrdiff_t>(i);
            if (!body) {
                for (std::int32_t k = 0; k < count; ++k)
                    op(Load16(from + offset[k]), to + 2 * k);
                continue;
            }
            if (laneBody) {
                if (!waitingFrom && r > 0) {
                    waitingFrom = from;
                    waitingTo = to;
                } else {
                    DrawLaneRows(laneBody, waitingFrom, waitingTo, from, to, offset, count, call.terms);
                    waitingFrom = nullptr;
                }
                continue;
            }
            read(from, offset, count, run, high);
            body(FxRows{reinterpret_cast<const std::uint8_t*>(run), to, 0, 0, count, 1}, call.terms);
        }
    }
    return FxRefusal::None;
}

// 14 / 140 at weights 0..32: the walk gathers runs for the kernel's body on every path (mode 36's two
// weights, whose per-channel arithmetic is the blend there); at other weights it draws each pixel
// as it reads it.
template <class F> FxRefusal DrawBlend(FxCall& call) {
    const std::int32_t level = call.level, destLevel = call.destLevel;
    if (level >= 0 && level <= 32 && destLevel >= 0 && destLevel <= 32)
        return Walk(call, KeyedCopy{}, call.body);
    return Walk(call, KeyedBlend<F>{call.terms.key, static_cast<std::uint32_t>(level),
                                    static_cast<std::uint32_t>(destLevel)});
}
template <class F> struct BlendWalk { static constexpr FxRefusal (*value)(FxCall&) = DrawBlend<F>; };
constexpr auto kBlendWalks = FxPerFormat<BlendWalk>(FxBodyFormats{});

} // namespace

FxRotationReads FxGetRotationReads() {
    const FxBodyTable& t = FxActiveBodies();
    const FxGatherRun read = ChosenRead(t);
    return read == t.gather  ? FxRotationReads::Gather
           : read == t.lanes ? FxRotationReads::Lanes
                             : FxRotationReads::Loads;
}

void FxSetRotationReads(FxRotationReads reads) {
    for (std::atomic<FxRotationReads>& choice : gReads)
        choice.store(reads, std::memory_order_relaxed);
}

// The key is the one the body was given (as the pixels store it): a copy compares stored pixels.
// 13 runs through the keyed copy's body on a vector path, pixel by pixel on the scalar path.
FxRefusal FxRotateDraw(FxCall& call) {
    if (call.row.kernel != FxKernel::CopyKeyed)
        return kBlendWalks[static_cast<std::size_t>(FxBodyColumn(call.format, call.ctx.format))](call);
    if (call.vectorBodies) return Walk(call, KeyedCopy{}, call.body);
    return Walk(call, KeyedCopy{call.terms.key});
}

namespace {

template <class Visit> void ForEachStep(const FxRotateWalk& walk, Visit&& visit) {
    Steps steps(walk);
    for (std::int32_t j = 0; j <= walk.lastStep; ++j) {
        steps.Next();
        visit(j, steps.dx, steps.dy);
    }
}

// The byte offsets of a step: column (dx, dy), row (-dy, dx).
constexpr std::int64_t ColumnStep(std::int32_t dx, std::int32_t dy, std::int64_t pitch) {
    return 2 * dx + dy * pitch;
}
constexpr std::int64_t RowStep(std::int32_t dx, std::int32_t dy, std::int64_t pitch) {
    return -2 * dy + dx * pitch;
}

} // namespace

FxRefusal FxRotatePlan(FxState* classic, const FxRotation& a, FxRotateWalk& walk) {
    walk = FxRotateWalk{};
    const std::int64_t width = static_cast<std::int64_t>(a.srcRect.right) - a.srcRect.left;
    const std::int64_t height = static_cast<std::int64_t>(a.srcRect.bottom) - a.srcRect.top;
    if (width <= 0 || height <= 0) {
        walk.sized = true; // blitWidth = blitHeight = 0
        return FxRefusal::None;
    }
    if (a.scale <= 0) return FxRefusal::Scale;
    if (classic && (!classic->sinTable || !classic->cosTable)) return FxRefusal::NoTables;

    // Scaled size W' = scale × W / 128, H' likewise.
    const std::int64_t scaledW = a.scale * width / 128;
    const std::int64_t scaledH = a.scale * height / 128;
    if (scaledW > kMaxScaled || scaledH > kMaxScaled) return FxRefusal::Scale;
    if (scaledW < 1 || scaledH < 1) {
        walk.sized = true;
        return FxRefusal::None;
    }

    // Per-pixel steps in 128ths of a source pixel, rounded toward zero.
    const std::int32_t angle = NormaliseAngle(a.angle);
    walk.angle = angle;
    const auto k = static_cast<std::size_t>(angle);
    const std::int32_t cosine = classic ? classic->cosTable[k] : kFxCosines[k];
    const std::int32_t sine = classic ? classic->sinTable[k] : kFxSines[k];
    walk.cosStep = cosine * 128 / a.scale;
    walk.sinStep = sine * 128 / a.scale;

    // Start: the corner at radius r = sqrt(W × W / 2), angle 45 - A, from the centre (cx, cy).
    const double r = std::sqrt(static_cast<double>(width * width / 2));
    const double theta = (45 - angle) * kFxDegree;
    const std::int64_t cx = (static_cast<std::int64_t>(a.srcRect.left) + a.srcRect.right) / 2;
    const std::int64_t cy = (static_cast<std::int64_t>(a.srcRect.top) + a.srcRect.bottom) / 2;
    walk.x0 = static_cast<std::int64_t>(static_cast<double>(cx) - r * std::sin(theta));
    walk.y0 = static_cast<std::int64_t>(static_cast<double>(cy) - r * std::cos(theta));

    // The fixed 640 × 480 clamp.
    std::int64_t clampedW = scaledW, clampedH = scaledH;
    if (a.x + scaledW >= kScreenWidth) clampedW = kScreenWidth - a.x;
    if (a.y + scaledH >= kScreenHeight) clampedH = kScreenHeight - a.y;
    walk.sized = true;
    walk.blitWidth = static_cast<std::int32_t>(std::max<std::int64_t>(clampedW, 0));
    walk.blitHeight = static_cast<std::int32_t>(std::max<std::int64_t>(clampedH, 0));

    // Step tables, entries 0..max(W', H'); modes 13 and 14 limit a step to W' pixels.
    walk.stepLimit = a.stepLimit ? static_cast<std::int32_t>(scaledW) : -1;
    walk.lastStep = static_cast<std::int32_t>(std::max(scaledW, scaledH));
    walk.pitch = static_cast<std::int32_t>(a.srcPitch);
    walk.steps = true;

    const std::int64_t firstColumn = std::max<std::int64_t>(0, -static_cast<std::int64_t>(a.x));
    const std::int64_t firstRow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(a.y));
    const bool drawn = clampedW > firstColumn && clampedH > firstRow;
    const auto wc = static_cast<std::int32_t>(drawn ? clampedW : 0),
               hc = static_cast<std::int32_t>(drawn ? clampedH : 0);
    // Drawn, the first column and row lie inside W'c and H'c (at most 999); otherwise unused.
    const auto fc = static_cast<std::int32_t>(drawn ? firstColumn : 0),
               fr = static_cast<std::int32_t>(drawn ? firstRow : 0);

    // Reach: pixel (n, k) reads (x0, y0) + R(n) + C(k), C(k) the sum of the column steps W'c down
    // to W'c - k + 1 and R(n) the sum of the row steps H'c down to H'c - n + 1. With P(m) the sum of
    // entries 1..m, C(k) = P(W'c) - P(W'c - k): over the drawn columns k = fc..W'c - 1, m = W'c - k
    // runs over 1..W'c - fc, so C's range is P(W'c) minus the range of P there; the rows likewise
    // (the row step is the column step turned, (-dy, dx)). The drawn set is every pair of a drawn
    // row and a drawn column, so its range is the sum of the two ranges.
    const std::int32_t columnSpan = wc - fc, rowSpan = hc - fr;
    // P over the x and the y steps, their ranges over 1..j, and both taken at the four entries the
    // reach needs.
    struct Prefix {
        std::int64_t x = 0, y = 0;
        std::int64_t loX = INT64_MAX, hiX = INT64_MIN, loY = INT64_MAX, hiY = INT64_MIN;
    };
    Prefix p, atColumnSpan, atRowSpan, atW, atH;
    bool fits = true;
    const std::int64_t pitch = a.srcPitch;
    std::int32_t* columnSteps = classic ? classic->rotColumnSteps : nullptr;
    std::int32_t* rowSteps = classic ? classic->rotRowSteps : nullptr;
    ForEachStep(walk, [&](std::int32_t j, std::int32_t dx, std::int32_t dy) {
        const std::int64_t column = ColumnStep(dx, dy, pitch), row = RowStep(dx, dy, pitch);
        if (columnSteps) {
            columnSteps[j] = static_cast<std::int32_t>(column);
            rowSteps[j] = static_cast<std::int32_t>(row);
        }
        fits = fits && column == static_cast<std::int32_t>(column) && row == static_cast<std::int32_t>(row);
        if (!drawn || j == 0) return;
        p.x += dx;
        p.y += dy;
        p.loX = std::min(p.loX, p.x);
        p.hiX = std::max(p.hiX, p.x);
        p.loY = std::min(p.loY, p.y);
        p.hiY = std::max(p.hiY, p.y);
        if (j == columnSpan) atColumnSpan = p;
        if (j == rowSpan) atRowSpan = p;
        if (j == wc) atW = p;
        if (j == hc) atH = p;
    });
    if (!drawn) return FxRefusal::None; // no column or row to draw
    walk.width = wc;
    walk.height = hc;
    walk.firstColumn = fc;
    walk.firstRow = fr;
    walk.columnSpanX = atColumnSpan.x;
    walk.columnSpanY = atColumnSpan.y;
    walk.rowSpanX = atRowSpan.x;
    walk.rowSpanY = atRowSpan.y;

    // Columns: C = P(W'c) - P(m); rows: R = (-(PY(H'c) - PY(m)), PX(H'c) - PX(m)).
    const Prefix& cs = atColumnSpan;
    const Prefix& rs = atRowSpan;
    walk.startX = walk.x0 + (rs.y - atH.y) + (atW.x - cs.x);
    walk.startY = walk.y0 + (atH.x - rs.x) + (atW.y - cs.y);
    walk.minX = walk.x0 + (rs.loY - atH.y) + (atW.x - cs.hiX);
    walk.maxX = walk.x0 + (rs.hiY - atH.y) + (atW.x - cs.loX);
    walk.minY = walk.y0 + (atH.x - rs.hiX) + (atW.y - cs.hiY);
    walk.maxY = walk.y0 + (atH.x - rs.loX) + (atW.y - cs.loY);
    if (!fits || walk.minX < 0 || walk.minY < 0 || walk.maxX >= a.srcWidth || walk.maxY >= a.srcHeight)
        return FxRefusal::Rect;
    walk.draw = true;
    return FxRefusal::None;
}

FxReach FxRotateReach(const FxRotateWalk& walk, std::int32_t columnEnd, std::int32_t rowEnd) {
    // As in the plan: C(k) = P(W'c) - P(W'c - k) and R(n) = (-(PY(H'c) - PY(m)), PX(H'c) - PX(m)),
    // here with m over the drawn columns (W'c - columnEnd + 1 .. W'c - firstColumn) and rows.
    struct Span {
        std::int32_t from, to;
        std::int64_t loX = INT64_MAX, hiX = INT64_MIN, loY = INT64_MAX, hiY = INT64_MIN;
        void Take(std::int32_t m, std::int64_t x, std::int64_t y) {
            if (m < from || m > to) return;
            loX = std::min(loX, x);
            hiX = std::max(hiX, x);
            loY = std::min(loY, y);
            hiY = std::max(hiY, y);
        }
    };
    Span columns{walk.width - columnEnd + 1, walk.width - walk.firstColumn};
    Span rows{walk.height - rowEnd + 1, walk.height - walk.firstRow};
    std::int64_t px = 0, py = 0, wX = 0, wY = 0, hX = 0, hY = 0;
    ForEachStep(walk, [&](std::int32_t j, std::int32_t dx, std::int32_t dy) {
        if (j == 0) return;
        px += dx;
        py += dy;
        columns.Take(j, px, py);
        rows.Take(j, px, py);
        if (j == walk.width) wX = px, wY = py;
        if (j == walk.height) hX = px, hY = py;
    });
    return {walk.x0 + (rows.loY - hY) + (wX - columns.hiX), walk.x0 + (rows.hiY - hY) + (wX - columns.loX),
            walk.y0 + (hX - rows.hiX) + (wY - columns.hiY), walk.y0 + (hX - rows.loX) + (wY - columns.loY)};
}

FxRefusal FxRotatePlanView(FxCall& c) {
    const FxRotation a{c.srcRect,   c.x,         c.y,         c.angle, c.scale, c.row.Has(kFxModeStepLimit),
                       c.src.pitch, c.src.width, c.src.height};
    const FxRefusal refused = FxRotatePlan(nullptr, a, *c.walk);
    return refused == FxRefusal::None ? FxRotationOverlap(c) : refused;
}

namespace {

HRESULT Prepare(FxContext& ctx, FxState* classic, const DDFxBltArgs& a, bool stepLimit,
                const DDSURFACEDESC& src, FxRotateWalk& walk) {
    const FxRotation r{a.srcRect, a.x,        a.y,         a.angle,     a.scale,
                       stepLimit, src.lPitch, src.dwWidth, src.dwHeight};
    const FxRefusal refused = FxRotatePlan(classic, r, walk);
    if (walk.sized) {
        ctx.blitWidth = walk.blitWidth;
        ctx.blitHeight = walk.blitHeight;
    }
    return FxClassicResult(refused);
}

} // namespace

HRESULT FxRotatePrepare(FxContext& ctx, const DDFxBltArgs& a, bool stepLimit, const DDSURFACEDESC& src,
                        FxRotateWalk& walk) {
    return Prepare(ctx, nullptr, a, stepLimit, src, walk);
}

HRESULT FxRotatePrepare(FxState& state, const DDFxBltArgs& a, bool stepLimit, const DDSURFACEDESC& src,
                        FxRotateWalk& walk) {
    return Prepare(state, &state, a, stepLimit, src, walk);
}

} // namespace fx
