// Lumora FX — MemorySurface: a Surface over owned or borrowed 16-bit pixels.
#include "fx/memory_surface.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "fx_internal.h"

namespace fx {

namespace {

bool Within(const RECT& r, std::int32_t width, std::int32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= width &&
           r.bottom <= height;
}

// Locks any Surface for reading and unlocks it when the copy is done.
class SourceLock {
  public:
    explicit SourceLock(Surface* s) : surface_(s) {
        desc_.dwSize = kSurfaceDescSize;
        result_ = surface_->Lock(nullptr, &desc_, DDLOCK_WAIT, nullptr);
        if (result_ == DD_OK && !desc_.lpSurface) result_ = DDERR_GENERIC;
    }
    ~SourceLock() {
        if (result_ == DD_OK || desc_.lpSurface) surface_->Unlock(desc_.lpSurface);
    }
    SourceLock(const SourceLock&) = delete;
    SourceLock& operator=(const SourceLock&) = delete;

    HRESULT result() const { return result_; }
    const DDSURFACEDESC& desc() const { return desc_; }
    const std::uint16_t* row(std::int32_t y) const {
        return reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(desc_.lpSurface) +
                                                      static_cast<std::ptrdiff_t>(y) * desc_.lPitch);
    }

  private:
    Surface* surface_;
    DDSURFACEDESC desc_;
    HRESULT result_;
};

// The source's key when the caller asked for keying; false when it has none.
bool SourceKey(Surface* src, bool wanted, bool& keyed, std::uint16_t& key) {
    keyed = false;
    if (!wanted) return true;
    DDCOLORKEY ck;
    if (Failed(src->GetColorKey(DDCKEY_SRCBLT, &ck))) return false;
    keyed = true;
    key = static_cast<std::uint16_t>(ck.dwColorSpaceLowValue);
    return true;
}

// A row copied onto itself goes pixel by pixel from the left, so it reads what it wrote (`sameRow`);
// other rows take the keyed copy of the current path.
void CopyRow(std::uint16_t* d, const std::uint16_t* s, std::int32_t w, bool keyed, std::uint16_t key,
             bool sameRow) {
    if (!keyed) {
        std::memmove(d, s, 2 * static_cast<std::size_t>(w));
        return;
    }
    FxCopyRows({reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<std::uint8_t*>(d), 0, 0, w, 1},
               true, key, sameRow);
}

// The rows of another surface, top to bottom: h rows of w pixels from s (sPitch bytes apart) to d,
// in one call of the current path's copy or keyed copy (the copy moves rows without a gap on both
// sides, in areas that do not overlap, as one block).
void CopyRows(std::uint16_t* d, std::ptrdiff_t dPitch, const std::uint16_t* s, std::ptrdiff_t sPitch,
              std::int32_t w, std::int32_t h, bool keyed, std::uint16_t key) {
    FxCopyRows(
        {reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<std::uint8_t*>(d), sPitch, dPitch, w, h},
        keyed, key);
}

} // namespace

namespace {
struct Masks {
    std::uint32_t red, green, blue;
};
// The channels of the 16-bit words as stored (a byte-swapped format's masks are swapped too).
template <class F> struct MasksOf {
    static constexpr Masks value{F::Stored(F::redMask), F::Stored(F::greenMask), F::Stored(F::blueMask)};
};
} // namespace

// The description of a format's pixels (another number: the first format's).
DDPIXELFORMAT FxPixelFormat(std::int32_t format) {
    static constexpr auto kMasks = FxPerFormat<MasksOf>();
    const Masks& m = kMasks[static_cast<std::size_t>(FxFormatIndex(static_cast<FxFormat>(format)))];
    DDPIXELFORMAT pf;
    pf.dwSize = kPixelFormatSize;
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = 16;
    pf.dwRBitMask = m.red;
    pf.dwGBitMask = m.green;
    pf.dwBBitMask = m.blue;
    return pf;
}

// malloc and free behind new (std::nothrow) and delete: null when memory runs out, on a target whose
// C++ library aborts in operator new as well as on one where it throws. The calls below pass a
// std::nothrow_t of their own, not the C++ runtime's std::nothrow object, so that nothing of that
// runtime is linked.
void* MemorySurface::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size);
}
void MemorySurface::operator delete(void* p) noexcept {
    std::free(p);
}
void MemorySurface::FreePixels::operator()(std::uint16_t* pixels) const noexcept {
    std::free(pixels);
}

MemorySurface::MemorySurface(std::uint16_t* pixels, std::int32_t width, std::int32_t height,
                             std::int32_t pitch, const DDPIXELFORMAT& format, std::uint32_t caps)
    : pixels_(pixels), width_(width), height_(height), pitch_(pitch), format_(format), caps_(caps) {}

