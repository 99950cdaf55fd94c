// Lumora tools — the gallery: one contact-sheet PNG of every drawing effect mode.
//
// Usage: lumora_gallery <assets folder> <output.png>
//
// The assets folder must hold back.bmp and ship04.bmp. Both are read by lumora_bmp into surfaces
// of their own size as the demo's loader puts them (colours truncated to the surface's 16 bits),
// once in 565 and once in 555. Every tile is a 192 × 192 crop
// of the background with the sprite's (64, 64)-(192, 192) rectangle drawn over it by DDFxBlt.
//
// Tiles: every mode of the mode table that has a title name and a handler, in 565 and in 555 (the
// named number is passed in both, as the demo does; the library runs its 555 variant). Each mode
// is drawn at the levels 0, 8, 16 and 32 with destLevel 20 (one row: 565 on the left, 555 on the
// right); when the four results are identical in both formats one tile per format stands for them. The
// rotating modes get extra tiles at other angles and scales. A last row shows the transform call
// (fx/transform.h) in 565 with the keyed copy: nearest and bilinear at 30 degrees, the hull's centre at twice
// its size, both flips, a quarter turn and a small turn with a scale. The next row shows the sources
// with alpha (fx/alpha.h) in 565: the hull as ARGB8888 at two opacities, as 565 with an A8 alpha
// plane, an A8 ring with one colour, and a slow gradient converted to 565 by truncating, rounding
// and dithering; a last, short row the same sources turned and scaled by the transform, nearest
// and bilinear. Labels are set in DejaVu Sans through stb_truetype.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "bmp/bmp.h"
#include "fx/alpha.h"
#include "fx/fx.h"
#include "fx/memory_surface.h"
#include "fx/transform.h"
#include "gallery_layout.h"
#include "platform/widen.h"

