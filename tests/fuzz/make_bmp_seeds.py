#!/usr/bin/env python3
"""Writes the seed corpus of the picture-loader fuzzer and the pixels its good seeds must load as.

The seeds: small valid BMP files (1, 2, 4, 8, 16, 24 and 32 bits per pixel, rows bottom-up and
top-down, bit fields at 16 and 32 bits in any masks of contiguous bits that do not overlap, alpha bit fields in
BITMAPV4 / V5 headers, run-length coded at 4 and 8 bits also with skipped pixels, the 12-byte
header), known-bad ones, which are no picture (truncated header or pixels, width or height 0,
enormous or negative sizes, unknown compression, bogus bit counts, bit fields of masks that are
empty, broken, overlapping or outside the pixel, an offset past the end, run-length codes top-down, never ending or running far
past the picture), and odd ones the decoder reads leniently into a picture of the header's size
or refuses (planes 0, palette counts past 256, run-length codes running past the picture,
an offset inside the headers, header sizes too small or too large).

Every valid seed is written from a picture decided first (colour(x, y), palette entries, or the
pixels a list of run-length operations draws) and encoded after; the picture goes to the pixel
list, one line a seed:
    name width height red-bits green-bits blue-bits RRGGBB ... (top row first)
where the bits say how many top bits of each channel the file holds (5 for a 5-5-5 pixel, 8 for
palette and 24-bit colours): a decoded pixel is right when those top bits match.

Usage: make_bmp_seeds.py [folder [pixel-list]]
  (default: corpus/bmp next to this script, ../demo_bitmap/bmp_seed_pixels.txt)
The output is deterministic; the files are committed. The same folder also holds what fuzzing
added (files named by their hash, merged with -merge=1) and inputs of fixed crashes and slow
inputs (bad_regress_*); this script only writes its own names and leaves those alone."""
import os
import struct
import sys

W, H = 5, 3  # odd width: every depth needs row padding

BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_JPEG, BI_PNG, BI_ALPHABITFIELDS = 0, 1, 2, 3, 4, 5, 6
LCS_SRGB = 0x73524742  # "sRGB", the colour space of the V4 / V5 headers written here


def colour(x, y):
    return ((x * 50) & 0xFF, (y * 90) & 0xFF, ((x + y) * 37) & 0xFF)  # r, g, b


def alpha(x, y):
    return (x * 60 + y * 100 + 15) & 0xFF  # varied, never the same in a whole picture


