// Lumora web pages — the playground's scene.
#include "playground_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "bmp/bmp.h"
#include "platform/widen.h"

namespace playground {

namespace {

// Its own inverse: Swapped uses it to make the swapped pictures and Draw to read them back. The
// shift works on an int and the cast drops what lies above 16 bits: 0x1234 gives 0x123412, then
// 0x3412.
std::uint16_t SwapBytes(std::uint16_t p) {
    return static_cast<std::uint16_t>(p << 8 | p >> 8);
}

// The C enumerator of a mode number: "FX_MODE_ROTATE_KEYED".
const char* CName(std::int32_t mode) {
// The list expands to one `if` per mode. An unknown number gives null, which CallTextC writes as
// "0" and Json as null.
#define PLAYGROUND_C_NAME(name, cname, number)                                                               \
    if (mode == (number)) return "FX_MODE_" #cname;
    FX_MODE_LIST(PLAYGROUND_C_NAME)
#undef PLAYGROUND_C_NAME
    return nullptr;
}

// A number other than 555 and 5650 counts as 565, the same rule as in FormatOf, so the copied text
// names the format that is drawn.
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

// The result code is dropped, so the callers test the pointers and flags they need, such as a null
// name or meaning.
fx::FxModeFacts Facts(std::int32_t mode) {
    fx::FxModeFacts facts;
    fx::FxModeInfo(static_cast<fx::Mode>(mode), facts);
    return facts;
}

// The designated initializers of the parameters the call passes ("" when none), C or C++ names.
std::string ParamsText(const Call& call, bool c) {
    const fx::FxModeFacts f = Facts(call.mode);
    // The values come from SpriteParams, and the conditions below repeat its own, so the text
    // shows the parameters that Draw passes. A condition changed in one place must change in the
    // other.
    const fx::FxParams p = SpriteParams(call);
    std::string text;
    char part[48];
    // The text built so far decides the comma: level 16 and angle 45 give ".level = 16, .angle =
    // 45". C++ wants designated initializers in the order of the fields' declaration, so the order
    // of these calls matters.
    const auto add = [&](const char* name, std::int32_t value) {
        std::snprintf(part, sizeof part, "%s.%s = %d", text.empty() ? "" : ", ", name,
                      static_cast<int>(value));
        text += part;
    };
    if (f.levelMeaning) add("level", p.level);
    if (f.destLevelMeaning) add(c ? "dest_level" : "destLevel", p.destLevel);
    // A transform has its own turn and scales, so the mode's angle and scale are written for the
    // plain blit alone.
    if (f.rotates && call.kind == Kind::Blit) {
        add("angle", p.angle);
        add("scale", p.scale);
    }
    return text;
}

// A JSON string of `text` (the table's texts: printable ASCII, quotes and backslashes escaped).
std::string Json(const char* text) {
    // A missing text becomes a bare null, which the reader can tell from an empty string.
    if (!text) return "null";
    std::string s = "\"";
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') s += '\\';
        s += *c;
    }
    return s + "\"";
}

// The pictures with alpha of the scene, and the canvas, as views.
fx::ConstView ArgbView(const Scene& scene) {
    // The pitch is in bytes: for a sprite 256 wide it is 1024 here, 256 for the alpha plane below
    // and 512 for the 16-bit sprite in Draw. The views point into the scene's vectors, so the
    // scene must outlive them and its vectors must not be resized meanwhile.
    return {scene.argb.data(), scene.spriteWidth, scene.spriteHeight, 4 * scene.spriteWidth,
            fx::FxFormat::Argb8888};
}
fx::ConstView AlphaView(const Scene& scene) {
    return {scene.alpha.data(), scene.spriteWidth, scene.spriteHeight, scene.spriteWidth, fx::FxFormat::A8};
}

// Reads a decimal number that must take up the whole text: "-5" passes, "12x" does not. `value` is
// left alone on failure.
bool Whole(const std::string& text, std::int32_t& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // For an empty text strtol stops at the terminator, just as after a complete number, so it
    // needs its own test.
    if (text.empty() || *end || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

// Indexed by the value of Kind: Set casts the index of the matching name to a Kind, so the order
// here must follow the enumerators, and the loop bound there must follow the number of names.
constexpr const char* kKindNames[] = {"blit", "transform", "argb", "plane", "mask"};

// The lines that set the transform's fields, after `fx_transform t = FX_TRANSFORM_INIT;` (C) or
// `fx::FxTransform t;` (C++): the destination point, the turn and the scales always, the pivot,
// the flips and the filter where they are not the default.
std::string TransformLines(const Call& call, bool c) {
    std::string text;
    char line[160];
    const auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        text += line;
    };
    const char* sub = c ? "FX_SUBPIXEL" : "fx::kFxSubpixel";
    const char* note = c ? "/* %s */" : "// %s";
    // Writes a statement and its remark on one line; `note` is the format that wraps the remark in
    // the comment style of the language.
    const auto commented = [&](const char* statement, const char* comment) {
        text += statement;
        text += ' ';
        std::snprintf(line, sizeof line, note, comment);
        text += line;
        text += '\n';
    };
    char statement[120], comment[80];
    // The text spells out the same products as TransformOf computes, with the library's constants
    // by name, so the two must change together.
    std::snprintf(statement, sizeof statement, "t.x = %d * %s;", static_cast<int>(kWidth / 2), sub);
    std::snprintf(comment, sizeof comment, "the pivot lands on (%d, %d)", static_cast<int>(kWidth / 2),
                  static_cast<int>(kHeight / 2));
    commented(statement, comment);
    add("t.y = %d * %s;\n", static_cast<int>(kHeight / 2), sub);
    // Either coordinate being set brings out both lines, so a pivot of (10, 0) is still shown as a
    // pair.
    if (call.pivotX != 0 || call.pivotY != 0) {
        std::snprintf(statement, sizeof statement, "t.%s = %d * %s;", c ? "pivot_x" : "pivotX",
                      static_cast<int>(call.pivotX), sub);
        commented(statement, "the pivot from the hull's centre");
        add("t.%s = %d * %s;\n", c ? "pivot_y" : "pivotY", static_cast<int>(call.pivotY), sub);
    }
    // The product comes before the division because these are integers: 90 / 360 on its own would
    // be 0, while 90 * FX_TURN / 360 is a quarter turn.
    std::snprintf(statement, sizeof statement, "t.angle = %d * %s / 360;", static_cast<int>(call.turn),
                  c ? "FX_TURN" : "fx::kFxTurn");
    std::snprintf(comment, sizeof comment, "%d degrees clockwise", static_cast<int>(call.turn));
    commented(statement, comment);
    add("t.%s = %d * %s / 100;\n", c ? "scale_x" : "scaleX", static_cast<int>(call.scaleX),
        c ? "FX_SCALE_ONE" : "fx::kFxScaleOne");
    add("t.%s = %d * %s / 100;\n", c ? "scale_y" : "scaleY", static_cast<int>(call.scaleY),
        c ? "FX_SCALE_ONE" : "fx::kFxScaleOne");
    if (call.flipX || call.flipY) {
        const char* x = c ? "FX_FLIP_X" : "fx::kFxFlipX";
        const char* y = c ? "FX_FLIP_Y" : "fx::kFxFlipY";
        // The bar appears only between two flags: both flips give "FX_FLIP_X | FX_FLIP_Y", one
        // flip just its own name.
        add("t.flags = %s%s%s;\n", call.flipX ? x : "", call.flipX && call.flipY ? " | " : "",
            call.flipY ? y : "");
    }
    if (call.bilinear) add("t.filter = %s;\n", c ? "FX_FILTER_BILINEAR" : "fx::FxFilter::Bilinear");
    return text;
}

// The views the alpha calls read, named as in the copied text, and what they are.
const char* AlphaViews(const Call& call, bool c) {
    switch (call.kind) {
    case Kind::Argb:
        return c ? "argb: an fx_const_view of ship04.bmp in FX_FORMAT_ARGB8888 (straight alpha)"
                 : "argb: an fx::ConstView of ship04.bmp in fx::FxFormat::Argb8888 (straight alpha)";
    case Kind::Plane:
        return c ? "sprite: an fx_const_view of ship04.bmp, alpha: an fx_const_view of its alpha in "
                   "FX_FORMAT_A8"
                 : "sprite: an fx::ConstView of ship04.bmp, alpha: an fx::ConstView of its alpha in "
                   "fx::FxFormat::A8";
    // The mask, whose colour is an argument of the call, reads no sprite, so the alpha plane is
    // its one source.
    default:
        return c ? "alpha: an fx_const_view of ship04.bmp's alpha in FX_FORMAT_A8"
                 : "alpha: an fx::ConstView of ship04.bmp's alpha in fx::FxFormat::A8";
    }
}

// The alpha call's name ("fx_blend_argb", "fx_blend_argb_transformed" through the transform) and
// its arguments before the destination ("&argb", "&sprite, &alpha", "&alpha").
std::string AlphaCall(const Call& call, bool c, const char*& sources) {
    // `sources` is an output, pointed at a string literal, so it stays valid after the return. The
    // names here must match the functions that Draw calls for the same kind and `transformed`.
    std::string name;
    switch (call.kind) {
    case Kind::Argb:
        name = c ? "fx_blend_argb" : "fx::FxBlendArgb";
        sources = c ? "&argb" : "argb";
        break;
    case Kind::Plane:
        name = c ? "fx_blend_alpha_plane" : "fx::FxBlendAlphaPlane";
        sources = c ? "&sprite, &alpha" : "sprite, alpha";
        break;
    default:
        name = c ? "fx_blend_mask" : "fx::FxBlendMask";
        sources = c ? "&alpha" : "alpha";
        break;
    }
    if (call.transformed) name += c ? "_transformed" : "Transformed";
    return name;
}

// The hull's rectangle as an initializer: "{64, 64, 128, 128}".
std::string HullRect() {
    // The braces suit both languages: CallTextC uses them to initialize a named `hull`,
    // CallTextCpp puts them straight into the argument list.
    char text[64];
    std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", static_cast<int>(kHull.x), static_cast<int>(kHull.y),
                  static_cast<int>(kHull.width), static_cast<int>(kHull.height));
    return text;
}

// These kinds use neither a context nor a mode, so their copied text has a shape and a header of
// its own.
bool IsAlpha(const Call& call) {
    return call.kind == Kind::Argb || call.kind == Kind::Plane || call.kind == Kind::Mask;
}

} // namespace

