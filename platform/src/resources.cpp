// Lumora platform layer — the program's resource table: the options dialog.
#include "platform/resources.h"

#include <array>

namespace platform {
namespace {

// Holds the options dialog as constant data and finds it by id. DialogBoxParam looks the template
// up, keeps the pointer in the dialog's window record and takes the title from it;
// SendDialogCommand later walks the items through that pointer. The data is static and constant,
// so callers must not free it and the pointer stays good for the whole run.
constexpr DWORD DS_SETFONT = 0x40u;
constexpr DWORD DS_MODALFRAME = 0x80u;
constexpr DWORD DS_CENTER = 0x0800u;

// The count is part of the type: a ninth entry would not compile until it is raised. Texts may
// share one id, but each check box needs its own, because SendDialogCommand toggles the first
// check box whose id matches and stops there.
constexpr std::array<DialogItem, 8> kOptionsItems = {{
    {IDOK, DialogItemKind::DefaultButton, 5, 154, 50, 14, "OK"},
    {IDCANCEL, DialogItemKind::Button, 60, 154, 50, 14, "CANCEL"},
    {kCheckBackBufferInVideo, DialogItemKind::AutoCheckBox, 5, 125, 121, 10, "Backbuffer in Video Memory?"},
    {kCheckSpritesInVideo, DialogItemKind::AutoCheckBox, 5, 141, 110, 10, "Sprites in Video Memory?"},
    {kStaticText, DialogItemKind::Text, 5, 5, 220, 36,
     "This program demonstrates various features of the Lumora special effects blitting library.  "
     "The function keys F1-F8 control the blitting mode used for the sprites.  Pressing these keys "
     "repeatedly toggles through similar modes."},
    {kStaticText, DialogItemKind::Text, 5, 42, 220, 36,
     "Other useful keys are F11, which changes the background mode between dark and light (some "
     "routines, such as lighten, have versions with color checking disabled for speed, and could get "
     "ugly on a light background), and SPACEBAR, which changes sprite speed."},
    {kStaticText, DialogItemKind::Text, 5, 79, 220, 36,
     "For more about the library and its effect modes, read the\n"
     "README file at the top of the Lumora FX source folder; it\n"
     "also says how to build, test and run this program."},
    {kStaticText, DialogItemKind::Text, 5, 114, 220, 10,
     "Ship and star field: the Lumora FX project's own drawings."},
}};

constexpr DialogTemplate kOptions = {kDialogOptions,
                                     "Lumora",
                                     242,
                                     170,
                                     "MS Sans Serif",
                                     8,
                                     WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER |
                                         DS_SETFONT,
                                     kOptionsItems};

} // namespace

const DialogTemplate* FindDialogResource(int id) {
    // Null for an unknown id, which DialogBoxParam reports as a result of -1.
    return id == kDialogOptions ? &kOptions : nullptr;
}

} // namespace platform