def palette(bits):
    n = 1 << bits
    return [((i * 255) // (n - 1), (i * 97) & 0xFF, 255 - (i * 255) // (n - 1)) for i in range(n)]


def index(x, y, n):
    return (x // (y + 1) + y) % n  # rows all differ at every depth, so a row order shows


def mask_shift_width(mask):
    """Lowest set bit and number of bits of a contiguous mask (0, 0 for none)."""
    if mask == 0:
        return 0, 0
    shift = (mask & -mask).bit_length() - 1
    return shift, bin(mask).count("1")


def pack(channels, masks):
    """One pixel value: each 8-bit channel (r, g, b, a) cut to the top bits its mask holds."""
    value = 0
    for c, m in zip(channels, masks):
        shift, width = mask_shift_width(m)
        if width:
            value |= (c >> (8 - width)) << shift if width <= 8 else (c << (width - 8)) << shift
    return value


def precision(masks):
    return tuple(min(8, mask_shift_width(m)[1]) for m in masks[:3])


DEFAULT_MASKS = {16: (0x7C00, 0x03E0, 0x001F, 0), 32: (0xFF0000, 0xFF00, 0xFF, 0)}


def pixel_rows(bits, width, height, masks=None, with_alpha=False):
    """The picture's pixel rows, top row first, each padded to 4 bytes: palette indices
    index(x, y) at 1 to 8 bits, colour(x, y) packed by the masks at 16 and 32 bits, B, G, R
    bytes at 24."""
    n = 1 << bits if bits <= 8 else 0
    rows = []
    for y in range(height):
        if bits <= 8:
            idx = [index(x, y, n) for x in range(width)]
            raw = bytearray()
            per = 8 // bits
            for i in range(0, width, per):
                b = 0
                for k in range(per):
                    v = idx[i + k] if i + k < width else 0
                    b |= v << (8 - bits * (k + 1))
                raw.append(b)
            raw = bytes(raw)
        elif bits == 24:
            raw = b"".join(bytes((b, g, r)) for r, g, b in (colour(x, y) for x in range(width)))
        else:
            m = masks or DEFAULT_MASKS[bits]
            raw = b"".join(struct.pack("<H" if bits == 16 else "<I",
                                       pack(colour(x, y) + (alpha(x, y) if with_alpha else 0,), m))
                           for x in range(width))
        rows.append(raw + b"\0" * (-len(raw) % 4))
    return rows


def picture_of(bits, width, height, masks=None):
    """What pixel_rows holds, as (width, height, channel bits, rgb list top row first)."""
    if bits <= 8:
        pal = palette(bits)
        return (width, height, (8, 8, 8),
                [pal[index(x, y, len(pal))] for y in range(height) for x in range(width)])
    prec = (8, 8, 8) if bits == 24 else precision(masks or DEFAULT_MASKS[bits])
    return width, height, prec, [colour(x, y) for y in range(height) for x in range(width)]


def bmp(bits=24, width=W, height=H, top_down=False, compression=BI_RGB, pixels=None, pal=None,
        masks=None, header_masks=None, clr_used=None, header_size=40, offset=None, planes=1):
    """A BMP file. masks: DWORDs right after a 40-byte header (BI_BITFIELDS there);
    header_masks: red, green, blue, alpha inside a longer header (52 bytes and more)."""
    if pal is None and bits in (1, 2, 4, 8):
        pal = palette(bits)
    pal = pal or []
    if pixels is None:
        rows = pixel_rows(bits, abs(width), abs(height))
        pixels = b"".join(rows if top_down else reversed(rows))
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width & 0xFFFF, height & 0xFFFF, planes, bits)
        table = b"".join(bytes((b, g, r)) for r, g, b in pal)
    else:
        h = -height if top_down else height
        info = struct.pack("<IiiHHIIiiII", header_size, width, h, planes, bits, compression, len(pixels),
                           2835, 2835, len(pal) if clr_used is None else clr_used, 0)
        if header_masks is not None:
            info += struct.pack("<IIII", *header_masks)[:header_size - 40]
        if header_size >= 108 and header_masks is not None:
            info += struct.pack("<I", LCS_SRGB)
        info += b"\0" * (header_size - len(info))
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    off = 14 + len(info) + len(extra) + len(table) if offset is None else offset
    body = info + extra + table + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, off) + body


# Run-length coding. A picture is a list of operations, bottom row first:
#   ("run", n, value)  n pixels: an 8-bit index, or at 4 bits the two indices of a byte in turn
#   ("lit", [i, ...])  the indices as they are (at least 3)
#   ("eol",)           to the start of the next row up
#   ("delta", dx, dy)  dx pixels right and dy rows up, skipping what lies between
#   ("eob",)           the end of the picture
# Pixels no operation draws keep palette entry 0.

def rle_encode(ops, four_bits):
    out = bytearray()
    for op in ops:
        if op[0] == "run":
            out += bytes((op[1], op[2]))
        elif op[0] == "lit":
            v = op[1]
            if four_bits:
                data = bytes((v[i] << 4 | (v[i + 1] if i + 1 < len(v) else 0)) for i in range(0, len(v), 2))
            else:
                data = bytes(v)
            out += bytes((0, len(v))) + data + b"\0" * (len(data) % 2)  # literals end on a 16-bit word
        elif op[0] == "eol":
            out += bytes((0, 0))
        elif op[0] == "delta":
            out += bytes((0, 2, op[1], op[2]))
        else:
            out += bytes((0, 1))
    return bytes(out)


def rle_picture(ops, width, height, four_bits, pal):
    """The picture the operations draw, as picture_of gives it."""
    grid = [[0] * width for _ in range(height)]
    x, y = 0, height - 1

    def put(v):
        nonlocal x
        if 0 <= x < width and 0 <= y < height:
            grid[y][x] = v
        x += 1

    for op in ops:
        if op[0] == "run":
            for k in range(op[1]):
                put(op[2] if not four_bits else (op[2] >> 4 if k % 2 == 0 else op[2] & 15))
        elif op[0] == "lit":
            for v in op[1]:
                put(v)
        elif op[0] == "eol":
            x, y = 0, y - 1
        elif op[0] == "delta":
            x, y = x + op[1], y - op[2]
        else:
            break
    return width, height, (8, 8, 8), [pal[grid[j][i]] for j in range(height) for i in range(width)]


def rle_seed(ops, width, height, four_bits):
    bits = 4 if four_bits else 8
    pal = palette(bits)
    data = bmp(bits, width=width, height=height, compression=BI_RLE4 if four_bits else BI_RLE8,
               pixels=rle_encode(ops, four_bits))
    return data, rle_picture(ops, width, height, four_bits, pal)


# Every row drawn: a run, literal pixels, the end of the line.
RLE8_FULL = [("run", 2, 1), ("lit", [2, 3, 4]), ("eol",)] * H + [("eob",)]
RLE4_FULL = [("run", 3, 0x12), ("lit", [3, 4, 5]), ("eol",)] * H + [("eob",)]
# 7 x 5 with skipped pixels: rows ended early, a row started further in, a whole row and the
# start of the next jumped over, and the picture ended inside its top row.
RLE8_SKIPS = [("run", 3, 5), ("lit", [6, 7, 8]), ("eol",),
              ("delta", 2, 0), ("run", 2, 9), ("eol",),
              ("delta", 3, 1), ("run", 4, 10), ("eol",),
              ("lit", [1, 2, 3, 4, 5]), ("eob",)]
RLE4_SKIPS = [("run", 4, 0x5A), ("lit", [6, 7, 8]), ("eol",),
              ("delta", 2, 0), ("run", 3, 0x99), ("eol",),
              ("delta", 3, 1), ("lit", [1, 2, 3, 4]), ("eol",),
              ("run", 5, 0xC3), ("eob",)]

ALPHA_32 = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)