std::unique_ptr<MemorySurface> MemorySurface::Create(std::int32_t width, std::int32_t height,
                                                     std::int32_t format, std::uint32_t caps) {
    if (width <= 0 || height <= 0 || !FxFormatSupported(static_cast<FxFormat>(format))) return nullptr;
    if (width > (1 << 15) || height > (1 << 15)) return nullptr;
    const std::int32_t pitch = (2 * width + 3) & ~3;
    std::unique_ptr<MemorySurface> s(
        new (std::nothrow_t{}) MemorySurface(nullptr, width, height, pitch, FxPixelFormat(format), caps));
    if (!s) return nullptr;
    // Zeroed pixels from calloc: a failed allocation is null, as for the object above, without
    // exceptions. At most 2^30 pixels (32768 rows of 32768), which fits a 32-bit size_t.
    const std::size_t count = static_cast<std::size_t>(pitch / 2) * static_cast<std::size_t>(height);
    s->owned_.reset(static_cast<std::uint16_t*>(std::calloc(count, sizeof(std::uint16_t))));
    if (!s->owned_) return nullptr;
    s->pixels_ = s->owned_.get();
    return s;
}

std::unique_ptr<MemorySurface> MemorySurface::Wrap(std::uint16_t* pixels, std::int32_t width,
                                                   std::int32_t height, std::int32_t pitch,
                                                   std::int32_t format, std::uint32_t caps) {
    if (!pixels || width <= 0 || height <= 0 || !FxFormatSupported(static_cast<FxFormat>(format)))
        return nullptr;
    if (pitch % 2 != 0 || pitch / 2 < width) return nullptr;
    return std::unique_ptr<MemorySurface>(
        new (std::nothrow_t{}) MemorySurface(pixels, width, height, pitch, FxPixelFormat(format), caps));
}

void MemorySurface::FillDescription(DDSURFACEDESC* desc) const {
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<std::uint32_t>(width_);
    desc->dwHeight = static_cast<std::uint32_t>(height_);
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps = caps_;
    desc->ddckCKSrcBlt = colorKey_;
}

HRESULT MemorySurface::Lock(RECT* rect, DDSURFACEDESC* desc, std::uint32_t, void* event) {
    if (!desc || desc->dwSize != kSurfaceDescSize || event) return DDERR_INVALIDPARAMS;
    if (rect && !Within(*rect, width_, height_)) return DDERR_INVALIDRECT;
    if (locked_) return DDERR_SURFACEBUSY;
    locked_ = true;
    FillDescription(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    std::uint16_t* top = pixels_;
    if (rect) top = row(rect->top) + rect->left;
    desc->lpSurface = top;
    return DD_OK;
}

HRESULT MemorySurface::Unlock(void*) {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
}

HRESULT MemorySurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (!desc || desc->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
    FillDescription(desc);
    desc->lpSurface = nullptr;
    return DD_OK;
}

HRESULT MemorySurface::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format || format->dwSize != kPixelFormatSize) return DDERR_INVALIDPARAMS;
    *format = format_;
    return DD_OK;
}

HRESULT MemorySurface::BltFast(std::int32_t x, std::int32_t y, Surface* src, const RECT* srcRect,
                               std::uint32_t flags) {
    if (!src) return DDERR_INVALIDPARAMS;
    if (locked_) return DDERR_SURFACEBUSY;
    bool keyed;
    std::uint16_t key = 0;
    if (!SourceKey(src, (flags & DDBLTFAST_SRCCOLORKEY) != 0, keyed, key)) return DDERR_NOCOLORKEY;

    auto copy = [&](auto rowOf, std::int32_t srcWidth, std::int32_t srcHeight,
                    std::ptrdiff_t srcPitch) -> HRESULT {
        const RECT r = srcRect ? *srcRect : RECT{0, 0, srcWidth, srcHeight};
        if (!Within(r, srcWidth, srcHeight)) return DDERR_INVALIDRECT;
        const std::int64_t w = r.right - r.left, h = r.bottom - r.top;
        if (x < 0 || y < 0 || x + w > width_ || y + h > height_) return DDERR_INVALIDRECT;
        const auto width = static_cast<std::int32_t>(w);
        if (src != this) {
            CopyRows(row(y) + x, pitch_, rowOf(r.top) + r.left, srcPitch, width, static_cast<std::int32_t>(h),
                     keyed, key);
            return DD_OK;
        }
        // Rows go bottom-up when the copy moves down within one surface, so none is overwritten
        // before it is read.
        const bool upward = y > r.top;
        for (std::int32_t n = 0; n < h; ++n) {
            const std::int32_t i = upward ? static_cast<std::int32_t>(h) - 1 - n : n;
            CopyRow(row(y + i) + x, rowOf(r.top + i) + r.left, width, keyed, key, src == this && y == r.top);
        }
        return DD_OK;
    };
    if (src == this) return copy([this](std::int32_t sy) { return row(sy); }, width_, height_, pitch_);

    SourceLock lock(src);
    if (lock.result() != DD_OK) return lock.result();
    return copy([&lock](std::int32_t sy) { return lock.row(sy); },
                static_cast<std::int32_t>(lock.desc().dwWidth),
                static_cast<std::int32_t>(lock.desc().dwHeight), lock.desc().lPitch);
}

