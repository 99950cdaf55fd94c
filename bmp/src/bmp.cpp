// Lumora BMP reading — headers checked on the file's bytes, then pixels decoded into the
// picture's own form (see bmp/bmp.h).
#include "bmp/bmp.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bmp {
namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;
constexpr std::uint32_t kOs2HeaderSize = 64; // OS/2 2.x: compression 3 is not bit fields there

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}

// A mask as a channel: one run of contiguous bits, scaled to 8 bits (up to 8 bits wide) or cut
// to its top 8. False for an empty or broken mask.
bool MakeChannel(std::uint32_t mask, Channel& c) {
    if (mask == 0) return false;
    c.shift = 0;
    while (!(mask >> c.shift & 1u))
        ++c.shift;
    const std::uint32_t run = mask >> c.shift;
    if ((run & (run + 1)) != 0) return false; // not contiguous
    std::uint32_t bits = 0;
    while (bits < 32 && (run >> bits & 1u))
        ++bits;
    c.dropped = bits > 8 ? bits - 8 : 0;
    const std::uint32_t kept = bits - c.dropped;
    c.mask = (1u << kept) - 1u;
    for (std::uint32_t v = 0; v <= c.mask; ++v)
        c.widened[v] = static_cast<std::uint8_t>(v * 255u / c.mask);
    return true;
}

std::uint8_t ChannelOf(const Channel& c, std::uint32_t word) {
    return c.widened[(word >> c.shift >> c.dropped) & c.mask];
}

// Walks run-length codes from `at` the way the decoder reads them, drawing nothing: true when the
// end-of-picture code comes before the end of the file and the runs and literals name at most
// `budget` pixels in all. Decoding spends time on every pixel a run names, inside the picture or
// not, so a file of long runs would otherwise cost up to 128 pixels a byte whatever its size.
Refusal RleEndsWithin(const std::vector<std::uint8_t>& file, std::size_t at, bool fourBits,
                      std::int64_t budget) {
    while (at + 2 <= file.size()) {
        const std::uint32_t count = file[at], code = file[at + 1];
        at += 2;
        if (count != 0) { // a run of `count` pixels
            budget -= count;
            if (budget < 0) return Refusal::RunsPastPicture;
            continue;
        }
        if (code == 0) continue;             // end of line
        if (code == 1) return Refusal::None; // end of picture
        if (code == 2) {                     // delta: right and up by the next two bytes
            at += 2;
            continue;
        }
        budget -= code; // `code` pixels as they are, in whole bytes padded to a 16-bit word
        if (budget < 0) return Refusal::RunsPastPicture;
        const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
        at += bytes + (bytes & 1);
    }
    return Refusal::RunsWithoutEnd;
}

// Draws run-length codes (checked by RleEndsWithin) into rows of indices `pitch` apart, top row
// first: the codes start at the bottom row, and a pixel that falls outside the rows is dropped. A
// run past a row's end goes on into the padding and the row below in memory, as it would in any
// decoder that writes rows of `pitch` bytes.
std::int64_t DrawRle(const std::vector<std::uint8_t>& file, std::size_t at, bool fourBits,
                     std::vector<std::uint8_t>& rows, std::int64_t pitch, std::int64_t height) {
    const std::int64_t size = pitch * height;
    std::int64_t row = (height - 1) * pitch, x = 0, drawn = 0;
    auto put = [&](std::uint32_t index) {
        const std::int64_t spot = row + x++;
        if (spot >= 0 && spot < size) rows[static_cast<std::size_t>(spot)] = static_cast<std::uint8_t>(index);
        ++drawn;
    };
    while (at + 2 <= file.size()) {
        std::uint32_t count = file[at];
        const std::uint32_t code = file[at + 1];
        at += 2;
        if (count != 0) {
            if (!fourBits) {
                while (count--)
                    put(code);
            } else {
                for (std::uint32_t i = 0; i < count; ++i)
                    put(i & 1u ? code & 0x0Fu : code >> 4);
            }
            continue;
        }
        if (code == 0) {
            x = 0;
            row -= pitch;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            x += file[at];
            row -= static_cast<std::int64_t>(file[at + 1]) * pitch;
            at += 2;
        } else {
            for (std::uint32_t i = 0; i < code; ++i)
                put(fourBits ? (i & 1u ? file[at + i / 2] & 0x0Fu : file[at + i / 2] >> 4) : file[at + i]);
            const std::size_t bytes = fourBits ? (code + 1) / 2 : code;
            at += bytes + (bytes & 1);
        }
    }
    return drawn;
}

} // namespace