// Sets one field of the call from its name and value as text. An unknown name or a value that does
// not parse gives false and leaves the call as it was. The plain numbers are not checked against a
// mode's ranges here.
bool Set(Call& call, const std::string& name, const std::string& value) {
    if (name == "call") {
        for (std::int32_t k = 0; k < 5; ++k)
            if (value == kKindNames[k]) {
                call.kind = static_cast<Kind>(k);
                return true;
            }
        return false;
    }
    if (name == "filter") {
        if (value != "nearest" && value != "bilinear") return false;
        call.bilinear = value == "bilinear";
        return true;
    }
    if (name == "color") {
        char* end = nullptr;
        // The value is six characters of hexadecimal without a prefix, as RRGGBB: "FF8000" gives
        // 0xFF8000, while the short form "F80" is refused by its length.
        const unsigned long rgb = std::strtoul(value.c_str(), &end, 16);
        if (value.size() != 6 || *end) return false;
        call.color = static_cast<std::uint32_t>(rgb);
        return true;
    }
    std::int32_t v = 0;
    if (!Whole(value, v)) return false;
    // The conditional below picks one of the three fields itself, not a copy of it, so the
    // assignment lands in the call.
    if (name == "flipX" || name == "flipY" || name == "transformed") {
        if (v != 0 && v != 1) return false;
        (name == "flipX" ? call.flipX : name == "flipY" ? call.flipY : call.transformed) = v == 1;
        return true;
    }
    // Pairs a name with the address of its field, so a new whole-number field needs just one more
    // pair. The pointers refer to the caller's `call`, and a match writes through them.
    for (const auto& [field, target] :
         {std::pair{"mode", &call.mode}, std::pair{"level", &call.level},
          std::pair{"destLevel", &call.destLevel}, std::pair{"angle", &call.angle},
          std::pair{"scale", &call.scale}, std::pair{"format", &call.format}, std::pair{"turn", &call.turn},
          std::pair{"scaleX", &call.scaleX}, std::pair{"scaleY", &call.scaleY},
          std::pair{"pivotX", &call.pivotX}, std::pair{"pivotY", &call.pivotY},
          std::pair{"opacity", &call.opacity}})
        if (name == field) {
            *target = v;
            return true;
        }
    return false;
}

