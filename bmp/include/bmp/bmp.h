// Lumora BMP reading — Windows bitmap files decoded without any platform, for the demo's loader
// (through the platform layer's LoadImage), the gallery and the web playground.
//
// Layouts read:
//   - 1, 2, 4 or 8 bits a pixel with a palette, 16 bits as 5-5-5, 24 bits, or 32 bits as 8-8-8
//     (the fourth byte unused or alpha), uncompressed (BI_RGB), rows bottom-up or top-down;
//   - run-length coded 8-bit (BI_RLE8) or 4-bit (BI_RLE4) pixels, rows bottom-up; pixels the
//     codes skip (delta and end-of-line escapes) take palette entry 0;
//   - bit fields (BI_BITFIELDS, not in the 64-byte OS/2 header) at 16 and 32 bits: red, green and
//     blue masks that are each one run of contiguous bits and do not overlap, in any order and
//     position. A channel of up to 8 bits is scaled to 8 bits and rounded down (5 bits x:
//     x * 255 / 31; for 1, 2 and 4 bits that is repeating its bits), a wider one keeps its top 8
//     bits. The rounding is SDL's, so that every 16-bit pixel stays what the loader drew when it
//     decoded with SDL. Alpha (a mask in headers of 56 bytes or more, or the fourth byte) is
//     dropped.
// Anything else is no picture (see Refusal). Everything is checked on the file's bytes before
// anything is allocated for the picture or decoded, so a short file claiming an enormous picture
// costs nothing; a picture is held in the form its file codes it (palette indices, 1 byte a pixel,
// or the file's own rows) and turned into colours one row at a time when it is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bmp {

// Widest and highest picture taken.
constexpr std::int32_t kMaxSide = 1 << 15;
// What a file may hold beyond 4 bytes a pixel of the caller's limit (the most any layout read
// needs for its pixels, run-length codes included): headers, palette, bit fields, a gap before the
// pixels, a colour profile after them.
constexpr std::int64_t kFileHeadroomBytes = std::int64_t{1} << 20;
// Pixels a run-length coded row may draw past the picture's width (encoders that fill the row's
// last byte or its 32-bit padding) before the codes count as drawing far outside the picture.
constexpr std::int64_t kRleSlackPerRow = 8;

// Why a file is no picture.
enum class Refusal {
    None,
    Unreadable,      // the file cannot be opened or read whole
    FileTooLong,     // longer than 4 bytes a pixel of the limit and kFileHeadroomBytes
    NotBmp,          // no "BM" at the start, or headers cut short
    BadSize,         // width or height 0, negative width, or a side over kMaxSide
    OverLimit,       // more pixels than the caller's limit
    UnknownLayout,   // bit count, compression or bit-field masks not among those read
    PixelsPastEnd,   // uncompressed rows that end past the end of the file
    PaletteIndex,    // an uncompressed pixel naming a palette entry the file does not have
    RunsWithoutEnd,  // run-length codes without their end-of-picture code within the file
    RunsPastPicture, // run-length codes drawing more than (width + kRleSlackPerRow) × height
};
const char* RefusalText(Refusal refusal);

// What decoding cost: the bytes allocated for the picture (beyond the file's own bytes, which the
// picture keeps) and the pixels decoded into it. Both 0 for a refused file.
struct DecodeCost {
    std::size_t bytesAllocated = 0;
    std::int64_t pixelsDecoded = 0;
};

// One colour channel of a direct-colour pixel word: (word >> shift >> dropped) & mask, then
// scaled to 8 bits (widened[]).
struct Channel {
    std::uint32_t shift = 0;
    std::uint32_t mask = 0;    // after the shift
    std::uint32_t dropped = 0; // low bits dropped from a channel wider than 8
    std::array<std::uint8_t, 256> widened{};
};

// A decoded picture.
class Picture {
  public:
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    bool empty() const { return width_ == 0; }
    // Row y (0 = top) as `width()` 0x00RRGGBB words into `out`.
    void Row(std::int32_t y, std::uint32_t* out) const;
    // The colour of pixel (x, y) as 0x00RRGGBB.
    std::uint32_t At(std::int32_t x, std::int32_t y) const;
    // The bytes the picture holds (its indices or the file's bytes).
    std::size_t StorageBytes() const { return indices_.size() + file_.size() + rgb_.size() * 4; }
    // The picture stretched (nearest neighbour) to width × height, held as colours: pixel (i, j)
    // takes (i * width() / width, j * height() / height).
    Picture Stretched(std::int32_t width, std::int32_t height) const;
    // A width × height picture of one colour, held as colours.
    static Picture Filled(std::int32_t width, std::int32_t height, std::uint32_t rgb);
    // Sets pixel (x, y) to 0x00RRGGBB; a picture held as indices or file rows is first turned
    // into colours.
    void Set(std::int32_t x, std::int32_t y, std::uint32_t rgb);

  private:
    friend Refusal Decode(std::vector<std::uint8_t> file, std::int64_t maxPixels, Picture& out,
                          DecodeCost* cost);
    enum class Kind { Indexed, Direct, Colours };
    Kind kind_ = Kind::Colours;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    // Indexed: one byte a pixel, rows top first, indexPitch_ apart; colours from the palette.
    std::vector<std::uint8_t> indices_;
    std::size_t indexPitch_ = 0;
    std::array<std::uint32_t, 256> palette_{};
    // Direct: the file's bytes; row y (from the top) at rowOffset(y), bytesPerPixel_ a pixel.
    std::vector<std::uint8_t> file_;
    std::size_t pixelOffset_ = 0;
    std::size_t stride_ = 0;
    bool topDown_ = false;
    std::uint32_t bytesPerPixel_ = 0;
    Channel red_, green_, blue_;
    // Colours: 0x00RRGGBB rows, top first.
    std::vector<std::uint32_t> rgb_;
};

// Decodes the bytes of a BMP file of at most maxPixels pixels (width × height) into `out`.
// Refusal::None on success; otherwise `out` is left empty. `cost`, when given, is filled in.
Refusal Decode(std::vector<std::uint8_t> file, std::int64_t maxPixels, Picture& out,
               DecodeCost* cost = nullptr);

// Reads a file whole when it holds at most maxBytes: Refusal::None, Unreadable or FileTooLong.
Refusal ReadFile(const char* path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes);

// ReadFile (at most 4 bytes a pixel of maxPixels and kFileHeadroomBytes) and Decode.
Refusal Load(const char* path, std::int64_t maxPixels, Picture& out, DecodeCost* cost = nullptr);

// 0x00RRGGBB to a 16-bit display pixel by truncation: 565 = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3,
// 555 = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3 (any format other than 555 is 565), so pure blue
// is 0x001F in both.
constexpr std::uint16_t Pack16(std::uint32_t rgb, int format) {
    const std::uint32_t r = (rgb >> 16) & 0xFFu, g = (rgb >> 8) & 0xFFu, b = rgb & 0xFFu;
    if (format == 555) return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

// Draws the picture over all of a 16-bit surface of width × height pixels (rows `pitch` bytes
// apart), stretched nearest neighbour as Picture::Stretched, colours packed by Pack16. One row of
// the picture is decoded at a time.
void Draw16(const Picture& picture, void* pixels, std::ptrdiff_t pitch, std::int32_t width,
            std::int32_t height, int format);

} // namespace bmp