const char* RefusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return "a picture";
    case Refusal::Unreadable:
        return "the file cannot be read";
    case Refusal::FileTooLong:
        return "the file is longer than a picture within the limit needs";
    case Refusal::NotBmp:
        return "not a BMP file, or its headers are cut short";
    case Refusal::BadSize:
        return "a width or height of 0, a negative width, or a side over 32768 pixels";
    case Refusal::OverLimit:
        return "more pixels than the limit";
    case Refusal::UnknownLayout:
        return "a bit count, compression or bit-field masks that are not read";
    case Refusal::PixelsPastEnd:
        return "the pixel rows run past the end of the file";
    case Refusal::PaletteIndex:
        return "a pixel names a colour the palette does not have";
    case Refusal::RunsWithoutEnd:
        return "the run-length codes do not end within the file";
    case Refusal::RunsPastPicture:
        return "the run-length codes draw far more pixels than the picture has";
    }
    return "?";
}

Refusal Decode(std::vector<std::uint8_t> file, std::int64_t maxPixels, Picture& out, DecodeCost* cost) {
    out = Picture{};
    if (cost) *cost = DecodeCost{};
    if (file.size() < 18 || file[0] != 'B' || file[1] != 'M') return Refusal::NotBmp;
    const std::uint32_t headerSize = Le32(file, 14);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = kRgb, colours = 0, paletteEntryBytes = 4;
    bool topDown = false;
    if (headerSize == 12) {
        if (file.size() < 26) return Refusal::NotBmp;
        width = Le16(file, 18);
        height = Le16(file, 20);
        bits = Le16(file, 24);
        paletteEntryBytes = 3;
    } else {
        // All 40 bytes of the header are read; other sizes below 40 are not a header.
        if (headerSize < 40 || file.size() < 54) return Refusal::NotBmp;
        width = static_cast<std::int32_t>(Le32(file, 18));
        height = static_cast<std::int32_t>(Le32(file, 22));
        topDown = height < 0;
        if (topDown) height = -height;
        bits = Le16(file, 28);
        compression = Le32(file, 30);
        colours = Le32(file, 46);
    }
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return Refusal::BadSize;
    if (width * height > maxPixels) return Refusal::OverLimit;

    Picture p;
    p.width_ = static_cast<std::int32_t>(width);
    p.height_ = static_cast<std::int32_t>(height);
    bool layout = false;
    std::uint32_t masks[3] = {0, 0, 0};
    if (compression == kRgb) {
        layout = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        if (bits == 24 || bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    } else if (compression == kRle8 || compression == kRle4) {
        // Run-length coded pictures are bottom-up; one marked top-down is refused rather than
        // turned upside down.
        layout = bits == (compression == kRle8 ? 8u : 4u) && !topDown;
    } else if (compression == kBitFields && headerSize != kOs2HeaderSize) {
        // Red, green and blue masks follow the 40 bytes of the header, inside a longer one or
        // after it; an alpha mask comes next in headers of 56 bytes or more (and is not used).
        if (file.size() < (headerSize >= 56 ? 70u : 66u)) return Refusal::NotBmp;
        masks[0] = Le32(file, 54);
        masks[1] = Le32(file, 58);
        masks[2] = Le32(file, 62);
        const std::uint32_t inWord = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        layout = (bits == 16 || bits == 32) && !(masks[0] & masks[1]) && !(masks[0] & masks[2]) &&
                 !(masks[1] & masks[2]) && ((masks[0] | masks[1] | masks[2]) & ~inWord) == 0;
    }
    if (layout && bits >= 16)
        layout = MakeChannel(masks[0], p.red_) && MakeChannel(masks[1], p.green_) &&
                 MakeChannel(masks[2], p.blue_);
    if (!layout) return Refusal::UnknownLayout;

    const std::int64_t offset = Le32(file, 10);
    const std::int64_t size = static_cast<std::int64_t>(file.size());
    const std::int64_t rowBytes = (width * bits + 7) / 8, stride = (width * bits + 31) / 32 * 4;
    const bool runs = compression == kRle8 || compression == kRle4;
    if (runs) {
        const Refusal r = RleEndsWithin(file, static_cast<std::size_t>(std::min(offset, size)),
                                        compression == kRle4, (width + kRleSlackPerRow) * height);
        if (r != Refusal::None) return r;
    } else {
        // Every row whole within the file; the last one of fewer than 8 bits a pixel may lack its
        // padding. (A zero offset puts the rows at the start of the file, but they must still fit
        // after the smallest headers.)
        const std::int64_t start = offset != 0 ? offset : 26;
        if (start + rowBytes * height > size) return Refusal::PixelsPastEnd;
        if (offset + stride * (height - 1) + (bits < 8 ? rowBytes : stride) > size)
            return Refusal::PixelsPastEnd;
    }

    if (bits <= 8) {
        // The palette: the header's count of colours (0: all 2^bits, more than 2^bits: 2^bits),
        // B, G, R (and a byte unused) each, after the info header; a byte past the end of the
        // file reads as 255. Entries past the count are black.
        std::uint32_t count = colours == 0 ? 1u << bits : colours;
        count = std::min(count, 1u << bits);
        const std::size_t at = 14 + static_cast<std::size_t>(headerSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t e = at + i * paletteEntryBytes;
            auto byte = [&](std::size_t k) {
                return e + k < file.size() ? std::uint32_t{file[e + k]} : 0xFFu;
            };
            p.palette_[i] = byte(2) << 16 | byte(1) << 8 | byte(0);
        }
        if (!runs) {
            // Every pixel must name one of the palette's colours.
            for (std::int64_t y = 0; y < height; ++y) {
                const std::uint8_t* row = file.data() + offset + y * stride;
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint32_t shift = static_cast<std::uint32_t>(8 - bits - (x * bits) % 8);
                    const std::uint32_t index =
                        (std::uint32_t{row[x * bits / 8]} >> shift) & ((1u << bits) - 1u);
                    if (index >= count) return Refusal::PaletteIndex;
                }
            }
        }
        p.kind_ = Picture::Kind::Indexed;
        p.indexPitch_ = static_cast<std::size_t>((width + 3) & ~std::int64_t{3});
        p.indices_.assign(p.indexPitch_ * static_cast<std::size_t>(height), 0);
        std::int64_t decoded = 0;
        if (runs) {
            decoded = DrawRle(file, static_cast<std::size_t>(offset), compression == kRle4, p.indices_,
                              static_cast<std::int64_t>(p.indexPitch_), height);
        } else {
            for (std::int64_t y = 0; y < height; ++y) {
                const std::uint8_t* row = file.data() + offset + y * stride;
                std::uint8_t* to = p.indices_.data() +
                                   static_cast<std::size_t>(topDown ? y : height - 1 - y) * p.indexPitch_;
                for (std::int64_t x = 0; x < width; ++x) {
                    const std::uint32_t shift = static_cast<std::uint32_t>(8 - bits - (x * bits) % 8);
                    to[x] = static_cast<std::uint8_t>((std::uint32_t{row[x * bits / 8]} >> shift) &
                                                      ((1u << bits) - 1u));
                }
            }
            decoded = width * height;
        }
        if (cost) *cost = DecodeCost{p.indices_.size(), decoded};
    } else {
        // Direct colours stay in the file's bytes, decoded a row at a time when read.
        p.kind_ = Picture::Kind::Direct;
        p.pixelOffset_ = static_cast<std::size_t>(offset);
        p.stride_ = static_cast<std::size_t>(stride);
        p.topDown_ = topDown;
        p.bytesPerPixel_ = bits / 8;
        p.file_ = std::move(file);
    }
    out = std::move(p);
    return Refusal::None;
}