namespace {

using namespace gallery;

// ---- What is drawn ------------------------------------------------------------------------------

constexpr fx::RECT kSpriteRect{64, 64, 192, 192}; // the hull inside ship04.bmp
constexpr int kSpriteSize = 128;
constexpr int kSpriteAt = (kTile - kSpriteSize) / 2;              // sprite position inside the tile
constexpr int kCropX = 300;                                       // crop of back.bmp: the planet's left limb,
constexpr int kCropY = 200;                                       // its ring and the nebula beside it
constexpr std::int64_t kPictureMaxPixels = std::int64_t{1} << 24; // the demo's loader's own limit
constexpr std::int32_t kDestLevel = 20;                           // the demo's second weight, in 32nds
constexpr std::array<std::int32_t, 4> kLevels{0, 8, 16, 32};
constexpr std::int32_t kRotationLevel = 16; // level of mode 14 on its rotation tiles
struct Turn {
    std::int32_t angle;
    std::int32_t scale;
};
constexpr std::array<Turn, 4> kTurns{{{30, 96}, {90, 128}, {135, 160}, {250, 192}}};

// The transform row (565, keyed copy): what each tile shows and the source rectangle it turns.
struct TransformTile {
    const char* name;
    const char* detail;
    std::int32_t angle; // 1/65536 turn
    std::int32_t scale; // 1/65536
    std::uint32_t flags;
    fx::FxFilter filter;
    bool centre; // the middle 96 × 96 of the hull instead of all of it
};
constexpr std::int32_t kDegree = fx::kFxTurn / 360;
constexpr std::array<TransformTile, 8> kTransforms{{
    {"transform, nearest", "30°", 30 * kDegree, fx::kFxScaleOne, 0, fx::FxFilter::Nearest, false},
    {"transform, bilinear", "30°", 30 * kDegree, fx::kFxScaleOne, 0, fx::FxFilter::Bilinear, false},
    {"transform, nearest, centre", "×2", 0, 2 * fx::kFxScaleOne, 0, fx::FxFilter::Nearest, true},
    {"transform, bilinear, centre", "×2", 0, 2 * fx::kFxScaleOne, 0, fx::FxFilter::Bilinear, true},
    {"transform, flip x", "flip x", 0, fx::kFxScaleOne, fx::kFxFlipX, fx::FxFilter::Nearest, false},
    {"transform, flip y", "flip y", 0, fx::kFxScaleOne, fx::kFxFlipY, fx::FxFilter::Nearest, false},
    {"transform, quarter turn", "90°", fx::kFxTurn / 4, fx::kFxScaleOne, 0, fx::FxFilter::Nearest, false},
    {"transform, bilinear", "-7.5° ×1.4", -15 * kDegree / 2, 7 * fx::kFxScaleOne / 5, 0,
     fx::FxFilter::Bilinear, false},
}};

// The alpha row (565, fx/alpha.h): the three sources with alpha over the background crop, and a
// slow gradient converted from ARGB8888 and RGB888 in each of the three ways.
enum class AlphaKind { Argb, ArgbHalf, Plane, Mask, Truncate, Round, Dither, RgbDither };
struct AlphaTile {
    const char* name;
    const char* detail;
    AlphaKind kind;
    // Argb, ArgbHalf, Plane, Mask through the transform (scale not 0): the hull's centre on the
    // tile's, turned by `angle` (1/65536 turn) and scaled by `scale` (1/65536).
    std::int32_t angle = 0, scale = 0;
    fx::FxFilter filter = fx::FxFilter::Nearest;
};
constexpr std::array<AlphaTile, 8> kAlphaTiles{{
    {"ARGB8888 over 565, straight alpha", "opacity 255", AlphaKind::Argb},
    {"ARGB8888 over 565, straight alpha", "opacity 128", AlphaKind::ArgbHalf},
    {"565 colour plane + A8 alpha plane", "ramp", AlphaKind::Plane},
    {"A8 mask + one colour (a ring)", "opacity 255", AlphaKind::Mask},
    {"ARGB8888 gradient to 565", "truncate", AlphaKind::Truncate},
    {"ARGB8888 gradient to 565", "round", AlphaKind::Round},
    {"ARGB8888 gradient to 565", "dither", AlphaKind::Dither},
    {"RGB888 gradient to 565", "dither", AlphaKind::RgbDither},
}};

// The row of the sources with alpha through the transform (565).
constexpr std::array<AlphaTile, 4> kAlphaTurnedTiles{{
    {"ARGB8888 through the transform, nearest", "30° ×1.25", AlphaKind::Argb, 30 * kDegree,
     5 * fx::kFxScaleOne / 4, fx::FxFilter::Nearest},
    {"ARGB8888 through the transform, bilinear", "30° ×1.25", AlphaKind::Argb, 30 * kDegree,
     5 * fx::kFxScaleOne / 4, fx::FxFilter::Bilinear},
    {"565 + A8 plane through the transform, bilinear", "-20° ×1.1", AlphaKind::Plane, -20 * kDegree,
     11 * fx::kFxScaleOne / 10, fx::FxFilter::Bilinear},
    {"A8 mask through the transform, bilinear", "45° ×0.75", AlphaKind::Mask, 45 * kDegree,
     3 * fx::kFxScaleOne / 4, fx::FxFilter::Bilinear},
}};

bool Rotates(fx::FxMode mode) {
    const fx::FxModeEntry* e = fx::FxModeFind(mode);
    return e && e->Rotates();
}
// The named rotating modes of the mode table, in its order.
std::vector<fx::FxMode> RotatingModes() {
    std::vector<fx::FxMode> modes;
    for (const fx::FxModeEntry& e : fx::FxModes())
        if (e.name && e.Draws() && e.Rotates()) modes.push_back(e.mode);
    return modes;
}
constexpr std::array<int, 2> kFormats{565, 555};

const char* const kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// ---- Colours -----------------------------------------------------------------------------------

struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kPaper{22, 23, 30};
constexpr Rgb kTitleInk{240, 240, 244};
constexpr Rgb kNoteInk{150, 154, 168};
constexpr Rgb kModeInk{255, 200, 87};
constexpr Rgb kLabelInk{228, 230, 236};
constexpr Rgb kNameInk{170, 176, 190};

// ---- Errors -------------------------------------------------------------------------------------

int Fail(const std::string& text) {
    std::fprintf(stderr, "lumora_gallery: %s\n", text.c_str());
    return 1;
}

std::string Hex(fx::HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// ---- Text ---------------------------------------------------------------------------------------

class Font {
  public:
    // Reads and parses the font file; false with `error` set when it cannot.
    bool Load(const char* path, std::string& error) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = std::string("font ") + path + " not found (Debian package fonts-dejavu-core)";
            return false;
        }
        data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data());
        if (data_.empty() || stbtt_GetFontOffsetForIndex(bytes, 0) < 0 || !stbtt_InitFont(&info_, bytes, 0)) {
            error = std::string("font ") + path + " is not a TrueType font";
            return false;
        }
        return true;
    }
    const stbtt_fontinfo& info() const { return info_; }

  private:
    std::vector<char> data_;
    stbtt_fontinfo info_{};
};

// The code points of a UTF-8 string; a malformed or cut sequence gives U+FFFD for its first byte.
std::vector<int> CodePoints(const std::string& text) {
    std::vector<int> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead < 0x80         ? 0
                                  : (lead >> 5) == 6  ? 1
                                  : (lead >> 4) == 14 ? 2
                                  : (lead >> 3) == 30 ? 3
                                                      : 4;
        bool good = extra < 4 && i + extra < text.size();
        unsigned cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (std::size_t k = 1; good && k <= extra; ++k) {
            const unsigned next = static_cast<unsigned char>(text[i + k]);
            good = (next >> 6) == 2;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        out.push_back(good ? static_cast<int>(cp) : 0xFFFD);
        i += good ? extra + 1 : 1;
    }
    return out;
}

