// Writes BMP test files in the layouts the loader must read: 8 bits with a palette, 16 bits
// (5-5-5), 24 and 32 bits, rows bottom-up or top-down, and 8 bits run-length coded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bmptest {

// A picture as 0x00RRGGBB words, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

inline void Put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}

// The picture's colours in order of first appearance; false when there are more than 256.
inline bool PaletteOf(const Picture& p, std::vector<std::uint32_t>& palette) {
    for (std::uint32_t c : p.rgb) {
        bool found = false;
        for (std::uint32_t q : palette)
            found = found || q == c;
        if (!found) palette.push_back(c);
    }
    return palette.size() <= 256;
}

inline std::uint32_t IndexOf(const std::vector<std::uint32_t>& palette, std::uint32_t c) {
    std::uint32_t i = 0;
    while (palette[i] != c)
        ++i;
    return i;
}

// The file and info headers (BITMAPINFOHEADER) and the palette, for `pixelBytes` bytes of pixels.
inline std::vector<std::uint8_t> Headers(const Picture& p, int bits, bool topDown, std::uint32_t compression,
                                         const std::vector<std::uint32_t>& palette,
                                         std::uint32_t pixelBytes) {
    const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, offset + pixelBytes);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(p.width));
    Put32(b, static_cast<std::uint32_t>(topDown ? -p.height : p.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bits));
    Put32(b, compression);
    Put32(b, pixelBytes);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<std::uint32_t>(palette.size()));
    Put32(b, 0);
    for (std::uint32_t c : palette)
        Put32(b, c); // B, G, R, 0 in file order
    return b;
}

inline bool Save(const std::string& path, const std::vector<std::uint8_t>& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// bits: 8 (the picture's colours become the palette; at most 256), 16, 24 or 32.
inline bool WriteBmp(const std::string& path, const Picture& p, int bits, bool topDown) {
    std::vector<std::uint32_t> palette;
    if (bits == 8 && !PaletteOf(p, palette)) return false;
    const std::uint32_t rowBytes =
        ((static_cast<std::uint32_t>(p.width) * static_cast<std::uint32_t>(bits) + 31) / 32) * 4;
    std::vector<std::uint8_t> b =
        Headers(p, bits, topDown, 0, palette, rowBytes * static_cast<std::uint32_t>(p.height));
    for (int n = 0; n < p.height; ++n) {
        const int y = topDown ? n : p.height - 1 - n;
        const std::size_t start = b.size();
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
            if (bits == 8) {
                b.push_back(static_cast<std::uint8_t>(IndexOf(palette, c)));
            } else if (bits == 16) {
                Put16(b, (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3);
            } else {
                b.push_back(static_cast<std::uint8_t>(bl));
                b.push_back(static_cast<std::uint8_t>(g));
                b.push_back(static_cast<std::uint8_t>(r));
                if (bits == 32) b.push_back(0);
            }
        }
        while (b.size() - start < rowBytes)
            b.push_back(0);
    }
    return Save(path, b);
}

// 8 bits run-length coded (BI_RLE8), bottom row first: each row as runs of up to 255 equal
// pixels, then the end of the line; the end of the picture after the last.
inline bool WriteRle8Bmp(const std::string& path, const Picture& p) {
    std::vector<std::uint32_t> palette;
    if (!PaletteOf(p, palette)) return false;
    std::vector<std::uint8_t> codes;
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width;) {
            const std::uint32_t c = p.at(x, y);
            int n = 1;
            while (x + n < p.width && n < 255 && p.at(x + n, y) == c)
                ++n;
            codes.push_back(static_cast<std::uint8_t>(n));
            codes.push_back(static_cast<std::uint8_t>(IndexOf(palette, c)));
            x += n;
        }
        codes.push_back(0);
        codes.push_back(y > 0 ? 0 : 1);
    }
    std::vector<std::uint8_t> b = Headers(p, 8, false, 1, palette, static_cast<std::uint32_t>(codes.size()));
    b.insert(b.end(), codes.begin(), codes.end());
    return Save(path, b);
}

} // namespace bmptest
