#!/usr/bin/env python3
"""Writes the seed corpus of the picture-loader fuzzer: small valid BMP files (1, 4, 8, 16, 24 and
32 bits per pixel, rows bottom-up and top-down, bit fields, run-length coded, the 12-byte header)
known-bad ones, which are no picture (truncated header or pixels, width or height 0, enormous or
negative sizes, unknown compression, bogus bit counts, an offset past the end), and odd ones the
decoder reads leniently into a picture of the header's size or refuses (planes 0, palette counts
past 256, zero or overlapping bit fields, run-length codes running past the picture, an offset
inside the headers, header sizes too small or too large).

Usage: make_bmp_seeds.py [folder]   (default: corpus/bmp next to this script)
The output is deterministic; the files are committed. The same folder also holds what fuzzing
added (files named by their hash, merged with -merge=1) and inputs of fixed crashes
(bad_regress_*); this script only writes its own names and leaves those alone."""
import os
import struct
import sys

W, H = 5, 3  # odd width: every depth needs row padding


def colour(x, y):
    return ((x * 50) & 0xFF, (y * 90) & 0xFF, ((x + y) * 37) & 0xFF)  # r, g, b


def rows_for(bits, width, height, palette_index):
    """Pixel rows top row first, each padded to 4 bytes."""
    rows = []
    for y in range(height):
        if bits in (1, 4, 8):
            idx = [palette_index(x, y) for x in range(width)]
            if bits == 8:
                raw = bytes(idx)
            else:
                per = 8 // bits
                raw = bytearray()
                for i in range(0, width, per):
                    b = 0
                    for k in range(per):
                        v = idx[i + k] if i + k < width else 0
                        b |= v << (8 - bits * (k + 1))
                    raw.append(b)
                raw = bytes(raw)
        elif bits == 16:  # 5-5-5
            raw = b"".join(struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                           for r, g, b in (colour(x, y) for x in range(width)))
        elif bits == 24:
            raw = b"".join(bytes((b, g, r)) for r, g, b in (colour(x, y) for x in range(width)))
        else:
            raw = b"".join(bytes((b, g, r, 0)) for r, g, b in (colour(x, y) for x in range(width)))
        rows.append(raw + b"\0" * (-len(raw) % 4))
    return rows


def palette(bits):
    n = 1 << bits
    return [((i * 255) // (n - 1), (i * 97) & 0xFF, 255 - (i * 255) // (n - 1)) for i in range(n)]


def bmp(bits=24, width=W, height=H, top_down=False, compression=0, pixels=None, pal=None,
        masks=None, clr_used=None, header_size=40, offset=None, planes=1):
    if pal is None and bits in (1, 4, 8):
        pal = palette(bits)
    pal = pal or []
    if pixels is None:
        n = len(pal) or 1
        rows = rows_for(bits, abs(width), abs(height), lambda x, y: (x + 2 * y) % n)
        pixels = b"".join(rows if top_down else reversed(rows))
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width & 0xFFFF, height & 0xFFFF, planes, bits)
        table = b"".join(bytes((b, g, r)) for r, g, b in pal)
    else:
        h = -height if top_down else height
        info = struct.pack("<IiiHHIIiiII", header_size, width, h, planes, bits, compression, len(pixels),
                           2835, 2835, len(pal) if clr_used is None else clr_used, 0)
        info += b"\0" * (header_size - 40)
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    off = 14 + len(info) + len(extra) + len(table) if offset is None else offset
    body = info + extra + table + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, off) + body


def rle8(width, height):
    """Run-length coded 8-bit rows, bottom row first: a run, literal pixels, end of line."""
    out = bytearray()
    for _ in range(height):
        out += bytes((2, 1))            # two pixels of colour 1
        out += bytes((0, 3, 2, 3, 4, 0))  # three literal pixels (padded to a word)
        out += bytes((0, 0))            # end of line
    out += bytes((0, 1))                # end of bitmap
    return bytes(out)