class Canvas {
  public:
    Canvas(int width, int height, Rgb fill)
        : width_(width), height_(height),
          rgb_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        for (std::size_t i = 0; i < rgb_.size(); i += 3) {
            rgb_[i] = fill.r;
            rgb_[i + 1] = fill.g;
            rgb_[i + 2] = fill.b;
        }
    }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint8_t* data() const { return rgb_.data(); }

    std::uint8_t* At(int x, int y) {
        return rgb_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                              static_cast<std::size_t>(x)) *
                                 3;
    }

    // Mixes `ink` into (x, y) with coverage 0..255; points outside are ignored.
    void Cover(int x, int y, Rgb ink, int coverage) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
        std::uint8_t* p = At(x, y);
        const auto mix = [coverage](std::uint8_t under, std::uint8_t over) {
            return static_cast<std::uint8_t>((under * (255 - coverage) + over * coverage + 127) / 255);
        };
        p[0] = mix(p[0], ink.r);
        p[1] = mix(p[1], ink.g);
        p[2] = mix(p[2], ink.b);
    }

    // A 16-bit tile at (x, y), each channel widened to 8 bits (platform::Widen16).
    void PutTile(int x, int y, const std::vector<std::uint16_t>& pixels, int format) {
        for (int row = 0; row < kTile; ++row) {
            std::uint8_t* out = At(x, y + row);
            const std::uint16_t* in = pixels.data() + static_cast<std::size_t>(row) * kTile;
            for (int col = 0; col < kTile; ++col, out += 3) {
                const platform::Rgb8 c = platform::Widen16(in[col], format);
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            }
        }
    }

  private:
    int width_;
    int height_;
    std::vector<std::uint8_t> rgb_;
};

// Width in pixels of `text` set at `size` pixels.
float TextWidth(const Font& font, float size, const std::string& text) {
    const stbtt_fontinfo& info = font.info();
    const float scale = stbtt_ScaleForPixelHeight(&info, size);
    const std::vector<int> cps = CodePoints(text);
    float width = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cps[i], &advance, &bearing);
        width += static_cast<float>(advance) * scale;
        if (i + 1 < cps.size())
            width += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, cps[i], cps[i + 1])) * scale;
    }
    return width;
}

// Sets `text` with its baseline at y, starting at x, antialiased with sub-pixel placement.
void DrawText(Canvas& canvas, const Font& font, float size, float x, int baseline, Rgb ink,
              const std::string& text) {
    const stbtt_fontinfo& info = font.info();
    const float scale = stbtt_ScaleForPixelHeight(&info, size);
    const std::vector<int> cps = CodePoints(text);
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const float shift = x - static_cast<float>(static_cast<int>(x));
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, cps[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w > 0 && h > 0) {
            glyph.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), w, h, w, scale, scale, shift, 0, cps[i]);
            const int left = static_cast<int>(x) + x0, top = baseline + y0;
            for (int gy = 0; gy < h; ++gy)
                for (int gx = 0; gx < w; ++gx)
                    canvas.Cover(left + gx, top + gy, ink, glyph[static_cast<std::size_t>(gy * w + gx)]);
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, cps[i], &advance, &bearing);
        x += static_cast<float>(advance) * scale;
        if (i + 1 < cps.size())
            x += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, cps[i], cps[i + 1])) * scale;
    }
}

// Splits `text` at spaces into lines no wider than `width`; a last line that would exceed
// `maxLines` is cut and ends in an ellipsis.
std::vector<std::string> WrapText(const Font& font, float size, const std::string& text, float width,
                                  std::size_t maxLines) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(font, size, candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    if (lines.size() > maxLines) {
        lines.resize(maxLines);
        std::string& last = lines.back();
        while (!last.empty() && TextWidth(font, size, last + "…") > width)
            last.pop_back();
        last += "…";
    }
    return lines;
}

// ---- Rendering ----------------------------------------------------------------------------------

using Pixels = std::vector<std::uint16_t>;

