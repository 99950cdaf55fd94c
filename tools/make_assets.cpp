// Lumora tools — draws the demo's two pictures, our own work, as 24-bit BMP files:
//   back.bmp    640 x 480: a star field with nebulae and a ringed planet, textured enough that
//               blends, darkening and shadows show;
//   ship04.bmp  256 x 256: a spaceship whose hull lies inside (64, 64)-(192, 192); every other
//               pixel is pure blue RGB(0, 0, 255), and no hull pixel turns into the colour key
//               0x001F in 565 or 555.
// Usage: make_assets [output folder]   (default: the current folder)
// The drawing is deterministic (own hash noise, fixed seeds), so the files are reproducible.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Add(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb Scale(Rgb a, double s) {
    return {a.r * s, a.g * s, a.b * s};
}

struct Picture {
    int width, height;
    std::vector<Rgb> px;
    Picture(int w, int h, Rgb fill) : width(w), height(h), px(static_cast<std::size_t>(w * h), fill) {}
    Rgb& at(int x, int y) { return px[static_cast<std::size_t>(y * width + x)]; }
};

std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

double Lattice(int x, int y, std::uint32_t seed) {
    const std::uint32_t h =
        Hash(static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed);
    return static_cast<double>(h & 0xFFFFFFu) / 16777215.0;
}

// Smooth value noise in 0..1.
double Noise(double x, double y, std::uint32_t seed) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const double fx = x - xi, fy = y - yi;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Lattice(xi, yi, seed), b = Lattice(xi + 1, yi, seed);
    const double c = Lattice(xi, yi + 1, seed), d = Lattice(xi + 1, yi + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

double Fbm(double x, double y, std::uint32_t seed) {
    double sum = 0, amp = 0.5, freq = 1;
    for (int o = 0; o < 5; ++o) {
        sum += amp * Noise(x * freq, y * freq, seed + static_cast<std::uint32_t>(o) * 101u);
        amp *= 0.5;
        freq *= 2.03;
    }
    return sum / 0.96875;
}

std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

bool Save(Picture& p, const std::string& path, bool guardKey) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 24, SDL_PIXELFORMAT_BGR24);
    if (!s) return false;
    auto* base = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < p.height; ++y) {
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t r = Byte(p.at(x, y).r), g = Byte(p.at(x, y).g), b = Byte(p.at(x, y).b);
            // Only the exact key colour may turn into 0x001F: r < 8 and g < 8 and b >= 248 do in
            // both formats, so such a drawn pixel gets a little red.
            if (guardKey && r < 8 && g < 8 && b >= 248 && !(r == 0 && g == 0 && b == 255)) r = 8;
            row[3 * x + 0] = b; // BGR24 is stored blue first
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    const bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void DrawBackground(Picture& p) {
    const Rgb deep{4, 6, 22}, high{18, 12, 40};
    const Rgb violet{120, 50, 150}, teal{30, 120, 140}, rose{170, 70, 90};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double u = x / 160.0, v = y / 160.0;
            Rgb c = Mix(deep, high, static_cast<double>(y) / p.height);
            const double n1 = std::pow(Fbm(u, v, 11), 2.2), n2 = std::pow(Fbm(u * 1.7 + 3, v * 1.7, 23), 3.0);
            const double band = std::exp(-std::pow((y - 0.45 * x - 120) / 170.0, 2));
            c = Add(c, Scale(violet, 0.9 * n1 * band));
            c = Add(c, Scale(teal, 1.1 * n2 * (1 - band * 0.5)));
            c = Add(c, Scale(rose, 0.6 * std::pow(Fbm(u * 3, v * 3, 37), 4) * band));
            p.at(x, y) = c;
        }
    }
    // Stars: many faint ones, a few bright ones with a cross of light.
    for (std::uint32_t i = 0; i < 1400; ++i) {
        const int x = static_cast<int>(Hash(i * 3 + 1) % static_cast<std::uint32_t>(p.width));
        const int y = static_cast<int>(Hash(i * 3 + 2) % static_cast<std::uint32_t>(p.height));
        const double bright = 60 + (Hash(i * 3 + 3) % 196);
        const Rgb tint = (i % 7 == 0)   ? Rgb{1.0, 0.85, 0.7}
                         : (i % 5 == 0) ? Rgb{0.75, 0.85, 1.0}
                                        : Rgb{1, 1, 1};
        p.at(x, y) = Add(p.at(x, y), Rgb{tint.r * bright, tint.g * bright, tint.b * bright});
        if (i % 60 == 0) {
            for (int d = 1; d < 7; ++d) {
                const double f = bright * std::exp(-d / 2.0);
                for (auto [dx, dy] : {std::pair{d, 0}, {-d, 0}, {0, d}, {0, -d}}) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < p.width && sy < p.height)
                        p.at(sx, sy) = Add(p.at(sx, sy), Rgb{f, f, f});
                }
            }
        }
    }
    // A ringed planet, lit from the upper left, with bands.
    const double cx = 492, cy = 338, r = 92;
    auto ring = [&](int x, int y, bool front) {
        const double dx = x - cx, dy = (y - cy) * 3.4 + dx * 0.55;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < 128 || d > 168) return;
        const bool isFront = dy > 0;
        if (isFront != front) return;
        const double t = 0.55 + 0.45 * std::sin(d * 0.9) * std::sin(d * 0.23);
        p.at(x, y) = Mix(p.at(x, y), Rgb{210 * t, 190 * t, 150 * t}, 0.75);
    };
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ring(x, y, false);
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y) {
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
            const double dx = (x - cx) / r, dy = (y - cy) / r, d2 = dx * dx + dy * dy;
            if (d2 > 1) continue;
            const double dz = std::sqrt(1 - d2);
            const double light = std::clamp(0.15 + 0.85 * (-0.55 * dx - 0.5 * dy + 0.67 * dz), 0.04, 1.0);
            const double bands = 0.5 + 0.5 * std::sin(dy * 19 + 3 * Fbm(dx * 4, dy * 12, 51));
            Rgb c = Mix(Rgb{190, 120, 70}, Rgb{235, 205, 160}, bands);
            const double edge = std::clamp((1 - std::sqrt(d2)) * r, 0.0, 1.0); // soft rim
            p.at(x, y) = Mix(p.at(x, y), Scale(c, light), edge);
        }
    }
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ring(x, y, true);
}

