// A desktop program to start from: a PNG with alpha (stb_image) drawn over a 565 background with
// the library's alpha calls, the 565 frame shown in an SDL2 window through the library's widening
// conversion.
//
//   lumora_sdl_example [picture.png] [--frames N] [--save frame.ppm]
//
// Without --frames it runs until the window is closed (or ESC); --save writes the first frame's
// window pixels as a binary PPM. With SDL_VIDEODRIVER=dummy it runs without a display.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include "fx/alpha.h"
#include "scene.h"

namespace {

bool SavePpm(const char* path, const std::vector<std::uint32_t>& argb, int w, int h) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (std::uint32_t p : argb) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* picture = LUMORA_EXAMPLE_PICTURE;
    const char* save = nullptr;
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            save = argv[++i];
        else
            picture = argv[i];
    }

    // The picture as stb_image gives it (bytes R, G, B, A), then as the 0xAARRGGBB words of Argb8888.
    int w = 0, h = 0, channels = 0;
    unsigned char* rgba = stbi_load(picture, &w, &h, &channels, 4);
    if (!rgba) {
        std::fprintf(stderr, "cannot read %s: %s\n", picture, stbi_failure_reason());
        return 1;
    }
    std::vector<std::uint32_t> sprite = example::ArgbFromRgba(rgba, w, h);
    stbi_image_free(rgba);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Lumora FX: alpha over 565", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, example::kWidth, example::kHeight, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     example::kWidth, example::kHeight)
                 : nullptr;
    if (!texture) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }

    example::Scene scene(sprite, w, h);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(example::kWidth) * example::kHeight);
    bool running = true;
    for (long frame = 0; running && (frames < 0 || frame < frames); ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
                running = false;
        scene.Draw(static_cast<int>(frame));
        // The 565 frame widened for the 32-bit window.
        if (scene.Show(shown.data()) != fx::FxResult::Ok) return 1;
        if (frame == 0 && save && !SavePpm(save, shown, example::kWidth, example::kHeight)) {
            std::fprintf(stderr, "cannot write %s\n", save);
            return 1;
        }
        SDL_UpdateTexture(texture, nullptr, shown.data(), 4 * example::kWidth);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        if (frames < 0) SDL_Delay(16);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