// The alpha made up for a ship pixel: 0 for the pure blue around it, otherwise 255 at the hull's
// centre, falling with the squared distance. With the hull at (64, 64), 128 on a side, the pixel
// (168, 128) is 40 from the centre: 1600 / 32 = 50, so 205. At the corner (64, 64) the quotient
// 256 is capped at 191, which leaves 64. `rgb` must have a zero top byte, or the comparison with
// blue fails.
std::uint8_t AlphaAt(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
    if (rgb == 0x0000FFu) return 0;
    const std::int32_t dx = x - (kHull.x + kHull.width / 2), dy = y - (kHull.y + kHull.height / 2);
    return static_cast<std::uint8_t>(255 - std::min(191, (dx * dx + dy * dy) / 32));
}

// Returns 0, or 11 when the background and 12 when the ship cannot be loaded; the program's main
// puts that number in its message box. The scene is cleared first, so after a failure it holds no
// complete set of pictures and must not be drawn.
int Load(platform::IDirectDraw*, std::int32_t format, Scene& scene) {
    scene = Scene{};
    scene.format = FormatOf(format);
    bmp::Picture back, ship;
    // The 64-bit factor comes first so that the whole product is computed in 64 bits.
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
    // The pictures with alpha are built from the file's full colours and not from the 16-bit
    // sprite, where truncation merges shades: RGB(0, 0, 250) becomes 0x001F in 565 just like pure
    // blue, but AlphaAt still tells them apart.
    scene.argb.resize(scene.sprite.size());
    scene.alpha.resize(scene.sprite.size());
    for (std::int32_t y = 0; y < ship.height(); ++y)
        for (std::int32_t x = 0; x < ship.width(); ++x) {
            const std::uint32_t rgb = ship.At(x, y);
            const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(ship.width()) +
                            static_cast<std::size_t>(x);
            scene.alpha[at] = AlphaAt(x, y, rgb);
            // Alpha goes into the top byte and the colour stays unmultiplied: alpha 205 and colour
            // 0x102030 give 0xCD102030. The cast comes before the shift because a byte would be
            // promoted to a signed int, whose sign bit an alpha of 128 or more would reach.
            scene.argb[at] = static_cast<std::uint32_t>(scene.alpha[at]) << 24 | rgb;
        }
    scene.canvas = scene.background;
    return 0;
}