// The two pictures in one display format, as the demo's loader puts them into surfaces of their
// own size: read by lumora_bmp, colours truncated to the format's 16 bits.
class Scene {
  public:
    bool Open(const std::string& assets, int format, std::string& error) {
        const std::string backPath = assets + "/back.bmp";
        const std::string spritePath = assets + "/ship04.bmp";
        background_ = Load(backPath, format, error);
        if (!background_) return false;
        sprite_ = Load(spritePath, format, error);
        if (!sprite_) return false;
        if (background_->width() < kCropX + kTile || background_->height() < kCropY + kTile) {
            error = backPath + " is smaller than " + std::to_string(kCropX + kTile) + " x " +
                    std::to_string(kCropY + kTile);
            return false;
        }
        if (sprite_->width() < kSpriteRect.right || sprite_->height() < kSpriteRect.bottom) {
            error = spritePath + " is smaller than " + std::to_string(kSpriteRect.right) + " x " +
                    std::to_string(kSpriteRect.bottom);
            return false;
        }
        // The sprite's pure blue is its colour key, on the surface (for the driver copies) and
        // in the library (for its own keyed modes).
        const std::uint16_t key = bmp::Pack16(0x0000FF, format);
        const fx::DDCOLORKEY colorKey{key, key};
        if (sprite_->SetColorKey(fx::DDCKEY_SRCBLT, &colorKey) != fx::DD_OK) {
            error = "cannot set the sprite's colour key";
            return false;
        }
        if (fx::DDFxInit(format, key) != fx::DD_OK) {
            error = "DDFxInit(" + std::to_string(format) + ") failed";
            return false;
        }
        tile_ = fx::MemorySurface::Create(kTile, kTile, format);
        format_ = format;
        key_ = static_cast<std::uint16_t>(key);
        return tile_ != nullptr;
    }

    // The background crop with the sprite drawn over it in `mode`; the rotating modes are
    // centred at their scaled size.
    fx::HRESULT Render(fx::FxMode mode, std::int32_t level, Turn turn, Pixels& out) {
        const fx::RECT crop{kCropX, kCropY, kCropX + kTile, kCropY + kTile};
        fx::HRESULT hr = tile_->BltFast(0, 0, background_.get(), &crop, fx::DDBLTFAST_WAIT);
        if (hr != fx::DD_OK) return hr;
        const bool rotating = Rotates(mode);
        const int at = rotating ? (kTile - kSpriteSize * turn.scale / 128) / 2 : kSpriteAt;
        hr = fx::DDFxBlt({.srcSurface = sprite_.get(),
                          .dstSurface = tile_.get(),
                          .x = at,
                          .y = at,
                          .mode = mode,
                          .level = level,
                          .destLevel = kDestLevel,
                          .srcRect = kSpriteRect,
                          .angle = turn.angle,
                          .scale = turn.scale});
        if (hr != fx::DD_OK) return hr;
        out.resize(static_cast<std::size_t>(kTile) * kTile);
        for (int y = 0; y < kTile; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * kTile, tile_->row(y),
                        kTile * sizeof(std::uint16_t));
        return fx::DD_OK;
    }

