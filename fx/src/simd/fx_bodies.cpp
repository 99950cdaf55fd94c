// Lumora FX — one pixel-loop path's table of bodies: every kernel of FX_KERNELS run by its driver,
// in every format and byte order (the kernels this build draws: fx_mode_rows.h; the others' slots
// stay null and their bodies out of the link). This unit is compiled once per path (see simd/fx_vec.h); the
// table it exports is the path's whole contribution to the library.
#include "fx_mode_rows.h"
#include "fx_vec.h"
#include "ops/blend_masks.h"
#include "ops/blend_mul.h"
#include "ops/copy.h"
#include "ops/darken.h"
#include "ops/replace.h"
#include "ops/shadow.h"

namespace fx::FX_PATH_NS {

namespace {

constexpr std::size_t Slot(FxKernel k) {
    return static_cast<std::size_t>(k);
}

// The same op in every column: one body per byte order, one in all for an op that passes pixels
// through unchanged.
template <template <class, bool> class Driver, class Op, class... F>
constexpr void PutColumns(FxBodyTable& t, std::size_t slot, FxFormatList<F...>) {
    std::size_t i = 0;
    ((t.body[slot][i++] = &Driver < Op, F::swapped && !PassesPixels<Op>() > ::Run), ...);
}
template <template <class, bool> class Driver, class Op>
constexpr void Put(FxBodyTable& t, std::size_t slot) {
    PutColumns<Driver, Op>(t, slot, FxBodyFormats{});
}
// Op<F> in each column: the op of the column's native traits, the driver of its byte order.
template <template <class, bool> class Driver, template <class> class Op, class... F>
constexpr void PutFormats(FxBodyTable& t, std::size_t slot, FxFormatList<F...>) {
    std::size_t i = 0;
    ((t.body[slot][i++] = &Driver<Op<typename F::Native>, F::swapped>::Run), ...);
}
// Op<Set> for the 16 sets of level terms, the same in every format. The byte-swapped columns take
// the body of all four terms for every set: a term whose mask is 0 adds nothing, so the pixels are
// the same, from one body instead of sixteen (the swapped format pays a few operations a vector).
constexpr unsigned kAllTerms = 15;
template <template <class, bool> class Driver, template <unsigned> class Op, unsigned Set, class... F>
constexpr void PutSet(FxBodyTable& t, std::size_t slot, FxFormatList<F...>) {
    std::size_t i = 0;
    ((t.body[slot][i++] = F::swapped ? &Driver<Op<kAllTerms>, true>::Run : &Driver<Op<Set>, false>::Run),
     ...);
}
template <template <class, bool> class Driver, template <unsigned> class Op, std::size_t... Set>
constexpr void PutSets(FxBodyTable& t, std::size_t slot, std::index_sequence<Set...>) {
    (PutSet<Driver, Op, static_cast<unsigned>(Set)>(t, slot + Set, FxBodyFormats{}), ...);
}

// The rotation kernels' bodies fed by lane loads, in each column as their row bodies.
template <class... F> constexpr void PutLaneBodies(FxBodyTable& t, FxFormatList<F...>) {
    constexpr auto copy = static_cast<std::size_t>(FxRotationKernel::CopyKeyed);
    constexpr auto blend = static_cast<std::size_t>(FxRotationKernel::TwoWeights);
    std::size_t i = 0;
    ((t.laneBody[copy][i] = rows::KernelBuilt(FxKernel::CopyKeyed) ? LaneBodyOf < CopyOp,
      F::swapped && !PassesPixels<CopyOp>() > ()                   : nullptr,
      t.laneBody[blend][i] = rows::KernelBuilt(FxKernel::TwoWeights)
                                 ? LaneBodyOf<TwoWeightsOp<typename F::Native>, F::swapped>()
                                 : nullptr,
      ++i),
     ...);
}

#if FX_VEC_BYTES == 0
#define FX_DRIVER(vector, scalar) scalar
#else
#define FX_DRIVER(vector, scalar) vector
#endif

constexpr FxBodyTable Build() {
    FxBodyTable t{};
#define FX_PUT(k, vector, scalar, ...)                                                                       \
    if (rows::KernelBuilt(FxKernel::k)) Put<FX_DRIVER(vector, scalar), __VA_ARGS__>(t, Slot(FxKernel::k));
#define FX_PUT_FORMATS(k, vector, scalar, ...)                                                               \
    if (rows::KernelBuilt(FxKernel::k))                                                                      \
        PutFormats<FX_DRIVER(vector, scalar), __VA_ARGS__>(t, Slot(FxKernel::k), FxBodyFormats{});
#define FX_PUT_SETS(k, vector, scalar, ...)                                                                  \
    if (rows::KernelBuilt(FxKernel::k))                                                                      \
        PutSets<FX_DRIVER(vector, scalar), __VA_ARGS__>(t, Slot(FxKernel::k), std::make_index_sequence<16>{});
    FX_KERNELS(FX_PUT, FX_PUT_FORMATS, FX_PUT_SETS)
    t.gather = GatherRun();
    t.lanes = LaneRun();
    PutLaneBodies(t, FxBodyFormats{});
#undef FX_PUT
#undef FX_PUT_FORMATS
#undef FX_PUT_SETS
    return t;
}

} // namespace

constinit const FxBodyTable kBodies = Build();

} // namespace fx::FX_PATH_NS

// The alpha sources and conversions: a table of their own (kAlphaBodies).
#include "alpha_bodies.h"

// The transform call's walks: a table of their own (kTransformWalks).
#include "transform_walks.h"