HRESULT MemorySurface::Blt(const RECT* dstRect, Surface* src, const RECT* srcRect, std::uint32_t flags,
                           const DDBLTFX* bltFx) {
    if (!src) return DDERR_INVALIDPARAMS;
    if ((flags & DDBLT_ROP) && (!bltFx || bltFx->dwROP != SRCCOPY)) return DDERR_UNSUPPORTED;
    if (locked_) return DDERR_SURFACEBUSY;
    bool keyed;
    std::uint16_t key = 0;
    if (!SourceKey(src, (flags & DDBLT_KEYSRC) != 0, keyed, key)) return DDERR_NOCOLORKEY;

    const RECT d = dstRect ? *dstRect : RECT{0, 0, width_, height_};
    if (!Within(d, width_, height_)) return DDERR_INVALIDRECT;

    // The lock lives on the stack: a copy takes nothing from the heap.
    std::optional<SourceLock> lock;
    std::int32_t srcWidth = width_, srcHeight = height_;
    const MemorySurface* self = this;
    if (src != this) {
        lock.emplace(src);
        if (lock->result() != DD_OK) return lock->result();
        srcWidth = static_cast<std::int32_t>(lock->desc().dwWidth);
        srcHeight = static_cast<std::int32_t>(lock->desc().dwHeight);
    }
    const RECT s = srcRect ? *srcRect : RECT{0, 0, srcWidth, srcHeight};
    if (!Within(s, srcWidth, srcHeight)) return DDERR_INVALIDRECT;
    auto srcRow = [&](std::int32_t sy) { return lock ? lock->row(sy) : self->row(sy); };

    const std::int64_t dw = d.right - d.left, dh = d.bottom - d.top;
    const std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw == sw && dh == sh) {
        if (lock) {
            CopyRows(row(d.top) + d.left, pitch_, lock->row(s.top) + s.left, lock->desc().lPitch,
                     static_cast<std::int32_t>(dw), static_cast<std::int32_t>(dh), keyed, key);
            return DD_OK;
        }
        const bool upward = src == this && d.top > s.top;
        for (std::int64_t n = 0; n < dh; ++n) {
            const auto i = static_cast<std::int32_t>(upward ? dh - 1 - n : n);
            CopyRow(row(d.top + i) + d.left, srcRow(s.top + i) + s.left, static_cast<std::int32_t>(dw), keyed,
                    key, src == this && d.top == s.top);
        }
        return DD_OK;
    }
    if (src == this) return DDERR_UNSUPPORTED; // a stretch within one surface would read its own output
    // Nearest neighbour: destination pixel i takes source pixel floor(i × sw / dw).
    for (std::int64_t j = 0; j < dh; ++j) {
        const std::uint16_t* sr = srcRow(static_cast<std::int32_t>(s.top + j * sh / dh)) + s.left;
        std::uint16_t* dr = row(d.top + static_cast<std::int32_t>(j)) + d.left;
        for (std::int64_t i = 0; i < dw; ++i) {
            const std::uint16_t p = sr[i * sw / dw];
            if (!keyed || p != key) dr[i] = p;
        }
    }
    return DD_OK;
}

HRESULT MemorySurface::SetColorKey(std::uint32_t flags, const DDCOLORKEY* key) {
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    if (!key) {
        hasColorKey_ = false;
        colorKey_ = {};
        return DD_OK;
    }
    colorKey_ = *key;
    hasColorKey_ = true;
    return DD_OK;
}

HRESULT MemorySurface::GetColorKey(std::uint32_t flags, DDCOLORKEY* key) {
    if (!(flags & DDCKEY_SRCBLT) || !key) return DDERR_INVALIDPARAMS;
    if (!hasColorKey_) return DDERR_NOCOLORKEY;
    *key = colorKey_;
    return DD_OK;
}

HRESULT MemorySurface::GetBltStatus(std::uint32_t) {
    return DD_OK;
}

HRESULT MemorySurface::Restore() {
    return DD_OK;
}

} // namespace fx