def rle4(width, height):
    out = bytearray()
    for _ in range(height):
        out += bytes((3, 0x12))          # three pixels alternating 1, 2
        out += bytes((0, 3, 0x34, 0x50))  # three literal pixels 3, 4, 5
        out += bytes((0, 0))
    out += bytes((0, 1))
    return bytes(out)


def seeds():
    s = {}
    for bits in (1, 4, 8, 16, 24, 32):
        s[f"valid_{bits:02d}bpp_bottom_up.bmp"] = bmp(bits)
        s[f"valid_{bits:02d}bpp_top_down.bmp"] = bmp(bits, top_down=True)
    # Bit fields: 5-6-5 in 16 bits, 8-8-8 in 32 bits.
    rows = rows_for(16, W, H, None)
    s["valid_16bpp_bitfields_565.bmp"] = bmp(16, compression=3, masks=(0xF800, 0x07E0, 0x001F),
                                             pixels=b"".join(reversed(rows)))
    s["valid_32bpp_bitfields.bmp"] = bmp(32, compression=3, masks=(0xFF0000, 0xFF00, 0xFF))
    s["valid_08bpp_rle.bmp"] = bmp(8, compression=1, pixels=rle8(W, H))
    s["valid_04bpp_rle.bmp"] = bmp(4, compression=2, pixels=rle4(W, H))
    s["valid_24bpp_core_header.bmp"] = bmp(24, header_size=12)
    s["valid_08bpp_core_header.bmp"] = bmp(8, header_size=12)
    s["valid_24bpp_v5_header.bmp"] = bmp(24, header_size=124)
    s["valid_08bpp_short_palette.bmp"] = bmp(8, pal=palette(8)[:7], clr_used=7)
    s["valid_24bpp_1x1.bmp"] = bmp(24, width=1, height=1)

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
    s["bad_unknown_compression.bmp"] = bmp(24, compression=7)
    s["bad_compression_huge.bmp"] = bmp(24, compression=0x7FFFFFFF)
    s["bad_rle_on_24bpp.bmp"] = bmp(24, compression=1)
    s["odd_rle8_overrun.bmp"] = bmp(8, compression=1, pixels=bytes((255, 1)) * 8 + bytes((0, 1)))
    s["odd_rle8_delta_out.bmp"] = bmp(8, compression=1, pixels=bytes((0, 2, 200, 200, 2, 1, 0, 1)))
    s["odd_rle4_literal_overrun.bmp"] = bmp(4, compression=2, pixels=bytes((0, 255)) + b"\x11" * 8)
    for bits in (0, 3, 7, 12, 64, 0xFFFF):
        s[f"bad_bit_count_{bits}.bmp"] = bmp(bits if bits <= 0xFFFF else 0, pixels=b"\0" * 64)
    s["odd_planes_zero.bmp"] = bmp(24, planes=0)
    s["odd_palette_count_huge.bmp"] = bmp(8, clr_used=0x7FFFFFFF)
    s["odd_palette_count_over_256.bmp"] = bmp(8, clr_used=257)
    s["bad_offset_past_end.bmp"] = bmp(24, offset=0x7FFFFFF0)
    s["odd_offset_inside_header.bmp"] = bmp(24, offset=4)
    s["odd_header_size_huge.bmp"] = bmp(24)[:14] + struct.pack("<I", 0x7FFFFFFF) + bmp(24)[18:]
    s["odd_header_size_small.bmp"] = bmp(24)[:14] + struct.pack("<I", 16) + bmp(24)[18:]
    s["odd_bitfields_zero_masks.bmp"] = bmp(16, compression=3, masks=(0, 0, 0), pixels=b"\0" * 64)
    s["odd_bitfields_overlapping.bmp"] = bmp(32, compression=3, masks=(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF))
    s["bad_magic.bmp"] = b"MB" + good[2:]
    return s


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus", "bmp")
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(seeds().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"wrote {len(seeds())} files to {out}")


if __name__ == "__main__":
    main()
