// Lumora web pages — the playground's scene.
#include "playground_scene.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "bmp/bmp.h"
#include "platform/widen.h"

namespace playground {

namespace {

std::uint16_t SwapBytes(std::uint16_t p) {
    return static_cast<std::uint16_t>(p << 8 | p >> 8);
}

// The C enumerator of a mode number: "FX_MODE_ROTATE_KEYED".
const char* CName(std::int32_t mode) {
#define PLAYGROUND_C_NAME(name, cname, number)                                                               \
    if (mode == (number)) return "FX_MODE_" #cname;
    FX_MODE_LIST(PLAYGROUND_C_NAME)
#undef PLAYGROUND_C_NAME
    return nullptr;
}

const char* FormatC(std::int32_t format) {
    return format == 555    ? "FX_FORMAT_RGB555"
           : format == 5650 ? "FX_FORMAT_RGB565_SWAPPED"
                            : "FX_FORMAT_RGB565";
}
const char* FormatCpp(std::int32_t format) {
    return format == 555    ? "fx::FxFormat::Rgb555"
           : format == 5650 ? "fx::FxFormat::Rgb565Swapped"
                            : "fx::FxFormat::Rgb565";
}

fx::FxModeFacts Facts(std::int32_t mode) {
    fx::FxModeFacts facts;
    fx::FxModeInfo(static_cast<fx::Mode>(mode), facts);
    return facts;
}

// The designated initializers of the parameters the call passes ("" when none), C or C++ names.
std::string ParamsText(const Call& call, bool c) {
    const fx::FxModeFacts f = Facts(call.mode);
    const fx::FxParams p = SpriteParams(call);
    std::string text;
    char part[48];
    const auto add = [&](const char* name, std::int32_t value) {
        std::snprintf(part, sizeof part, "%s.%s = %d", text.empty() ? "" : ", ", name,
                      static_cast<int>(value));
        text += part;
    };
    if (f.levelMeaning) add("level", p.level);
    if (f.destLevelMeaning) add(c ? "dest_level" : "destLevel", p.destLevel);
    if (f.rotates) {
        add("angle", p.angle);
        add("scale", p.scale);
    }
    return text;
}

// A JSON string of `text` (the table's texts: printable ASCII, quotes and backslashes escaped).
std::string Json(const char* text) {
    if (!text) return "null";
    std::string s = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') s += '\\';
        s += *c;
    }
    return s + "\"";
}

} // namespace

int Load(platform::IDirectDraw*, std::int32_t format, Scene& scene) {
    scene = Scene{};
    scene.format = FormatOf(format);
    bmp::Picture back, ship;
    if (bmp::Load("back.bmp", std::int64_t{2 * kWidth} * (2 * kHeight), back) != bmp::Refusal::None)
        return 11;
    if (bmp::Load("ship04.bmp", 256 * 256, ship) != bmp::Refusal::None) return 12;
    // The background stretched to the canvas, the sprite at its own size, colours truncated.
    scene.background.resize(static_cast<std::size_t>(kWidth) * kHeight);
    bmp::Draw16(back, scene.background.data(), 2 * kWidth, kWidth, kHeight, format);
    scene.spriteWidth = ship.width();
    scene.spriteHeight = ship.height();
    scene.sprite.resize(static_cast<std::size_t>(ship.width()) * static_cast<std::size_t>(ship.height()));
    bmp::Draw16(ship, scene.sprite.data(), 2 * ship.width(), ship.width(), ship.height(), format);
    scene.canvas = scene.background;
    return 0;
}

Scene Swapped(const Scene& rgb565) {
    Scene s = rgb565;
    s.format = fx::FxFormat::Rgb565Swapped;
    for (auto* pixels : {&s.background, &s.sprite, &s.canvas})
        for (std::uint16_t& p : *pixels)
            p = SwapBytes(p);
    return s;
}

fx::FxFormat FormatOf(std::int32_t format) {
    return format == 555    ? fx::FxFormat::Rgb555
           : format == 5650 ? fx::FxFormat::Rgb565Swapped
                            : fx::FxFormat::Rgb565;
}

fx::FxParams SpriteParams(const Call& call) {
    const fx::FxModeFacts f = Facts(call.mode);
    fx::FxParams p;
    if (f.levelMeaning) p.level = call.level;
    if (f.destLevelMeaning) p.destLevel = call.destLevel;
    if (f.rotates) {
        p.angle = call.angle;
        p.scale = call.scale;
    }
    return p;
}

