// Fuzzes the picture loader: the input is the bytes of a BMP file, written to a private temporary
// folder and loaded the way the demo loads its pictures (decode, convert to the display's 16 bits,
// stretch into a surface), on the headless backend, with a limit of kFuzzMaxPixels pixels:
//   - DDBitmapLoad at the picture's own size and at a stretched size;
//   - DDBitmapReload into a surface over a buffer with guard bytes before, after and at the end
//     of every row, in 565 and 555.
// Every outcome must be a whole picture or a missing one: no crash, no guard byte changed, a
// failed reload leaves the surface as it was, a stretched load has the size asked for, the two
// loads and the reload agree on whether the picture exists, and no bitmap or context is left.
// The limit keeps every input's cost near that of a 256 x 256 picture: a file claiming more is
// refused before anything is allocated for it or decoded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ddbitmap.h"
#include "fuzz_guard.h"
#include "platform/ddraw.h"
#include "platform/headless.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr std::int64_t kFuzzMaxPixels = 256 * 256;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_bmp: %s\n", what);
    std::abort();
}

// A private folder for the one file each input is written to, in TMPDIR when set, else in
// memory (/dev/shm) where there is one; removed at a normal exit (a crash leaves it behind).
struct Scratch {
    Scratch() {
        const fs::path base = std::getenv("TMPDIR") || !fs::exists("/dev/shm") ? fs::temp_directory_path()
                                                                               : fs::path("/dev/shm");
        dir = base / ("lumora_fuzz_bmp_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        file = (dir / "picture.bmp").string();
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::string file;
};

// A headless surface over w × h guarded pixels, `pad` spare pixels at the end of every row.
struct GuardedPixels : GuardedBytes {
    GuardedPixels(int w, int h, int pad) : GuardedBytes(w, h, pad) {
        // A pattern the loader is unlikely to write back, so a failed reload can be told apart.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto p = static_cast<std::uint16_t>(0x5A5A ^ (x * 31 + y * 7));
                std::memcpy(Pixel(x, y), &p, 2);
            }
        surface = HeadlessWrapSurface(pixels(), w, h, pitch);
        if (!surface) Fail("wrapped surface refused");
    }
    ~GuardedPixels() { surface->Release(); }
    IDirectDrawSurface* surface = nullptr;
};

// The size of a loaded surface; also checks the padding at the end of its rows is still zero
// (surfaces are created zeroed and the loader must write only the picture's pixels).
bool Describe(IDirectDrawSurface* surface, int& width, int& height) {
    DDSURFACEDESC desc;
    desc.dwSize = fx::kSurfaceDescSize;
    if (surface->Lock(nullptr, &desc, fx::DDLOCK_WAIT, nullptr) != fx::DD_OK)
        Fail("loaded surface will not lock");
    width = static_cast<int>(desc.dwWidth);
    height = static_cast<int>(desc.dwHeight);
    const auto* base = static_cast<const std::uint8_t*>(desc.lpSurface);
    bool clean = true;
    for (int y = 0; y < height && clean; ++y)
        for (int i = 2 * width; i < desc.lPitch; ++i)
            clean = clean && base[static_cast<std::ptrdiff_t>(y) * desc.lPitch + i] == 0;
    surface->Unlock(desc.lpSurface);
    return clean;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    HeadlessReset();
    // The input's length picks the display format and the sizes, so every seed tries others.
    HeadlessSetDisplay(size % 2 ? HeadlessDisplay::Rgb555 : HeadlessDisplay::Rgb565);
    {
        std::FILE* f = std::fopen(scratch.file.c_str(), "wb");
        if (!f) Fail("cannot write the scratch file");
        if (size && std::fwrite(data, 1, size, f) != size) Fail("short write of the scratch file");
        std::fclose(f);
    }
    IDirectDraw* directDraw = nullptr;
    if (DirectDrawCreate(nullptr, &directDraw, nullptr) != fx::DD_OK) Fail("no DirectDraw object");

    // Own size.
    IDirectDrawSurface* own = DDBitmapLoad(directDraw, scratch.file.c_str(), 0, 0, kFuzzMaxPixels);
    int ownW = 0, ownH = 0;
    if (own) {
        if (!Describe(own, ownW, ownH)) Fail("own-size load wrote past its rows");
        if (std::int64_t{ownW} * ownH > kFuzzMaxPixels) Fail("a picture over the limit was loaded");
        own->Release();
    }

    // Stretched to a size of its own.
    const int wantW = 1 + static_cast<int>(size % 41), wantH = 1 + static_cast<int>((size / 41) % 29);
    IDirectDrawSurface* stretched =
        DDBitmapLoad(directDraw, scratch.file.c_str(), wantW, wantH, kFuzzMaxPixels);
    if ((stretched != nullptr) != (own != nullptr)) Fail("own-size and stretched loads disagree");
    if (stretched) {
        int w = 0, h = 0;
        if (!Describe(stretched, w, h)) Fail("stretched load wrote past its rows");
        if (w != wantW || h != wantH) Fail("stretched load has another size");
        stretched->Release();
    }

    // Into a guarded surface of yet another size.
    {
        GuardedPixels target(1 + static_cast<int>((size / 7) % 37), 1 + static_cast<int>((size / 3) % 23),
                             static_cast<int>(size % 3));
        const std::vector<std::uint8_t> before = target.bytes;
        const HRESULT hr = DDBitmapReload(target.surface, scratch.file.c_str(), kFuzzMaxPixels);
        if (!target.GuardsIntact()) Fail("reload wrote outside the surface");
        if (hr != fx::DD_OK && target.bytes != before) Fail("failed reload changed the surface");
        if (hr != fx::DD_OK && hr != fx::E_FAIL) Fail("reload gave neither DD_OK nor E_FAIL");
        if ((hr == fx::DD_OK) != (own != nullptr)) Fail("load and reload disagree");
    }

    directDraw->Release();
    const HeadlessLiveObjects live = HeadlessLive();
    if (live.bitmaps != 0 || live.memoryContexts != 0 || live.surfaces != 0) Fail("objects left behind");
    return 0;
}
