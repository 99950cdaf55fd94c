// Lumora FX — the alpha sources and the conversions (fx/alpha.h): the checks, the clipping and the
// choice of a body on the current path. The pixels are drawn by the bodies of simd/alpha_bodies.h.
#include "fx/alpha.h"

#include <algorithm>
#include <cstdint>

#include "alpha_kernels.h"
#include "fx_format.h"

namespace fx {

namespace {

// Blends 32-bit ARGB pictures, 16-bit pictures with a separate 8-bit alpha plane and one-colour
// 8-bit masks onto 16-bit views, and converts pictures between 16-bit and wider formats. Each
// drawing call runs in a fixed order: the view checks, then Clip, then RowsOf to turn the clipped
// area into pointers and pitches, then one body picked from the table of FxActiveAlphaBodies. The
// checks come first because the table indexes and the pointer arithmetic rely on the formats and
// sizes they accept. A refusal returns before a body runs, so the destination keeps its pixels.
bool Is16(FxFormat f) {
    return FxFormatSupported(f);
}

// Bytes a pixel of a picture of `f`.
std::int64_t PixelBytes(FxFormat f) {
    switch (f) {
    case FxFormat::Argb8888:
        return 4;
    case FxFormat::Rgb888:
        return 3;
    case FxFormat::A8:
        return 1;
    // Formats without a case of their own count as 2 bytes, so callers have to settle the format
    // before they trust this size.
    default:
        return 2;
    }
}

// The view's own facts (its format already checked): null, size, pitch.
FxResult CheckView(const ConstView& v) {
    if (!v.pixels) return FxResult::NullView;
    if (v.width < 0 || v.height < 0) return FxResult::ViewSize;
    // PixelBytes returns 64 bits, so the product cannot overflow for a very wide view. Ten
    // Argb8888 pixels make a row of 40: a pitch of 36 is Pitch32, and 42 is long enough but gives
    // PitchAlign32.
    const std::int64_t row = PixelBytes(v.format) * v.width;
    if (v.format == FxFormat::Argb8888) {
        if (v.pitch < row) return FxResult::Pitch32;
        if (v.pitch % 4 != 0) return FxResult::PitchAlign32;
    } else if (v.pitch < row) {
        // The row is never negative here, so this also refuses a negative pitch, even for a view
        // of width 0.
        return FxResult::Pitch;
    }
    return FxResult::Ok;
}

// The part of CheckView that does not depend on the format. The callers run it on their views
// before comparing formats, so a null view is reported as NullView whatever its format field
// holds.
FxResult CheckPresent(const ConstView& v) {
    if (!v.pixels) return FxResult::NullView;
    if (v.width < 0 || v.height < 0) return FxResult::ViewSize;
    return FxResult::Ok;
}

// The rectangle inside the source (of width × height) and its destination clipped to `dst`:
// the rows of the body, without the pixel sizes' offsets yet. Ok with draw false: nothing to do.
struct Area {
    bool draw = false;
    std::int32_t srcX = 0, srcY = 0, dstX = 0, dstY = 0, width = 0, height = 0;
};

// Refuses a source rectangle that leaves the source, then cuts the destination area to the view
// and moves the source start by the same amount. A 64-wide rectangle at x = -10 on a 320-wide view
// gives left 0 and end 54, so srcX moves 10 to the right and 54 columns remain.
FxResult Clip(std::int32_t srcW, std::int32_t srcH, const FxRect& r, const View& dst, std::int32_t x,
              std::int32_t y, Area& a) {
    // The sums are made in 64 bits, since a position near the 32-bit limit plus a size would
    // overflow and could pass the bounds test.
    const std::int64_t right = static_cast<std::int64_t>(r.x) + r.width;
    const std::int64_t bottom = static_cast<std::int64_t>(r.y) + r.height;
    if (r.width < 0 || r.height < 0 || r.x < 0 || r.y < 0 || right > srcW || bottom > srcH)
        return FxResult::Rect;
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(x) + r.width, dst.width);
    const std::int64_t foot = std::min<std::int64_t>(static_cast<std::int64_t>(y) + r.height, dst.height);
    // Covers both an empty rectangle and one wholly outside the view. The caller must look at
    // a.draw as well as the result, because Ok alone does not mean there is something to draw.
    if (end <= left || foot <= top) return FxResult::Ok;
    a.draw = true;
    a.srcX = static_cast<std::int32_t>(r.x + (left - x));
    a.srcY = static_cast<std::int32_t>(r.y + (top - y));
    a.dstX = static_cast<std::int32_t>(left);
    a.dstY = static_cast<std::int32_t>(top);
    a.width = static_cast<std::int32_t>(end - left);
    a.height = static_cast<std::int32_t>(foot - top);
    return FxResult::Ok;
}

const std::uint8_t* At(const ConstView& v, std::int32_t x, std::int32_t y) {
    // The row offset is widened before the multiplication, so it is not cut to 32 bits in a large
    // picture.
    return static_cast<const std::uint8_t*>(v.pixels) + static_cast<std::ptrdiff_t>(y) * v.pitch +
           PixelBytes(v.format) * x;
}

FxAlphaRows RowsOf(const Area& a, const ConstView& src, const View& dst) {
    FxAlphaRows rows;
    rows.src = At(src, a.srcX, a.srcY);
    rows.srcPitch = src.pitch;
    // The const was only added by the ConstView made to reuse At; the pixels of a View are
    // writable, so it can be taken off again.
    rows.dst = const_cast<std::uint8_t*>(At(ConstView(dst), a.dstX, a.dstY));
    rows.dstPitch = dst.pitch;
    rows.width = a.width;
    rows.height = a.height;
    // The position within the whole destination view, not within the clipped area.
    rows.x = a.dstX;
    rows.y = a.dstY;
    return rows;
}

// The checks every blend shares: the 16-bit destination, the opacity.
FxResult CheckDestination(const View& dst) {
    if (const FxResult r = CheckPresent(dst); r != FxResult::Ok) return r;
    if (!Is16(dst.format)) return FxResult::Format;
    return CheckView(dst);
}

// The callers store the opacity in 16 bits and compare it with 255 to choose a body, so the range
// has to be settled before either.
bool OpacityInRange(std::int32_t opacity) {
    return opacity >= 0 && opacity <= 255;
}

} // namespace