    // The same crop with the sprite drawn by the transform call, its centre on the tile's.
    bool RenderTransformed(const TransformTile& tt, Pixels& out) {
        const fx::RECT crop{kCropX, kCropY, kCropX + kTile, kCropY + kTile};
        if (tile_->BltFast(0, 0, background_.get(), &crop, fx::DDBLTFAST_WAIT) != fx::DD_OK) return false;
        if (fx::FxInit(context_, static_cast<fx::FxFormat>(format_), key_) != fx::DD_OK) return false;
        fx::DDSURFACEDESC desc;
        desc.dwSize = fx::kSurfaceDescSize;
        if (sprite_->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return false;
        const auto format = static_cast<fx::FxFormat>(format_);
        const fx::ConstView src(desc.lpSurface, static_cast<std::int32_t>(desc.dwWidth),
                                static_cast<std::int32_t>(desc.dwHeight), desc.lPitch, format);
        auto* first = reinterpret_cast<std::uint8_t*>(tile_->row(0));
        const auto pitch = static_cast<std::int32_t>(reinterpret_cast<std::uint8_t*>(tile_->row(1)) - first);
        const fx::View dst(first, kTile, kTile, pitch, format);
        const int inset = tt.centre ? kSpriteSize / 4 : 0;
        const fx::FxRect rect{kSpriteRect.left + inset, kSpriteRect.top + inset, kSpriteSize - 2 * inset,
                              kSpriteSize - 2 * inset};
        fx::FxTransform t;
        t.x = t.y = kTile / 2 * fx::kFxSubpixel;
        t.angle = tt.angle;
        t.scaleX = t.scaleY = tt.scale;
        t.flags = tt.flags;
        t.filter = tt.filter;
        const fx::FxResult r = fx::FxTransformBlt(context_, src, rect, dst, t, fx::Mode::KeyedCopy);
        sprite_->Unlock(desc.lpSurface);
        if (r != fx::FxResult::Ok) return false;
        out.resize(static_cast<std::size_t>(kTile) * kTile);
        for (int y = 0; y < kTile; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * kTile, tile_->row(y),
                        kTile * sizeof(std::uint16_t));
        return true;
    }

    // The alpha row's tile `at` (565 only): a source with alpha drawn over the background crop at
    // the sprite's place, or the gradient converted over the whole tile.
    bool RenderAlpha(const AlphaTile& at, Pixels& out) {
        const fx::RECT crop{kCropX, kCropY, kCropX + kTile, kCropY + kTile};
        if (tile_->BltFast(0, 0, background_.get(), &crop, fx::DDBLTFAST_WAIT) != fx::DD_OK) return false;
        auto* first = reinterpret_cast<std::uint8_t*>(tile_->row(0));
        const auto pitch = static_cast<std::int32_t>(reinterpret_cast<std::uint8_t*>(tile_->row(1)) - first);
        const fx::View dst(first, kTile, kTile, pitch, fx::FxFormat::Rgb565);
        const fx::FxRect hull{0, 0, kSpriteSize, kSpriteSize};
        const bool turned = at.scale != 0;
        fx::FxTransform t;
        t.x = t.y = kTile / 2 * fx::kFxSubpixel;
        t.angle = at.angle;
        t.scaleX = t.scaleY = at.scale;
        t.filter = at.filter;
        fx::FxResult r = fx::FxResult::Ok;
        switch (at.kind) {
        case AlphaKind::Argb:
        case AlphaKind::ArgbHalf: {
            const fx::ConstView argb(hullArgb_.data(), kSpriteSize, kSpriteSize, 4 * kSpriteSize,
                                     fx::FxFormat::Argb8888);
            const int opacity = at.kind == AlphaKind::Argb ? 255 : 128;
            r = turned ? fx::FxBlendArgbTransformed(argb, hull, dst, t, opacity)
                       : fx::FxBlendArgb(argb, hull, dst, kSpriteAt, kSpriteAt, opacity);
            break;
        }
        case AlphaKind::Plane: {
            const fx::ConstView colour(hull565_.data(), kSpriteSize, kSpriteSize, 2 * kSpriteSize);
            const fx::ConstView alpha(ramp_.data(), kSpriteSize, kSpriteSize, kSpriteSize, fx::FxFormat::A8);
            r = turned ? fx::FxBlendAlphaPlaneTransformed(colour, alpha, hull, dst, t)
                       : fx::FxBlendAlphaPlane(colour, alpha, hull, dst, kSpriteAt, kSpriteAt);
            break;
        }
        case AlphaKind::Mask: {
            const fx::ConstView mask(ring_.data(), kSpriteSize, kSpriteSize, kSpriteSize, fx::FxFormat::A8);
            r = turned ? fx::FxBlendMaskTransformed(mask, hull, 0xFFD040, dst, t)
                       : fx::FxBlendMask(mask, hull, 0xFFD040, dst, kSpriteAt, kSpriteAt);
            break;
        }
        case AlphaKind::Truncate:
        case AlphaKind::Round:
        case AlphaKind::Dither: {
            const fx::ConstView argb(gradientArgb_.data(), kTile, kTile, 4 * kTile, fx::FxFormat::Argb8888);
            const fx::FxConversion how = at.kind == AlphaKind::Truncate ? fx::FxConversion::Truncate
                                         : at.kind == AlphaKind::Round  ? fx::FxConversion::Round
                                                                        : fx::FxConversion::Dither;
            r = fx::FxConvert(argb, {0, 0, kTile, kTile}, dst, 0, 0, how);
            break;
        }
        case AlphaKind::RgbDither: {
            const fx::ConstView rgb(gradientRgb_.data(), kTile, kTile, 3 * kTile, fx::FxFormat::Rgb888);
            r = fx::FxConvert(rgb, {0, 0, kTile, kTile}, dst, 0, 0, fx::FxConversion::Dither);
            break;
        }
        }
        if (r != fx::FxResult::Ok) return false;
        out.resize(static_cast<std::size_t>(kTile) * kTile);
        for (int y = 0; y < kTile; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * kTile, tile_->row(y),
                        kTile * sizeof(std::uint16_t));
        return true;
    }

    // The alpha row's sources, made from the sprite once the scene is open in 565: the hull widened
    // to ARGB8888 (FxConvert) with an alpha falling off from its middle, 0 on the colour key; the
    // hull's 565 pixels with a left-to-right alpha ramp (0 on the key); an anti-aliased ring as an
    // A8 mask; a slow gradient as ARGB8888 and as RGB888 (bands in 565 when truncated).
    bool MakeAlphaSources() {
        fx::DDSURFACEDESC desc;
        desc.dwSize = fx::kSurfaceDescSize;
        if (sprite_->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK) return false;
        const fx::ConstView sprite(desc.lpSurface, static_cast<std::int32_t>(desc.dwWidth),
                                   static_cast<std::int32_t>(desc.dwHeight), desc.lPitch);
        const std::size_t n = static_cast<std::size_t>(kSpriteSize) * kSpriteSize;
        hullArgb_.assign(n, 0);
        hull565_.assign(n, 0);
        ramp_.assign(n, 0);
        ring_.assign(n, 0);
        const fx::FxRect hull{kSpriteRect.left, kSpriteRect.top, kSpriteSize, kSpriteSize};
        const fx::FxResult widened = fx::FxConvert(
            sprite, hull,
            fx::View(hullArgb_.data(), kSpriteSize, kSpriteSize, 4 * kSpriteSize, fx::FxFormat::Argb8888), 0,
            0);
        for (int y = 0; y < kSpriteSize; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface) +
                              static_cast<std::ptrdiff_t>(kSpriteRect.top + y) * desc.lPitch;
            for (int x = 0; x < kSpriteSize; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kSpriteSize + static_cast<std::size_t>(x);
                std::uint16_t p;
                std::memcpy(&p, row + 2 * (kSpriteRect.left + x), 2);
                hull565_[i] = p;
                const double dx = x - 63.5, dy = y - 63.5, d = std::sqrt(dx * dx + dy * dy);
                const bool key = p == key_;
                const double fall = std::clamp((64.0 - d) / 40.0, 0.0, 1.0);
                hullArgb_[i] = (hullArgb_[i] & 0xFFFFFFu) |
                               (key ? 0u : static_cast<std::uint32_t>(255 * fall + 0.5)) << 24;
                ramp_[i] = key ? std::uint8_t{0} : static_cast<std::uint8_t>(x * 255 / (kSpriteSize - 1));
                const double edge = 1.0 - std::abs(d - 44.0) / 14.0; // a ring 28 pixels wide, soft edges
                ring_[i] = static_cast<std::uint8_t>(255 * std::clamp(edge * 2.0, 0.0, 1.0) + 0.5);
            }
        }
        sprite_->Unlock(desc.lpSurface);
        const std::size_t m = static_cast<std::size_t>(kTile) * kTile;
        gradientArgb_.assign(m, 0);
        gradientRgb_.assign(3 * m, 0);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kTile + static_cast<std::size_t>(x);
                const auto r = static_cast<std::uint32_t>(16 + x * 48 / (kTile - 1));
                const auto g = static_cast<std::uint32_t>(24 + y * 40 / (kTile - 1));
                const auto b = static_cast<std::uint32_t>(96 - (x + y) * 56 / (2 * kTile - 2));
                gradientArgb_[i] = 0xFF000000u | r << 16 | g << 8 | b;
                gradientRgb_[3 * i] = static_cast<std::uint8_t>(r);
                gradientRgb_[3 * i + 1] = static_cast<std::uint8_t>(g);
                gradientRgb_[3 * i + 2] = static_cast<std::uint8_t>(b);
            }
        return widened == fx::FxResult::Ok;
    }

    int format() const { return format_; }

  private:
    // The picture at `path` in a surface of its own size.
    static std::unique_ptr<fx::MemorySurface> Load(const std::string& path, int format, std::string& error) {
        bmp::Picture picture;
        const bmp::Refusal refusal = bmp::Load(path.c_str(), kPictureMaxPixels, picture);
        if (refusal != bmp::Refusal::None) {
            error = path + " is missing or not a picture (" + bmp::RefusalText(refusal) + ")";
            return nullptr;
        }
        auto surface = fx::MemorySurface::Create(picture.width(), picture.height(), format);
        if (!surface) {
            error = path + ": no memory for its surface";
            return nullptr;
        }
        bmp::Draw16(picture, surface->row(0), surface->pitch(), picture.width(), picture.height(), format);
        return surface;
    }

    std::unique_ptr<fx::MemorySurface> background_;
    std::unique_ptr<fx::MemorySurface> sprite_;
    std::unique_ptr<fx::MemorySurface> tile_;
    int format_ = 0;
    std::uint16_t key_ = 0;
    fx::FxContext context_;
    std::vector<std::uint32_t> hullArgb_, gradientArgb_;
    std::vector<std::uint16_t> hull565_;
    std::vector<std::uint8_t> ramp_, ring_, gradientRgb_;
};