// Signed distance-ish helpers for the ship's shapes (inside when the result is <= 0).
double Ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v - 1;
}

bool InTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
    const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
    const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

void DrawShip(Picture& p) {
    const Rgb hullLight{205, 210, 220}, hullDark{90, 96, 112}, stripe{200, 40, 40}, glass{60, 170, 230};
    for (int y = 64; y < 192; ++y) {
        for (int x = 64; x < 192; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            const double mx = std::abs(fx - 128); // the ship is symmetric about x = 128
            bool drawn = false;
            Rgb c;
            // Wings: a swept triangle each side, with a red stripe near the tips.
            if (InTriangle(mx, fy, 8, 112, 58, 160, 8, 166) && fy < 168) {
                const double shade = 0.55 + 0.45 * (1 - mx / 60);
                c = Mix(hullDark, hullLight, shade);
                if (mx > 38 && mx < 44) c = stripe;
                if (mx >= 55) c = Rgb{230, 230, 240};
                drawn = true;
            }
            // Tail fins.
            if (InTriangle(mx, fy, 6, 150, 26, 182, 6, 182)) {
                c = Mix(hullDark, hullLight, 0.5 + 0.02 * (fy - 150));
                drawn = true;
            }
            // Fuselage: a long ellipse, shaded as a cylinder lit from the left.
            const double body = Ellipse(fx, fy, 128, 128, 13, 58);
            if (body <= 0) {
                const double across = (fx - 128) / 13;
                const double light = std::clamp(0.75 - 0.55 * across - 0.2 * across * across, 0.2, 1.0);
                c = Scale(hullLight, light);
                const double panel = Noise(fx / 5, fy / 9, 71);
                c = Scale(c, 0.9 + 0.1 * panel);
                if (std::fmod(fy, 14) < 1) c = Scale(c, 0.7); // panel seams
                if (fy > 118 && fy < 124) c = stripe;
                drawn = true;
            }
            // Cockpit glass with a highlight.
            const double cockpit = Ellipse(fx, fy, 128, 96, 6, 12);
            if (cockpit <= 0) {
                c = Mix(glass, Rgb{230, 250, 255},
                        std::clamp(-cockpit * 0.6 - (fx - 126) * 0.05, 0.0, 1.0) * 0.6);
                drawn = true;
            }
            // Engines and their glow at the rear.
            for (double ex : {118.0, 138.0}) {
                const double nozzle = Ellipse(fx, fy, ex, 182, 5, 5);
                if (nozzle <= 0) {
                    c = Mix(Rgb{255, 240, 140}, Rgb{255, 120, 40}, std::clamp(nozzle + 1, 0.0, 1.0));
                    drawn = true;
                }
            }
            if (drawn) p.at(x, y) = c;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : std::string();
    Picture back(640, 480, Rgb{});
    DrawBackground(back);
    Picture ship(256, 256, Rgb{0, 0, 255});
    DrawShip(ship);
    if (!Save(back, folder + "back.bmp", false) || !Save(ship, folder + "ship04.bmp", true)) {
        std::fprintf(stderr, "make_assets: cannot write the pictures: %s\n", SDL_GetError());
        return 1;
    }
    return 0;
}