// The first failure in this order decides the result: missing views, formats, the source pitch,
// the destination pitch, the opacity. Formats precede pitches because the smallest valid pitch
// depends on the bytes per pixel.
FxResult FxCheckArgbCall(const ConstView& src, const View& dst, std::int32_t opacity) {
    if (const FxResult r = CheckPresent(src); r != FxResult::Ok) return r;
    if (const FxResult r = CheckPresent(dst); r != FxResult::Ok) return r;
    if (src.format != FxFormat::Argb8888 || !Is16(dst.format)) return FxResult::Format;
    if (const FxResult r = CheckView(src); r != FxResult::Ok) return r;
    if (const FxResult r = CheckDestination(dst); r != FxResult::Ok) return r;
    if (!OpacityInRange(opacity)) return FxResult::Opacity;
    return FxResult::Ok;
}

// The colour view and the destination may be in different 16-bit formats. The alpha format is
// tested after both of their pitches, so a bad colour pitch is reported ahead of a wrong alpha
// format.
FxResult FxCheckAlphaPlaneCall(const ConstView& color, const ConstView& alpha, const View& dst,
                               std::int32_t opacity) {
    for (const ConstView& v : {color, alpha, ConstView(dst)})
        if (const FxResult r = CheckPresent(v); r != FxResult::Ok) return r;
    if (!Is16(color.format) || !Is16(dst.format)) return FxResult::Format;
    if (const FxResult r = CheckView(color); r != FxResult::Ok) return r;
    if (const FxResult r = CheckDestination(dst); r != FxResult::Ok) return r;
    if (alpha.format != FxFormat::A8) return FxResult::MaskKind;
    if (const FxResult r = CheckView(alpha); r != FxResult::Ok) return r;
    // Clip only tests the rectangle against the colour view, and the same source position is then
    // used in the alpha plane. A plane at least as large keeps those reads inside it; a larger one
    // is aligned at the top left.
    if (alpha.width < color.width || alpha.height < color.height) return FxResult::AlphaPlane;
    if (!OpacityInRange(opacity)) return FxResult::Opacity;
    return FxResult::Ok;
}

FxResult FxCheckMaskCall(const ConstView& mask, const View& dst, std::int32_t opacity) {
    if (const FxResult r = CheckPresent(mask); r != FxResult::Ok) return r;
    if (const FxResult r = CheckPresent(dst); r != FxResult::Ok) return r;
    if (!Is16(dst.format)) return FxResult::Format;
    if (const FxResult r = CheckDestination(dst); r != FxResult::Ok) return r;
    if (mask.format != FxFormat::A8) return FxResult::MaskKind;
    if (const FxResult r = CheckView(mask); r != FxResult::Ok) return r;
    if (!OpacityInRange(opacity)) return FxResult::Opacity;
    return FxResult::Ok;
}

// Reads the colour as 0xRRGGBB and drops the bits above: 0x00FF8040 gives red 255, green 128 and
// blue 64.
FxAlphaTerms FxMaskTerms(std::uint32_t color, std::int32_t opacity) {
    FxAlphaTerms t;
    t.opacity = static_cast<std::uint16_t>(opacity);
    t.red = static_cast<std::uint8_t>(color >> 16);
    t.green = static_cast<std::uint8_t>(color >> 8);
    t.blue = static_cast<std::uint8_t>(color);
    return t;
}