// ---- Sheet --------------------------------------------------------------------------------------

struct Tile {
    int format = 0;
    fx::FxMode mode = 0;
    fx::FxMode runsAs = 0; // the number the library runs in this format
    std::string name;
    std::string detail; // level, or angle and scale
    Pixels pixels;
};

// The tiles of one mode, kept together on one row.
using Group = std::vector<Tile>;

std::string FormatLabel(const Tile& t) {
    std::string s = std::to_string(t.format);
    if (t.runsAs != t.mode) s += " as " + std::to_string(t.runsAs);
    return s;
}

void DrawTile(Canvas& canvas, const Font& regular, const Font& bold, int x, int y, const Tile& t) {
    canvas.PutTile(x, y, t.pixels, t.format);
    const int base = y + kTile + 16;
    const std::string number = t.mode != 0 ? std::to_string(t.mode) : std::string(); // 0: not a mode
    DrawText(canvas, bold, 15, static_cast<float>(x), base, kModeInk, number);
    const float afterNumber = static_cast<float>(x) + TextWidth(bold, 15, number) + 6;
    DrawText(canvas, bold, 12, afterNumber, base, kLabelInk, FormatLabel(t));
    const float detailWidth = TextWidth(regular, 12, t.detail);
    DrawText(canvas, regular, 12, static_cast<float>(x + kTile) - detailWidth, base, kLabelInk, t.detail);
    const std::vector<std::string> lines = WrapText(regular, 11.5f, t.name, kTile, 2);
    for (std::size_t i = 0; i < lines.size(); ++i)
        DrawText(canvas, regular, 11.5f, static_cast<float>(x), base + 15 + static_cast<int>(i) * 14,
                 kNameInk, lines[i]);
}