def direct_seed(bits, compression=BI_BITFIELDS, masks=None, header_masks=None, header_size=40,
                with_alpha=False, top_down=False):
    """A 16- or 32-bit picture of colour(x, y) in the given masks, with its picture."""
    m = header_masks or masks
    rows = pixel_rows(bits, W, H, m, with_alpha)
    data = bmp(bits, compression=compression, masks=masks, header_masks=header_masks,
               header_size=header_size, top_down=top_down,
               pixels=b"".join(rows if top_down else reversed(rows)))
    return data, picture_of(bits, W, H, m)


def valid_seeds():
    """name -> (file bytes, picture)."""
    s = {}
    for bits in (1, 2, 4, 8, 16, 24, 32):
        for top_down in (False, True):
            s[f"valid_{bits:02d}bpp_{'top_down' if top_down else 'bottom_up'}.bmp"] = (
                bmp(bits, top_down=top_down), picture_of(bits, W, H))
    # Bit fields after a 40-byte header, in every layout the decoder reads there.
    for name, bits, masks in (("565", 16, (0xF800, 0x07E0, 0x001F)),
                              ("555", 16, (0x7C00, 0x03E0, 0x001F)),
                              ("bgr565", 16, (0x001F, 0x07E0, 0xF800)),
                              ("bgr555", 16, (0x001F, 0x03E0, 0x7C00)),
                              ("rgb888", 32, (0xFF0000, 0xFF00, 0xFF)),
                              ("bgr888", 32, (0xFF, 0xFF00, 0xFF0000)),
                              ("rgbx8888", 32, (0xFF000000, 0xFF0000, 0xFF00)),
                              ("bgrx8888", 32, (0xFF00, 0xFF0000, 0xFF000000))):
        s[f"valid_{bits:02d}bpp_bitfields_{name}.bmp"] = direct_seed(bits, masks=masks)
    s["valid_16bpp_bitfields_565_top_down.bmp"] = direct_seed(16, masks=(0xF800, 0x07E0, 0x001F), top_down=True)
    # Any other masks of contiguous bits that do not overlap: channels of up to 8 bits scaled to
    # 8 bits, wider ones cut to their top 8; an alpha mask after a 40-byte header is no mask and
    # its bits are ignored.
    for name, bits, masks in (("444", 16, (0x0F00, 0x00F0, 0x000F)),
                              ("655", 16, (0xFC00, 0x03E0, 0x001F)),
                              ("332", 16, (0xE0, 0x1C, 0x03)),
                              ("4444_alpha_after_short_header", 16, (0x0F00, 0x00F0, 0x000F, 0xF000)),
                              ("101010", 32, (0x3FF00000, 0xFFC00, 0x3FF)),
                              ("rgb32bf", 32, (0xFF000000, 0x00000FF0, 0x00FF0000)),
                              ("1_bit_channels", 32, (0x4, 0x2, 0x1))):
        s[f"valid_{bits:02d}bpp_bitfields_{name}.bmp"] = direct_seed(bits, masks=masks)
    # Masks inside V3 / V4 / V5 headers: every layout with an alpha mask, varied alpha in the
    # pixels; one without.
    for name, bits, header_size, masks in (
            ("v5_alpha_argb1555", 16, 124, (0x7C00, 0x03E0, 0x001F, 0x8000)),
            ("v5_alpha_abgr1555", 16, 124, (0x001F, 0x03E0, 0x7C00, 0x8000)),
            ("v5_alpha_rgba5551", 16, 124, (0xF800, 0x07C0, 0x003E, 0x0001)),
            ("v5_alpha_bgra5551", 16, 124, (0x003E, 0x07C0, 0xF800, 0x0001)),
            ("v4_alpha_argb4444", 16, 108, (0x0F00, 0x00F0, 0x000F, 0xF000)),
            ("v5_alpha_abgr4444", 16, 124, (0x000F, 0x00F0, 0x0F00, 0xF000)),
            ("v5_alpha_rgba4444", 16, 124, (0xF000, 0x0F00, 0x00F0, 0x000F)),
            ("v5_alpha_bgra4444", 16, 124, (0x00F0, 0x0F00, 0xF000, 0x000F)),
            ("v5_no_alpha_rgb565", 16, 124, (0xF800, 0x07E0, 0x001F, 0)),
            ("v4_alpha_argb8888", 32, 108, ALPHA_32),
            ("v3_alpha_argb8888", 32, 56, ALPHA_32),
            ("v5_alpha_abgr8888", 32, 124, (0xFF, 0xFF00, 0xFF0000, 0xFF000000)),
            ("v5_alpha_rgba8888", 32, 124, (0xFF000000, 0xFF0000, 0xFF00, 0xFF)),
            ("v5_alpha_bgra8888", 32, 124, (0xFF00, 0xFF0000, 0xFF000000, 0xFF)),
            ("v5_alpha_argb2101010", 32, 124, (0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000))):
        s[f"valid_{bits:02d}bpp_bitfields_{name}.bmp"] = direct_seed(
            bits, header_masks=masks, header_size=header_size, with_alpha=masks[3] != 0)
    # 32 bits without bit fields but with alpha in the fourth byte: the colours stay.
    rows = pixel_rows(32, W, H, ALPHA_32, with_alpha=True)
    s["valid_32bpp_alpha_bytes.bmp"] = (bmp(32, pixels=b"".join(reversed(rows))), picture_of(32, W, H))
    s["valid_08bpp_rle.bmp"] = rle_seed(RLE8_FULL, W, H, False)
    s["valid_04bpp_rle.bmp"] = rle_seed(RLE4_FULL, W, H, True)
    s["valid_08bpp_rle_skips.bmp"] = rle_seed(RLE8_SKIPS, 7, 5, False)
    s["valid_04bpp_rle_skips.bmp"] = rle_seed(RLE4_SKIPS, 7, 5, True)
    s["valid_24bpp_core_header.bmp"] = (bmp(24, header_size=12), picture_of(24, W, H))
    s["valid_08bpp_core_header.bmp"] = (bmp(8, header_size=12), picture_of(8, W, H))
    s["valid_24bpp_v5_header.bmp"] = (bmp(24, header_size=124), picture_of(24, W, H))
    short = palette(8)[:7]
    s["valid_08bpp_short_palette.bmp"] = (
        bmp(8, pal=short, clr_used=7, pixels=b"".join(reversed(
            [bytes(index(x, y, 7) for x in range(W)) + b"\0" * (-W % 4) for y in range(H)]))),
        (W, H, (8, 8, 8), [short[index(x, y, 7)] for y in range(H) for x in range(W)]))
    s["valid_24bpp_1x1.bmp"] = (bmp(24, width=1, height=1), picture_of(24, 1, 1))
    return s