// Makes the 5650 scene out of a loaded 565 one. The source's format is not checked, so it must
// really be 565. The 32-bit picture and the alpha plane do not depend on the screen's format and
// are copied as they are.
Scene Swapped(const Scene& rgb565) {
    Scene s = rgb565;
    s.format = fx::FxFormat::Rgb565Swapped;
    for (auto* pixels : {&s.background, &s.sprite, &s.canvas})
        for (std::uint16_t& p : *pixels)
            p = SwapBytes(p);
    return s;
}

// Turns the page's format number into the library's; 5650 stands for 565 with its bytes swapped,
// and other unknown numbers fall back to 565.
fx::FxFormat FormatOf(std::int32_t format) {
    return format == 555    ? fx::FxFormat::Rgb555
           : format == 5650 ? fx::FxFormat::Rgb565Swapped
                            : fx::FxFormat::Rgb565;
}

// Copies just the parameters that the mode reads and leaves the others at their defaults, so a
// level kept from a previously chosen mode does not reach the call.
fx::FxParams SpriteParams(const Call& call) {
    const fx::FxModeFacts f = Facts(call.mode);
    fx::FxParams p;
    if (f.levelMeaning) p.level = call.level;
    if (f.destLevelMeaning) p.destLevel = call.destLevel;
    if (f.rotates && call.kind == Kind::Blit) {
        p.angle = call.angle;
        p.scale = call.scale;
    }
    return p;
}

