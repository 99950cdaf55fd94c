// Lumora FX — the copy modes: 0, 4 and 10 through the destination's BltFast, 5 and 12 in software.
#include <cstring>

#include "fx_internal.h"
#include "fx_simd.h"

namespace fx {

namespace {

// Modes 0 and 4: the driver copies the rectangle; nothing is locked.
HRESULT BltFastPlain(FxCall& c) {
    return c.args.dstSurface->BltFast(c.args.x, c.args.y, c.args.srcSurface, &c.args.srcRect, DDBLTFAST_WAIT);
}

// Mode 10: the same, leaving out the source pixels equal to the source surface's own colour key.
HRESULT BltFastKeyed(FxCall& c) {
    return c.args.dstSurface->BltFast(c.args.x, c.args.y, c.args.srcSurface, &c.args.srcRect,
                                      DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
}

// Mode 5: an unchanged copy. Each row is one block move: every pixel is written exactly once and
// nothing beyond the row is touched, whatever the width and the alignment.
void CopyRows(FxCall& c) {
    const std::size_t bytes = 2 * static_cast<std::size_t>(c.width);
    FxForEachRow(c, [bytes](const std::uint16_t* s, std::uint16_t* d, std::int32_t) {
        std::memmove(d, s, bytes);
    });
}

// Mode 12: copies the source pixels that differ from colorKey (all 16 bits compared); the
// destination is never read.
// The SSE2 / AVX2 bodies read the destination vector and store it back unchanged under the key;
// the AVX-512 body stores only the non-key pixels and reads no destination.
void CopyKeyedRows(FxCall& c) {
    const std::uint16_t key = fxState.colorKey;
    const auto row = [key](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::uint16_t p = s[i];
            if (p != key) d[i] = p;
        }
    };
    const FxRowTerms t{.key = key};
    const FxRowBody body = FxActiveBodies().copy->keyed;
    FxForEachRow(c, [&](const std::uint16_t* s, std::uint16_t* d, std::int32_t w) { FxRunRow(body, t, s, d, w, row); });
}

} // namespace

const FxHandler kFxCopyBltFast{.driver = BltFastPlain};
const FxHandler kFxCopyBltFastKeyed{.driver = BltFastKeyed};
const FxHandler kFxCopyPairs{.draw = CopyRows};
const FxHandler kFxCopyKeyed{.draw = CopyKeyedRows};

} // namespace fx