def other_seeds():
    s = {}
    good = bmp(24)
    s["bad_empty.bmp"] = b""
    s["bad_magic_only.bmp"] = b"BM"
    s["bad_truncated_file_header.bmp"] = good[:10]
    s["bad_truncated_info_header.bmp"] = good[:30]
    s["bad_truncated_pixels.bmp"] = good[:len(good) - 20]
    s["bad_truncated_palette.bmp"] = bmp(8)[:14 + 40 + 100]
    s["bad_width_zero.bmp"] = bmp(24, width=0, pixels=b"\0" * 16)
    s["bad_height_zero.bmp"] = bmp(24, height=0, pixels=b"")
    s["bad_width_negative.bmp"] = bmp(24, width=-5, pixels=b"\0" * 48)
    s["bad_height_most_negative.bmp"] = bmp(24, height=-(1 << 31) + 0, pixels=b"\0" * 48)[:]
    s["bad_enormous_32bpp.bmp"] = bmp(32, width=30000, height=30000, pixels=b"\0" * 64)
    s["bad_enormous_width.bmp"] = bmp(24, width=0x7FFFFFFF, height=1, pixels=b"\0" * 64)
    s["bad_enormous_height.bmp"] = bmp(8, width=1, height=0x7FFFFFFF, pixels=b"\0" * 64)
    s["bad_wider_than_side_limit.bmp"] = bmp(1, width=40000, height=1, pixels=b"\0" * 5000)
    # Short run-length coded files claiming pictures of more than 2^24 pixels, all skipped.
    s["bad_enormous_rle8.bmp"] = bmp(8, width=8192, height=8192, compression=BI_RLE8,
                                     pixels=rle_encode([("eob",)], False))
    s["bad_enormous_rle4.bmp"] = bmp(4, width=32768, height=1024, compression=BI_RLE4,
                                     pixels=rle_encode([("eob",)], True))
    s["bad_unknown_compression.bmp"] = bmp(24, compression=7)
    s["bad_compression_huge.bmp"] = bmp(24, compression=0x7FFFFFFF)
    s["bad_rle_on_24bpp.bmp"] = bmp(24, compression=BI_RLE8)
    s["bad_rle8_on_4bpp.bmp"] = bmp(4, compression=BI_RLE8, pixels=rle_encode(RLE8_FULL, False))
    s["bad_rle4_on_8bpp.bmp"] = bmp(8, compression=BI_RLE4, pixels=rle_encode(RLE4_FULL, True))
    rows = rle_encode(RLE8_FULL, False)
    s["bad_rle8_top_down.bmp"] = bmp(8, top_down=True, compression=BI_RLE8, pixels=rows)
    s["bad_rle8_without_end.bmp"] = bmp(8, compression=BI_RLE8, pixels=rle_encode(RLE8_FULL[:-1], False))
    s["bad_rle8_runs_far_past_the_picture.bmp"] = bmp(8, compression=BI_RLE8,
                                                      pixels=bytes((255, 1)) * 200 + bytes((0, 1)))
    s["bad_jpeg_compression.bmp"] = bmp(24, compression=BI_JPEG)
    s["bad_png_compression.bmp"] = bmp(24, compression=BI_PNG)
    s["bad_alphabitfields.bmp"] = direct_seed(32, compression=BI_ALPHABITFIELDS, masks=ALPHA_32)[0]
    s["bad_bitfields_on_24bpp.bmp"] = bmp(24, compression=BI_BITFIELDS, masks=(0xFF0000, 0xFF00, 0xFF))
    s["bad_bitfields_on_8bpp.bmp"] = bmp(8, compression=BI_BITFIELDS, masks=(0xE0, 0x1C, 0x03))
    s["bad_bitfields_not_contiguous.bmp"] = direct_seed(16, masks=(0xF801, 0x07C0, 0x001E))[0]
    s["bad_bitfields_overlapping_pair.bmp"] = direct_seed(16, masks=(0xF800, 0x0FE0, 0x001F))[0]
    s["bad_bitfields_past_16_bits.bmp"] = bmp(16, compression=BI_BITFIELDS, masks=(0x3E0000, 0x07E0, 0x001F))
    s["bad_bitfields_os2_header.bmp"] = direct_seed(16, header_masks=(0x7C00, 0x03E0, 0x001F, 0), header_size=64)[0]
    s["bad_bitfields_zero_masks.bmp"] = bmp(16, compression=BI_BITFIELDS, masks=(0, 0, 0), pixels=b"\0" * 64)
    s["bad_bitfields_overlapping.bmp"] = bmp(32, compression=BI_BITFIELDS, masks=(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF))
    s["bad_bitfields_truncated_masks.bmp"] = bmp(16, compression=BI_BITFIELDS, pixels=b"")[:14 + 40 + 6]
    s["odd_rle8_overrun.bmp"] = bmp(8, compression=BI_RLE8, pixels=bytes((255, 1)) * 8 + bytes((0, 1)))
    s["odd_rle8_delta_out.bmp"] = bmp(8, compression=BI_RLE8, pixels=bytes((0, 2, 200, 200, 2, 1, 0, 1)))
    s["odd_rle4_literal_overrun.bmp"] = bmp(4, compression=BI_RLE4, pixels=bytes((0, 255)) + b"\x11" * 8)
    for bits in (0, 3, 7, 12, 15, 48, 64, 0xFFFF):
        s[f"bad_bit_count_{bits}.bmp"] = bmp(bits, pixels=b"\0" * 64)
    s["odd_planes_zero.bmp"] = bmp(24, planes=0)
    s["odd_palette_count_huge.bmp"] = bmp(8, clr_used=0x7FFFFFFF)
    s["odd_palette_count_over_256.bmp"] = bmp(8, clr_used=257)
    s["bad_offset_past_end.bmp"] = bmp(24, offset=0x7FFFFFF0)
    s["odd_offset_inside_header.bmp"] = bmp(24, offset=4)
    s["odd_header_size_huge.bmp"] = bmp(24)[:14] + struct.pack("<I", 0x7FFFFFFF) + bmp(24)[18:]
    s["odd_header_size_small.bmp"] = bmp(24)[:14] + struct.pack("<I", 16) + bmp(24)[18:]
    s["bad_magic.bmp"] = b"MB" + good[2:]
    return s


def seeds():
    s = {name: data for name, (data, _) in valid_seeds().items()}
    s.update(other_seeds())
    return s


def pixel_list():
    lines = []
    for name, (_, (w, h, prec, rgb)) in sorted(valid_seeds().items()):
        lines.append(" ".join([name, str(w), str(h)] + [str(p) for p in prec] +
                              [f"{r:02x}{g:02x}{b:02x}" for r, g, b in rgb]))
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus", "bmp")
    listing = sys.argv[2] if len(sys.argv) > 2 else os.path.normpath(
        os.path.join(here, "..", "demo_bitmap", "bmp_seed_pixels.txt"))
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(seeds().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    with open(listing, "w") as f:
        f.write(pixel_list())
    print(f"wrote {len(seeds())} files to {out} and the pixels of the valid ones to {listing}")


if __name__ == "__main__":
    main()
