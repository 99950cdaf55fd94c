// Takes typed values off the front of a fuzzer's input; past the end every value is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T> T Take() {
        T v{};
        const std::size_t n = size_ < sizeof v ? size_ : sizeof v;
        if (n) std::memcpy(&v, data_, n);
        data_ += n;
        size_ -= n;
        return v;
    }
    // A value in [lo, hi].
    std::int32_t Range(std::int32_t lo, std::int32_t hi) {
        const auto span = static_cast<std::uint32_t>(hi - lo) + 1u;
        return lo + static_cast<std::int32_t>(Take<std::uint32_t>() % span);
    }
    // Mostly small values around the interesting range, sometimes any 32-bit value.
    std::int32_t Wide(std::int32_t lo, std::int32_t hi) {
        const auto pick = Take<std::uint8_t>();
        if (pick < 200) return Range(lo, hi);
        return Take<std::int32_t>();
    }
    // Mostly in [lo, hi], sometimes in [farLo, farHi], now and then any 32-bit value; the same bytes
    // as Wide.
    std::int32_t Around(std::int32_t lo, std::int32_t hi, std::int32_t farLo, std::int32_t farHi) {
        const auto pick = Take<std::uint8_t>();
        if (pick < 160) return Range(lo, hi);
        if (pick < 200) return Range(farLo, farHi);
        return Take<std::int32_t>();
    }
    std::size_t remaining() const { return size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};