// Places the groups in rows of kColumns tiles, a group never split over two rows.
struct Placed {
    const Tile* tile;
    int column;
    int row;
};
std::vector<Placed> Place(const std::vector<Group>& groups, int& rows) {
    std::vector<Placed> placed;
    int column = 0, row = 0;
    for (const Group& g : groups) {
        if (column > 0 && column + static_cast<int>(g.size()) > kColumns) {
            column = 0;
            ++row;
        }
        for (const Tile& t : g) {
            if (column == kColumns) {
                column = 0;
                ++row;
            }
            placed.push_back({&t, column++, row});
        }
    }
    rows = placed.empty() ? 0 : row + 1;
    return placed;
}

bool WritePng(const std::string& path, const Canvas& canvas, std::string& error) {
    std::vector<unsigned char> png;
    stbi_write_png_compression_level = 9;
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, canvas.width(), canvas.height(), 3, canvas.data(),
                                canvas.width() * 3)) {
        error = "cannot encode the PNG";
        return false;
    }
    // The sheet goes to a temporary file beside `path`, reaches the disk, and is then renamed onto
    // `path`: a rename within one folder replaces the previous file in one step, so a full disk
    // or a stopped program leaves the previous sheet (or none), never a cut one. The name is this
    // process's; a file of that name is a leftover of an earlier process with the same id.
    const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
    std::remove(temporary.c_str());
    std::FILE* f = std::fopen(temporary.c_str(), "wbx"); // x: a new file, never one through a link
    if (!f) {
        error = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size() && std::fflush(f) == 0 &&
                         ::fsync(::fileno(f)) == 0;
    const int writeReason = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        const int reason = written ? errno : writeReason;
        std::remove(temporary.c_str());
        error = "cannot write " + path + ": " + std::strerror(reason);
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot create " + path;
        return false;
    }
    return true;
}

