// Guarded planes for the tests of pictures with alpha: a picture of any pixel size inside guard
// bytes, with padded rows, at a chosen misalignment; and byte access to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace fxtest {

// A picture of `bytesPerPixel` bytes a pixel, `pad` bytes after every row, at `misalign` bytes past
// an aligned address, inside guard bytes; the pixels random (biased toward 0 and 255), the guards
// and the row padding a fixed pattern the calls must leave.
class Plane {
  public:
    static constexpr int kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    Plane(int width, int height, int bytesPerPixel, int pad, int misalign, std::mt19937& rng)
        : width_(width), height_(height), pitch_(width * bytesPerPixel + pad), misalign_(misalign),
          store_(static_cast<std::size_t>(2 * kGuard + misalign + pitch_ * std::max(height, 1)), kGuardByte) {
        std::uniform_int_distribution<int> byte(0, 255), pick(0, 7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * bytesPerPixel; ++x) {
                const int k = pick(rng);
                row(y)[x] = static_cast<std::uint8_t>(k == 0 ? 0 : k == 1 ? 255 : byte(rng));
            }
    }
    std::uint8_t* row(int y) {
        return store_.data() + kGuard + misalign_ + static_cast<std::ptrdiff_t>(y) * pitch_;
    }
    const std::uint8_t* row(int y) const {
        return store_.data() + kGuard + misalign_ + static_cast<std::ptrdiff_t>(y) * pitch_;
    }
    void* pixels() { return row(0); }
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }
    const std::vector<std::uint8_t>& bytes() const { return store_; }
    std::size_t Offset(int x, int y, int bytesPerPixel) const {
        return static_cast<std::size_t>(kGuard + misalign_ + y * pitch_ + x * bytesPerPixel);
    }

  private:
    int width_, height_, pitch_, misalign_;
    std::vector<std::uint8_t> store_;
};

inline std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, &b[at], 2);
    return v;
}
inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    std::memcpy(&b[at], &v, 2);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}

} // namespace fxtest
