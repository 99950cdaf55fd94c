// Writes small BMP test files in the layouts the loader must read: 8 bits with a palette, 16
// bits (5-5-5), 24 and 32 bits, rows bottom-up or top-down.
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

// bits: 8 (the picture's colours become the palette; at most 256), 16, 24 or 32.
inline bool WriteBmp(const std::string& path, const Picture& p, int bits, bool topDown) {
    std::vector<std::uint32_t> palette;
    if (bits == 8) {
        for (std::uint32_t c : p.rgb) {
            bool found = false;
            for (std::uint32_t q : palette) found = found || q == c;
            if (!found) palette.push_back(c);
        }
        if (palette.size() > 256) return false;
    }
    const std::uint32_t rowBytes = ((static_cast<std::uint32_t>(p.width) * static_cast<std::uint32_t>(bits) + 31) / 32) * 4;
    const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
    const std::uint32_t size = offset + rowBytes * static_cast<std::uint32_t>(p.height);
    std::vector<std::uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, size);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(p.width));
    Put32(b, static_cast<std::uint32_t>(topDown ? -p.height : p.height));
    Put16(b, 1);
    Put16(b, static_cast<std::uint32_t>(bits));
    Put32(b, 0); // BI_RGB
    Put32(b, rowBytes * static_cast<std::uint32_t>(p.height));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, static_cast<std::uint32_t>(palette.size()));
    Put32(b, 0);
    for (std::uint32_t c : palette) Put32(b, c); // B, G, R, 0 in file order
    for (int n = 0; n < p.height; ++n) {
        const int y = topDown ? n : p.height - 1 - n;
        const std::size_t start = b.size();
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
            if (bits == 8) {
                std::uint32_t i = 0;
                while (palette[i] != c) ++i;
                b.push_back(static_cast<std::uint8_t>(i));
            } else if (bits == 16) {
                Put16(b, (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3);
            } else {
                b.push_back(static_cast<std::uint8_t>(bl));
                b.push_back(static_cast<std::uint8_t>(g));
                b.push_back(static_cast<std::uint8_t>(r));
                if (bits == 32) b.push_back(0);
            }
        }
        while (b.size() - start < rowBytes) b.push_back(0);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace bmptest