std::string LevelText(std::int32_t level) {
    return "level " + std::to_string(level);
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file size limit (ulimit -f) then fails with EFBIG, and the temporary file is
    // removed, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumora_gallery <assets folder> <output.png>\n");
        return 2;
    }
    const std::string assets = argv[1];
    const std::string output = argv[2];

    std::string error;
    Font regular, bold;
    if (!regular.Load(kFontRegular, error) || !bold.Load(kFontBold, error)) return Fail(error);

    // The named modes that draw, with the number each runs as in 555.
    struct Named {
        const fx::FxModeEntry* entry;
        fx::FxMode variant;
    };
    const std::vector<fx::FxMode> rotatingModes = RotatingModes();
    std::vector<Named> modes;
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        if (!e.name || !e.Draws()) continue;
        const fx::FxMode variant = e.RunsAs(fx::FxFormat::Rgb555);
        const fx::FxModeEntry* v = fx::FxModeFind(variant);
        if (v && v->Draws()) modes.push_back({&e, variant});
    }

    // renders[format][mode][level]; turns[format][rotating mode][turn].
    std::vector<std::vector<std::array<Pixels, kLevels.size()>>> renders(kFormats.size());
    std::vector<std::vector<std::array<Pixels, kTurns.size()>>> turns(kFormats.size());
    Scene scene;
    for (std::size_t f = 0; f < kFormats.size(); ++f) {
        if (!scene.Open(assets, kFormats[f], error)) return Fail(error);
        renders[f].resize(modes.size());
        for (std::size_t m = 0; m < modes.size(); ++m)
            for (std::size_t l = 0; l < kLevels.size(); ++l) {
                const fx::FxMode mode = modes[m].entry->mode;
                const fx::HRESULT hr = scene.Render(mode, kLevels[l], Turn{0, 128}, renders[f][m][l]);
                if (hr != fx::DD_OK)
                    return Fail("mode " + std::to_string(mode) + " in " + std::to_string(kFormats[f]) +
                                " at level " + std::to_string(kLevels[l]) + " failed with " + Hex(hr));
            }
        turns[f].resize(rotatingModes.size());
        for (std::size_t r = 0; r < rotatingModes.size(); ++r)
            for (std::size_t k = 0; k < kTurns.size(); ++k) {
                const fx::HRESULT hr =
                    scene.Render(rotatingModes[r], kRotationLevel, kTurns[k], turns[f][r][k]);
                if (hr != fx::DD_OK)
                    return Fail("mode " + std::to_string(rotatingModes[r]) + " at angle " +
                                std::to_string(kTurns[k].angle) + " failed with " + Hex(hr));
            }
    }

    std::vector<Group> groups;
    for (std::size_t m = 0; m < modes.size(); ++m) {
        bool levelsMatter = false;
        for (std::size_t f = 0; f < kFormats.size(); ++f)
            for (std::size_t l = 1; l < kLevels.size(); ++l)
                levelsMatter |= renders[f][m][l] != renders[f][m][0];
        Group g;
        for (std::size_t f = 0; f < kFormats.size(); ++f) {
            const fx::FxMode mode = modes[m].entry->mode;
            const fx::FxMode runsAs = kFormats[f] == 555 ? modes[m].variant : mode;
            const std::size_t shown = levelsMatter ? kLevels.size() : 1;
            for (std::size_t l = 0; l < shown; ++l)
                g.push_back({kFormats[f], mode, runsAs, modes[m].entry->name,
                             levelsMatter ? LevelText(kLevels[l]) : "any level",
                             std::move(renders[f][m][l])});
        }
        groups.push_back(std::move(g));
    }
    for (std::size_t r = 0; r < rotatingModes.size(); ++r) {
        const fx::FxMode mode = rotatingModes[r];
        const fx::FxModeEntry* e = fx::FxModeFind(mode);
        if (!e || !e->name) continue;
        Group g;
        for (std::size_t f = 0; f < kFormats.size(); ++f)
            for (std::size_t k = 0; k < kTurns.size(); ++k) {
                const std::string detail =
                    std::to_string(kTurns[k].angle) + "°  ×" + std::to_string(kTurns[k].scale) + "/128";
                g.push_back({kFormats[f], mode, e->RunsAs(static_cast<fx::FxFormat>(kFormats[f])), e->name,
                             detail, std::move(turns[f][r][k])});
            }
        groups.push_back(std::move(g));
    }

    // The transform row: 565, keyed copy.
    if (!scene.Open(assets, 565, error)) return Fail(error);
    Group transforms;
    for (const TransformTile& tt : kTransforms) {
        Pixels px;
        if (!scene.RenderTransformed(tt, px))
            return Fail(std::string("the transform tile \"") + tt.name + "\" failed");
        transforms.push_back({565, 12, 12, tt.name, tt.detail, std::move(px)});
    }
    groups.push_back(std::move(transforms));

    // The alpha row: 565.
    if (!scene.MakeAlphaSources()) return Fail("the alpha row's sources could not be made");
    // Two rows: the pictures drawn in place, then turned and scaled.
    const auto alphaRow = [&](std::span<const AlphaTile> tiles) {
        Group alphas;
        for (const AlphaTile& at : tiles) {
            Pixels px;
            if (!scene.RenderAlpha(at, px))
                return Fail(std::string("the alpha tile \"") + at.name + "\" failed");
            alphas.push_back({565, 0, 0, at.name, at.detail, std::move(px)});
        }
        groups.push_back(std::move(alphas));
        return 0;
    };
    if (const int failed = alphaRow(kAlphaTiles)) return failed;
    if (const int failed = alphaRow(kAlphaTurnedTiles)) return failed;

    int rows = 0;
    const std::vector<Placed> placed = Place(groups, rows);
    Canvas canvas(kSheetWidth, SheetHeight(rows), kPaper);

    DrawText(canvas, bold, 26, kMargin, kMargin + 24, kTitleInk, "Lumora FX — every drawing mode");
    const char* notes[] = {
        "ship04.bmp (64, 64)–(192, 192) drawn by DDFxBlt over a 192 × 192 crop of back.bmp at (300, 200), "
        "destLevel 20, "
        "in 565 and in 555 (\"555 as N\": the 555 variant the library runs).",
        "Each mode at the levels 0, 8, 16 and 32; \"any level\" where the four results are the same. Then "
        "the rotating "
        "modes at other angles and scales (mode 14 at level 16); then the transform call (565, keyed "
        "copy); then sources with alpha and the conversions to 565 (fx/alpha.h); last row: sources with "
        "alpha through the transform.",
    };
    for (int i = 0; i < 2; ++i)
        DrawText(canvas, regular, 13, kMargin, kMargin + 52 + i * 18, kNoteInk, notes[i]);

    for (const Placed& p : placed)
        DrawTile(canvas, regular, bold, kMargin + p.column * kCellWidth,
                 kMargin + kHeaderHeight + p.row * kCellHeight, *p.tile);

    if (!WritePng(output, canvas, error)) return Fail(error);
    std::printf("%s: %d x %d, %zu tiles\n", output.c_str(), canvas.width(), canvas.height(), placed.size());
    return 0;
}
