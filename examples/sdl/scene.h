// The example's frame: a dithered gradient converted to 565 once, and each frame the background
// copied back, the picture drawn over it with its alpha (at full opacity and, beside it, turned and
// filtered at half opacity) and a glyph-like A8 mask in one colour; then the 565 frame widened to
// ARGB8888 for the window.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/alpha.h"
#include "fx/transform.h"

namespace example {

constexpr int kWidth = 320, kHeight = 240;

// stb_image's bytes R, G, B, A as 0xAARRGGBB words.
inline std::vector<std::uint32_t> ArgbFromRgba(const unsigned char* rgba, int w, int h) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < out.size(); ++i, rgba += 4)
        out[i] = static_cast<std::uint32_t>(rgba[3]) << 24 | static_cast<std::uint32_t>(rgba[0]) << 16 |
                 static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2];
    return out;
}

// The background's 8-bit gradient at (x, y).
inline std::uint32_t Gradient(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 255 / (kWidth - 1)) << 16 |
           static_cast<std::uint32_t>(y * 255 / (kHeight - 1)) << 8 | 0x40u;
}

// A 16 × 16 ring of coverage, anti-aliased by distance (an icon's mask).
inline std::vector<std::uint8_t> Ring() {
    std::vector<std::uint8_t> m(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d2 = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15); // (2r)^2
            const int edge = d2 < 100 ? 100 - d2 : d2 > 196 ? d2 - 196 : 0;
            m[static_cast<std::size_t>(y * 16 + x)] =
                static_cast<std::uint8_t>(edge >= 40 ? 0 : 255 - edge * 6);
        }
    return m;
}

// Where frame n puts the picture: moving right and back.
inline int SpriteX(int frame, int w) {
    const int span = kWidth / 2 - w;
    const int t = span > 0 ? frame % (2 * span) : 0;
    return 8 + (t < span ? t : 2 * span - t);
}

// How frame n turns the second picture: 30 degrees and 2 more a frame, bilinear, its centre on
// (cx, cy) of the screen.
inline fx::FxTransform Turn(int frame, int cx, int cy) {
    fx::FxTransform t;
    t.x = cx * fx::kFxSubpixel;
    t.y = cy * fx::kFxSubpixel;
    t.angle = (30 + 2 * frame) % 360 * fx::kFxTurn / 360;
    t.filter = fx::FxFilter::Bilinear;
    return t;
}

class Scene {
  public:
    Scene(const std::vector<std::uint32_t>& sprite, int w, int h)
        : sprite_(sprite), w_(w), h_(h), mask_(Ring()), background_(kWidth * kHeight),
          frame_(kWidth * kHeight) {
        std::vector<std::uint32_t> gradient(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                gradient[static_cast<std::size_t>(y * kWidth + x)] = Gradient(x, y);
        fx::FxConvert(fx::ConstView(gradient.data(), kWidth, kHeight, 4 * kWidth, fx::FxFormat::Argb8888),
                      {0, 0, kWidth, kHeight}, Screen(background_), 0, 0, fx::FxConversion::Dither);
    }

    static fx::View Screen(std::vector<std::uint16_t>& pixels) {
        return fx::View(pixels.data(), kWidth, kHeight, 2 * kWidth);
    }

    void Draw(int n) {
        frame_ = background_;
        const fx::ConstView sprite(sprite_.data(), w_, h_, 4 * w_, fx::FxFormat::Argb8888);
        const fx::View screen = Screen(frame_);
        const int x = SpriteX(n, w_);
        fx::FxBlendArgb(sprite, sprite.bounds(), screen, x, 40, 255);
        fx::FxBlendArgbTransformed(sprite, sprite.bounds(), screen,
                                   Turn(n, x + kWidth / 2 + w_ / 2, 40 + h_ / 2), 128);
        const fx::ConstView ring(mask_.data(), 16, 16, 16, fx::FxFormat::A8);
        for (int k = 0; k < 8; ++k)
            fx::FxBlendMask(ring, ring.bounds(), 0xFFE040, screen, 20 + 36 * k, 180, 255);
    }

    // The 565 frame as 0xFFRRGGBB words, kWidth × kHeight.
    fx::FxResult Show(std::uint32_t* out) {
        return fx::FxConvert(fx::ConstView(frame_.data(), kWidth, kHeight, 2 * kWidth),
                             {0, 0, kWidth, kHeight},
                             fx::View(out, kWidth, kHeight, 4 * kWidth, fx::FxFormat::Argb8888), 0, 0);
    }

    const std::vector<std::uint16_t>& Background() const { return background_; }
    const std::vector<std::uint8_t>& Mask() const { return mask_; }

  private:
    std::vector<std::uint32_t> sprite_;
    int w_, h_;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint16_t> background_, frame_;
};

} // namespace example
