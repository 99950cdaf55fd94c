// Lumora platform layer — the program's resources: the options dialog's template.
//
// The program carries one dialog and no bitmaps. Both backends read the template: the sdl one
// draws it, the headless one reports it to tests.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace platform {

// Resource id of the options dialog and its check boxes.
constexpr int kDialogOptions = 101;
constexpr int kCheckBackBufferInVideo = 1005;
constexpr int kCheckSpritesInVideo = 1007;
constexpr int kStaticText = -1; // id of the dialog's texts

enum class DialogItemKind { DefaultButton, Button, AutoCheckBox, Text };

// One control; position and size in dialog units (a quarter of the font's average character
// width across, an eighth of its height down).
struct DialogItem {
    int id;
    DialogItemKind kind;
    int x, y, width, height;
    const char* text; // lines separated by '\n'
};

struct DialogTemplate {
    int id;
    const char* title;
    int width, height; // dialog units
    const char* font;
    int fontPoints;
    DWORD style;
    std::span<const DialogItem> items; // in tab order
};

// The template of a dialog resource, or null when the program has none of that id.
const DialogTemplate* FindDialogResource(int id);

} // namespace platform