// Turns the page's units into the library's: pixels into subpixels, degrees into parts of a turn,
// percent into parts of kFxScaleOne. A scale of 150 becomes one and a half times kFxScaleOne. The
// products come before the divisions, which would otherwise cut off the fraction.
fx::FxTransform TransformOf(const Call& call) {
    fx::FxTransform t;
    t.x = kWidth / 2 * fx::kFxSubpixel;
    t.y = kHeight / 2 * fx::kFxSubpixel;
    t.pivotX = call.pivotX * fx::kFxSubpixel;
    t.pivotY = call.pivotY * fx::kFxSubpixel;
    t.angle = call.turn * fx::kFxTurn / 360;
    t.scaleX = call.scaleX * fx::kFxScaleOne / 100;
    t.scaleY = call.scaleY * fx::kFxScaleOne / 100;
    t.flags = (call.flipX ? fx::kFxFlipX : 0u) | (call.flipY ? fx::kFxFlipY : 0u);
    t.filter = call.bilinear ? fx::FxFilter::Bilinear : fx::FxFilter::Nearest;
    return t;
}

// Draws one call over a fresh background and converts the canvas to RGBA. The conversion runs
// whatever the result is, so after a refused call `rgba` still holds a full picture of the canvas
// as the call left it.
fx::FxResult Draw(Scene& scene, const Call& call, std::vector<std::uint8_t>& rgba) {
    // Being static, the context is shared by successive calls, so Draw must not run on two threads
    // at once. It is set up anew each time because the scenes differ in format.
    static fx::FxContext ctx;                 // large: not on the stack
    fx::FxInit(ctx, scene.format, kColorKey); // the key as a 565 / 555 value in every format
    // Restores the background so that the picture shows this call alone. It has to come before
    // `screen` is made, which takes the address of the canvas's pixels.
    scene.canvas = scene.background;
    const fx::ConstView sprite(scene.sprite.data(), scene.spriteWidth, scene.spriteHeight,
                               2 * scene.spriteWidth, scene.format);
    const fx::View screen(scene.canvas.data(), kWidth, kHeight, 2 * kWidth, scene.format);
    const auto mode = static_cast<fx::Mode>(call.mode);
    fx::FxResult r = fx::FxResult::Ok;
    switch (call.kind) {
    // The untransformed calls are placed by kSpriteX and kSpriteY, the transformed ones by the
    // point in TransformOf. The sprite's parameters go to the first two kinds, the opacity to the
    // three alpha kinds.
    case Kind::Blit:
        r = fx::FxBlt(ctx, sprite, kHull, screen, kSpriteX, kSpriteY, mode, SpriteParams(call));
        break;
    case Kind::Transform:
        r = fx::FxTransformBlt(ctx, sprite, kHull, screen, TransformOf(call), mode, SpriteParams(call));
        break;
    case Kind::Argb:
        r = call.transformed
                ? fx::FxBlendArgbTransformed(ArgbView(scene), kHull, screen, TransformOf(call), call.opacity)
                : fx::FxBlendArgb(ArgbView(scene), kHull, screen, kSpriteX, kSpriteY, call.opacity);
        break;
    case Kind::Plane:
        r = call.transformed ? fx::FxBlendAlphaPlaneTransformed(sprite, AlphaView(scene), kHull, screen,
                                                                TransformOf(call), call.opacity)
                             : fx::FxBlendAlphaPlane(sprite, AlphaView(scene), kHull, screen, kSpriteX,
                                                     kSpriteY, call.opacity);
        break;
    case Kind::Mask:
        r = call.transformed ? fx::FxBlendMaskTransformed(AlphaView(scene), kHull, call.color, screen,
                                                          TransformOf(call), call.opacity)
                             : fx::FxBlendMask(AlphaView(scene), kHull, call.color, screen, kSpriteX,
                                               kSpriteY, call.opacity);
        break;
    }

    // Four bytes per pixel. This may move the buffer, so a pointer to its data should be fetched
    // after the call.
    rgba.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    std::vector<std::uint16_t> row(kWidth);
    // Swapped pixels are put back in order row by row before widening, so they widen as plain 565.
    // The scratch row takes the result and the canvas keeps its swapped bytes.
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

// Writes the C source of the call that Draw makes for the same settings. The alpha kinds return
// early with a shorter text; the others need a context, and a params variable if the mode reads
// any parameter.
std::string CallTextC(const Call& call) {
    char text[2000];
    const int x = static_cast<int>(kSpriteX), y = static_cast<int>(kSpriteY);
    const std::string hull = "const fx_rect hull = " + HullRect() + "; /* x, y, width, height */\n";
    if (IsAlpha(call)) {
        const char* sources = nullptr;
        const std::string name = AlphaCall(call, true, sources);
        // Stays empty except for the mask, whose colour is an extra argument just before the
        // screen: the format string has no separator there, so the text brings its own comma.
        char color[24] = "";
        if (call.kind == Kind::Mask)
            std::snprintf(color, sizeof color, "0x%06X, ", static_cast<unsigned>(call.color & 0xFFFFFFu));
        const std::string transform =
            call.transformed ? "fx_transform t = FX_TRANSFORM_INIT;\n" + TransformLines(call, true) : "";
        // The place argument is either the transform or the two coordinates, which lets one format
        // string serve both forms of the call.
        char place[24] = "&t";
        if (!call.transformed) std::snprintf(place, sizeof place, "%d, %d", x, y);
        std::snprintf(text, sizeof text,
                      "/* %s;\n   screen: an fx_view of the %dx%d canvas in %s */\n"
                      "%s%s"
                      "fx_result r = %s(%s, &hull, %s&screen, %s, %d); /* opacity %d of 255 */\n",
                      AlphaViews(call, true), static_cast<int>(kWidth), static_cast<int>(kHeight),
                      FormatC(call.format), hull.c_str(), transform.c_str(), name.c_str(), sources, color,
                      place, static_cast<int>(call.opacity), static_cast<int>(call.opacity));
        return text;
    }
    // When empty, the declaration below is left out as a whole and the call gets NULL in its
    // place, so the text never refers to a variable it does not declare.
    const std::string params = ParamsText(call, true);
    const bool transform = call.kind == Kind::Transform;
    // The strings behind these c_str() calls are temporaries that live until the end of the full
    // statement, long enough for snprintf but not for a pointer kept beyond it.
    std::snprintf(
        text, sizeof text,
        "/* sprite: an fx_const_view of ship04.bmp, screen: an fx_view of the %dx%d canvas, both %s */\n"
        "static fx_context_memory memory;\n"
        "fx_context* ctx = fx_context_place(&memory, sizeof memory);\n"
        "fx_context_init(ctx, %s, %s);\n"
        "%s"
        "%s%s"
        "%s%s%s",
        static_cast<int>(kWidth), static_cast<int>(kHeight), FormatC(call.format), FormatC(call.format),
        "0x001F /* pure blue */", hull.c_str(), transform ? "fx_transform t = FX_TRANSFORM_INIT;\n" : "",
        transform ? TransformLines(call, true).c_str() : "",
        params.empty() ? "" : "const fx_params params = {", params.c_str(), params.empty() ? "" : "};\n");
    // Keeps the setup lines, because the same buffer is overwritten with the call itself next.
    std::string out = text;
    const char* mode = CName(call.mode) ? CName(call.mode) : "0";
    const char* paramsArg = params.empty() ? "NULL" : "&params";
    if (transform)
        std::snprintf(text, sizeof text,
                      "fx_result r = fx_blit_transformed(ctx, &sprite, &hull, &screen, &t, %s, %s);\n", mode,
                      paramsArg);
    else
        std::snprintf(text, sizeof text,
                      "fx_result r = fx_blit(ctx, &sprite, &hull, &screen, %d, %d, %s, %s);\n", x, y, mode,
                      paramsArg);
    return out + text;
}

// The C++ counterpart of CallTextC, and it must describe the same call. Here the rectangle and the
// parameters are written inside the argument list, so no `hull` or `params` variable is declared.
std::string CallTextCpp(const Call& call) {
    char text[2000];
    const int x = static_cast<int>(kSpriteX), y = static_cast<int>(kSpriteY);
    if (IsAlpha(call)) {
        const char* sources = nullptr;
        const std::string name = AlphaCall(call, false, sources);
        char color[24] = "";
        if (call.kind == Kind::Mask)
            std::snprintf(color, sizeof color, "0x%06X, ", static_cast<unsigned>(call.color & 0xFFFFFFu));
        const std::string transform =
            call.transformed ? "fx::FxTransform t;\n" + TransformLines(call, false) : "";
        char place[24] = "t";
        if (!call.transformed) std::snprintf(place, sizeof place, "%d, %d", x, y);
        std::snprintf(text, sizeof text,
                      "// %s;\n// screen: an fx::View of the %dx%d canvas in %s\n"
                      "%s"
                      "fx::FxResult r = %s(%s, %s, %sscreen, %s, %d); // opacity %d of 255\n",
                      AlphaViews(call, false), static_cast<int>(kWidth), static_cast<int>(kHeight),
                      FormatCpp(call.format), transform.c_str(), name.c_str(), sources, HullRect().c_str(),
                      color, place, static_cast<int>(call.opacity), static_cast<int>(call.opacity));
        return text;
    }
    const std::string params = ParamsText(call, false);
    // The mode's C++ name comes from the mode table's facts, while the C text takes its name from
    // CName.
    const fx::FxModeFacts f = Facts(call.mode);
    const bool transform = call.kind == Kind::Transform;
    std::snprintf(
        text, sizeof text,
        "// sprite: an fx::ConstView of ship04.bmp, screen: an fx::View of the %dx%d canvas, both %s\n"
        "static fx::FxContext ctx;\n"
        "fx::FxInit(ctx, %s, %s);\n"
        "%s%s",
        static_cast<int>(kWidth), static_cast<int>(kHeight), FormatCpp(call.format), FormatCpp(call.format),
        "0x001F", transform ? "fx::FxTransform t;\n" : "",
        transform ? TransformLines(call, false).c_str() : "");
    std::string out = text;
    // A number without a name in the table is written as NoDraw, so that `fx::Mode::` is still
    // followed by an enumerator.
    const char* mode = f.name ? f.name : "NoDraw";
    // The parameters bring their own comma and braces: level 16 ends the call with ", {.level =
    // 16});", and with no parameters the argument disappears.
    if (transform)
        std::snprintf(
            text, sizeof text,
            "fx::FxResult r = fx::FxTransformBlt(ctx, sprite, %s, screen, t, fx::Mode::%s%s%s%s);\n",
            HullRect().c_str(), mode, params.empty() ? "" : ", {", params.c_str(), params.empty() ? "" : "}");
    else
        std::snprintf(text, sizeof text,
                      "fx::FxResult r = fx::FxBlt(ctx, sprite, %s, screen, %d, %d, fx::Mode::%s%s%s%s);\n",
                      HullRect().c_str(), x, y, mode, params.empty() ? "" : ", {", params.c_str(),
                      params.empty() ? "" : "}");
    return out + text;
}

// Returns string literals, which matters because the program keeps the bare pointer between calls.
// The order of the tests puts the alpha kinds first, so a transformed alpha call still gets the
// alpha header.
const char* HeaderCpp(const Call& call) {
    return IsAlpha(call) ? "fx/alpha.h" : call.kind == Kind::Transform ? "fx/transform.h" : "fx/view.h";
}

// Builds a JSON array with one object per mode, in the mode table's order. Modes that draw nothing
// or lack a name are left out, so the page cannot offer them.
std::string ModesJson() {
    std::string s = "[";
    for (const fx::FxModeEntry& e : fx::FxModes()) {
        fx::FxModeFacts f;
        if (fx::FxModeInfo(static_cast<fx::Mode>(e.mode), f) != fx::FxResult::Ok || !f.draws || !f.name)
            continue;
        // The fixed text takes 93 characters, six numbers at most 11 each and the two flags at
        // most 5 each: 169 and the terminator, within 200. A new field must be counted in.
        char numbers[200];
        std::snprintf(numbers, sizeof numbers,
                      "\"mode\":%d,\"levelMin\":%d,\"levelMax\":%d,\"destLevelMin\":%d,\"destLevelMax\":%d,"
                      "\"format\":%d,\"keyed\":%s,\"rotates\":%s",
                      static_cast<int>(e.mode), static_cast<int>(f.levelMin), static_cast<int>(f.levelMax),
                      static_cast<int>(f.destLevelMin), static_cast<int>(f.destLevelMax),
                      static_cast<int>(f.format), f.keyed ? "true" : "false", f.rotates ? "true" : "false");
        // The text is longer than the opening bracket only once an object has been written, so
        // skipped modes leave no stray comma.
        if (s.size() > 1) s += ",";
        s += '{';
        s += numbers;
        // The texts go through Json for quoting, and a null one, such as the meaning of a level
        // the mode does not read, arrives at the page as null. The keys are plain words and need
        // no escaping.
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