FxResult FxBlendArgb(const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
                     std::int32_t y, std::int32_t opacity) {
    if (const FxResult r = FxCheckArgbCall(src, dst, opacity); r != FxResult::Ok) return r;
    Area a;
    if (const FxResult r = Clip(src.width, src.height, srcRect, dst, x, y, a); r != FxResult::Ok || !a.draw)
        return r;
    FxAlphaTerms t;
    t.opacity = static_cast<std::uint16_t>(opacity);
    // The comparison serves as an index: entry 1 is the body for full opacity, entry 0 the one for
    // 0 to 254.
    FxActiveAlphaBodies().argb[FxFormatIndex(dst.format)][opacity == 255](RowsOf(a, src, dst), t);
    return FxResult::Ok;
}

FxResult FxBlendAlphaPlane(const ConstView& color, const ConstView& alpha, const FxRect& srcRect,
                           const View& dst, std::int32_t x, std::int32_t y, std::int32_t opacity) {
    if (const FxResult r = FxCheckAlphaPlaneCall(color, alpha, dst, opacity); r != FxResult::Ok) return r;
    Area a;
    if (const FxResult r = Clip(color.width, color.height, srcRect, dst, x, y, a);
        r != FxResult::Ok || !a.draw)
        return r;
    FxAlphaRows rows = RowsOf(a, color, dst);
    // RowsOf has filled in the colour side only. The alpha pointer starts at the same pixel but
    // uses its own pitch and one byte per pixel.
    rows.alpha = At(alpha, a.srcX, a.srcY);
    rows.alphaPitch = alpha.pitch;
    FxAlphaTerms t;
    t.opacity = static_cast<std::uint16_t>(opacity);
    // The colour format is the first index and the destination format the second; swapping them
    // would pick a body for the wrong pair.
    FxActiveAlphaBodies().plane[FxFormatIndex(color.format)][FxFormatIndex(dst.format)][opacity == 255](rows,
                                                                                                        t);
    return FxResult::Ok;
}

FxResult FxBlendMask(const ConstView& mask, const FxRect& srcRect, std::uint32_t color, const View& dst,
                     std::int32_t x, std::int32_t y, std::int32_t opacity) {
    if (const FxResult r = FxCheckMaskCall(mask, dst, opacity); r != FxResult::Ok) return r;
    Area a;
    if (const FxResult r = Clip(mask.width, mask.height, srcRect, dst, x, y, a); r != FxResult::Ok || !a.draw)
        return r;
    const FxAlphaTerms t = FxMaskTerms(color, opacity);
    FxActiveAlphaBodies().mask[FxFormatIndex(dst.format)][opacity == 255](RowsOf(a, mask, dst), t);
    return FxResult::Ok;
}

FxResult FxConvert(const ConstView& src, const FxRect& srcRect, const View& dst, std::int32_t x,
                   std::int32_t y, FxConversion how) {
    if (const FxResult r = CheckPresent(src); r != FxResult::Ok) return r;
    if (const FxResult r = CheckPresent(dst); r != FxResult::Ok) return r;
    // Exactly one side has to be 16-bit, so 16-bit to 16-bit and wide to wide are both refused
    // with Format.
    const bool narrow =
        (src.format == FxFormat::Argb8888 || src.format == FxFormat::Rgb888) && Is16(dst.format);
    const bool widen = Is16(src.format) && dst.format == FxFormat::Argb8888;
    if (!narrow && !widen) return FxResult::Format;
    if (const FxResult r = CheckView(src); r != FxResult::Ok) return r;
    // CheckView rather than CheckDestination, because a widening call writes to an Argb8888 view.
    if (const FxResult r = CheckView(dst); r != FxResult::Ok) return r;
    const auto h = static_cast<std::size_t>(how);
    // A negative value becomes a huge size_t, so one comparison covers both ends of the table.
    // Widening does not use the conversion kind and accepts any value.
    if (narrow && h >= kFxConversions) return FxResult::Mode;
    Area a;
    if (const FxResult r = Clip(src.width, src.height, srcRect, dst, x, y, a); r != FxResult::Ok || !a.draw)
        return r;
    const FxAlphaBodyTable& bodies = FxActiveAlphaBodies();
    const FxAlphaTerms t;
    if (widen) {
        // The table is indexed by the 16-bit side, which is the source here and the destination
        // when narrowing.
        bodies.widen[FxFormatIndex(src.format)](RowsOf(a, src, dst), t);
    } else {
        const FxWideSource kind =
            src.format == FxFormat::Argb8888 ? FxWideSource::Argb8888 : FxWideSource::Rgb888;
        bodies.narrow[static_cast<std::size_t>(kind)][h][FxFormatIndex(dst.format)](RowsOf(a, src, dst), t);
    }
    return FxResult::Ok;
}

} // namespace fx