void Picture::Row(std::int32_t y, std::uint32_t* out) const {
    const std::size_t w = static_cast<std::size_t>(width_);
    switch (kind_) {
    case Kind::Indexed: {
        const std::uint8_t* row = indices_.data() + static_cast<std::size_t>(y) * indexPitch_;
        for (std::size_t x = 0; x < w; ++x)
            out[x] = palette_[row[x]];
        break;
    }
    case Kind::Direct: {
        const std::size_t fileRow = static_cast<std::size_t>(topDown_ ? y : height_ - 1 - y);
        const std::uint8_t* p = file_.data() + pixelOffset_ + fileRow * stride_;
        for (std::size_t x = 0; x < w; ++x, p += bytesPerPixel_) {
            std::uint32_t word = 0;
            for (std::uint32_t b = 0; b < bytesPerPixel_; ++b)
                word |= static_cast<std::uint32_t>(p[b]) << (8 * b);
            out[x] = static_cast<std::uint32_t>(ChannelOf(red_, word)) << 16 |
                     static_cast<std::uint32_t>(ChannelOf(green_, word)) << 8 | ChannelOf(blue_, word);
        }
        break;
    }
    case Kind::Colours:
        std::copy_n(rgb_.data() + static_cast<std::size_t>(y) * w, w, out);
        break;
    }
}