fx::FxResult Draw(Scene& scene, const Call& call, std::vector<std::uint8_t>& rgba) {
    static fx::FxContext ctx;                 // large: not on the stack
    fx::FxInit(ctx, scene.format, kColorKey); // the key as a 565 / 555 value in every format
    scene.canvas = scene.background;
    const fx::ConstView sprite(scene.sprite.data(), scene.spriteWidth, scene.spriteHeight,
                               2 * scene.spriteWidth, scene.format);
    const fx::View screen(scene.canvas.data(), kWidth, kHeight, 2 * kWidth, scene.format);
    const fx::FxResult r = fx::FxBlt(ctx, sprite, kHull, screen, kSpriteX, kSpriteY,
                                     static_cast<fx::Mode>(call.mode), SpriteParams(call));

    rgba.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    std::vector<std::uint16_t> row(kWidth);
    const int widenAs = scene.format == fx::FxFormat::Rgb555 ? 555 : 565;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const std::uint16_t* in = scene.canvas.data() + static_cast<std::ptrdiff_t>(y) * kWidth;
        if (scene.format == fx::FxFormat::Rgb565Swapped) {
            for (std::int32_t x = 0; x < kWidth; ++x)
                row[static_cast<std::size_t>(x)] = SwapBytes(in[x]);
            in = row.data();
        }
        platform::WidenRowRgba(in, kWidth, widenAs, rgba.data() + static_cast<std::size_t>(y) * kWidth * 4);
    }
    return r;
}

std::string CallTextC(const Call& call) {
    const std::string params = ParamsText(call, true);
    char text[1200];
    std::snprintf(
        text, sizeof text,
        "/* sprite: an fx_const_view of ship04.bmp, screen: an fx_view of the %dx%d canvas, both %s */\n"
        "static fx_context_memory memory;\n"
        "fx_context* ctx = fx_context_place(&memory, sizeof memory);\n"
        "fx_context_init(ctx, %s, %s);\n"
        "const fx_rect hull = {%d, %d, %d, %d}; /* x, y, width, height */\n"
        "%s%s%s"
        "fx_result r = fx_blit(ctx, &sprite, &hull, &screen, %d, %d, %s, %s);\n",
        static_cast<int>(kWidth), static_cast<int>(kHeight), FormatC(call.format), FormatC(call.format),
        "0x001F /* pure blue */", static_cast<int>(kHull.x), static_cast<int>(kHull.y),
        static_cast<int>(kHull.width), static_cast<int>(kHull.height),
        params.empty() ? "" : "const fx_params params = {", params.c_str(), params.empty() ? "" : "};\n",
        static_cast<int>(kSpriteX), static_cast<int>(kSpriteY), CName(call.mode) ? CName(call.mode) : "0",
        params.empty() ? "NULL" : "&params");
    return text;
}

std::string CallTextCpp(const Call& call) {
    const std::string params = ParamsText(call, false);
    const fx::FxModeFacts f = Facts(call.mode);
    char text[1200];
    std::snprintf(
        text, sizeof text,
        "// sprite: an fx::ConstView of ship04.bmp, screen: an fx::View of the %dx%d canvas, both %s\n"
        "static fx::FxContext ctx;\n"
        "fx::FxInit(ctx, %s, %s);\n"
        "fx::FxResult r = fx::FxBlt(ctx, sprite, {%d, %d, %d, %d}, screen, %d, %d, fx::Mode::%s%s%s%s);\n",
        static_cast<int>(kWidth), static_cast<int>(kHeight), FormatCpp(call.format), FormatCpp(call.format),
        "0x001F", static_cast<int>(kHull.x), static_cast<int>(kHull.y), static_cast<int>(kHull.width),
        static_cast<int>(kHull.height), static_cast<int>(kSpriteX), static_cast<int>(kSpriteY),
        f.name ? f.name : "NoDraw", params.empty() ? "" : ", {", params.c_str(), params.empty() ? "" : "}");
    return text;
}

std::string ModesJson() {
    std::string s = "[";
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        fx::FxModeFacts f;
        if (fx::FxModeInfo(static_cast<fx::Mode>(e.mode), f) != fx::FxResult::Ok || !f.draws || !f.name)
            continue;
        char numbers[200];
        std::snprintf(numbers, sizeof numbers,
                      "\"mode\":%d,\"levelMin\":%d,\"levelMax\":%d,\"destLevelMin\":%d,\"destLevelMax\":%d,"
                      "\"format\":%d,\"keyed\":%s,\"rotates\":%s",
                      static_cast<int>(e.mode), static_cast<int>(f.levelMin), static_cast<int>(f.levelMax),
                      static_cast<int>(f.destLevelMin), static_cast<int>(f.destLevelMax),
                      static_cast<int>(f.format), f.keyed ? "true" : "false", f.rotates ? "true" : "false");
        if (s.size() > 1) s += ",";
        s += '{';
        s += numbers;
        for (const auto& [key, text] :
             {std::pair{"name", f.name}, std::pair{"cName", CName(e.mode)}, std::pair{"title", f.title},
              std::pair{"levelMeaning", f.levelMeaning}, std::pair{"destLevelMeaning", f.destLevelMeaning}}) {
            s += ",\"";
            s += key;
            s += "\":";
            s += Json(text);
        }
        s += '}';
    }
    s += ']';
    return s;
}

} // namespace playground
