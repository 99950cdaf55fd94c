// A block of w × h 16-bit pixels, `pitch` bytes per row, inside guard bytes: before the first row,
// after the last, and in the padding at the end of every row. A fuzz target puts a surface over
// pixels() and checks GuardsIntact() after each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GuardedBytes {
    static constexpr std::uint8_t kGuard = 0xC3;
    static constexpr std::size_t kGuardBytes = 64;

    GuardedBytes(int w, int h, int padPixels)
        : width(w), height(h), pitch(2 * (w + padPixels)),
          bytes(kGuardBytes * 2 + static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), kGuard) {}

    std::uint16_t* pixels() { return reinterpret_cast<std::uint16_t*>(bytes.data() + kGuardBytes); }
    std::uint8_t* Pixel(int x, int y) {
        return bytes.data() + kGuardBytes + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
               2 * static_cast<std::size_t>(x);
    }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t off = i - kGuardBytes; // wraps for the leading guard
            const bool inPixels = i >= kGuardBytes && i < bytes.size() - kGuardBytes &&
                                  off % static_cast<std::size_t>(pitch) < 2 * static_cast<std::size_t>(width);
            if (!inPixels && bytes[i] != kGuard) return false;
        }
        return true;
    }

    int width, height, pitch;
    std::vector<std::uint8_t> bytes;
};