std::uint32_t Picture::At(std::int32_t x, std::int32_t y) const {
    const std::size_t w = static_cast<std::size_t>(width_);
    switch (kind_) {
    case Kind::Indexed:
        return palette_[indices_[static_cast<std::size_t>(y) * indexPitch_ + static_cast<std::size_t>(x)]];
    case Kind::Direct: {
        const std::size_t fileRow = static_cast<std::size_t>(topDown_ ? y : height_ - 1 - y);
        const std::uint8_t* p =
            file_.data() + pixelOffset_ + fileRow * stride_ + static_cast<std::size_t>(x) * bytesPerPixel_;
        std::uint32_t word = 0;
        for (std::uint32_t b = 0; b < bytesPerPixel_; ++b)
            word |= static_cast<std::uint32_t>(p[b]) << (8 * b);
        return static_cast<std::uint32_t>(ChannelOf(red_, word)) << 16 |
               static_cast<std::uint32_t>(ChannelOf(green_, word)) << 8 | ChannelOf(blue_, word);
    }
    case Kind::Colours:
        return rgb_[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
    }
    return 0;
}

Picture Picture::Stretched(std::int32_t width, std::int32_t height) const {
    Picture s;
    s.kind_ = Kind::Colours;
    s.width_ = width;
    s.height_ = height;
    s.rgb_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width_));
    std::int64_t decodedRow = -1;
    for (std::int32_t j = 0; j < height; ++j) {
        const std::int64_t sy = std::int64_t{j} * height_ / height;
        if (sy != decodedRow) Row(static_cast<std::int32_t>(sy), row.data());
        decodedRow = sy;
        for (std::int32_t i = 0; i < width; ++i)
            s.rgb_[static_cast<std::size_t>(j) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(i)] =
                row[static_cast<std::size_t>(std::int64_t{i} * width_ / width)];
    }
    return s;
}

Picture Picture::Filled(std::int32_t width, std::int32_t height, std::uint32_t rgb) {
    Picture p;
    p.width_ = width;
    p.height_ = height;
    p.rgb_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), rgb);
    return p;
}

void Picture::Set(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    if (kind_ != Kind::Colours) *this = Stretched(width_, height_);
    rgb_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = rgb;
}

Refusal ReadFile(const char* path, std::int64_t maxBytes, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return Refusal::Unreadable;
    Refusal r = Refusal::Unreadable;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > maxBytes) {
            r = Refusal::FileTooLong;
        } else if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) r = Refusal::None;
        }
    }
    std::fclose(f);
    if (r != Refusal::None) bytes.clear();
    return r;
}

Refusal Load(const char* path, std::int64_t maxPixels, Picture& out, DecodeCost* cost) {
    out = Picture{};
    if (cost) *cost = DecodeCost{};
    std::vector<std::uint8_t> file;
    const Refusal r = ReadFile(path, 4 * std::max(maxPixels, std::int64_t{0}) + kFileHeadroomBytes, file);
    if (r != Refusal::None) return r;
    return Decode(std::move(file), maxPixels, out, cost);
}

void Draw16(const Picture& picture, void* pixels, std::ptrdiff_t pitch, std::int32_t width,
            std::int32_t height, int format) {
    if (picture.empty() || !pixels || width <= 0 || height <= 0) return;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(picture.width()));
    std::int64_t decodedRow = -1;
    for (std::int32_t j = 0; j < height; ++j) {
        const std::int64_t sy = std::int64_t{j} * picture.height() / height;
        if (sy != decodedRow) picture.Row(static_cast<std::int32_t>(sy), row.data());
        decodedRow = sy;
        auto* to = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(pixels) + j * pitch);
        for (std::int32_t i = 0; i < width; ++i)
            to[i] = Pack16(row[static_cast<std::size_t>(std::int64_t{i} * picture.width() / width)], format);
    }
}

} // namespace bmp
