// Lumora platform layer — the modal dialog of the SDL2 backend, drawn with Dear ImGui over
// OpenGL 2 in a small window of its own.
//
// Controls sit where the template puts them, 2 pixels per dialog unit. Enter presses OK (IDOK),
// Escape or the window's close button CANCEL (IDCANCEL).
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "../src/internal.h"
#include "sdl_internal.h"

namespace platform::backend {
namespace {

constexpr float kUnit = 2.0f; // pixels per dialog unit

ImVec2 Px(int x, int y) {
    return ImVec2(kUnit * static_cast<float>(x), kUnit * static_cast<float>(y));
}

// One frame of the dialog; returns the id of the control used in it, or 0.
int DrawDialog(WindowObject& dialog, int width, int height) {
    int used = 0;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    int n = 0;
    for (const DialogItem& item : dialog.dialogTemplate->items) {
        ImGui::PushID(n++);
        ImGui::SetCursorPos(Px(item.x, item.y));
        switch (item.kind) {
        case DialogItemKind::Text:
            ImGui::PushTextWrapPos(kUnit * static_cast<float>(item.x + item.width));
            ImGui::TextUnformatted(item.text);
            ImGui::PopTextWrapPos();
            break;
        case DialogItemKind::AutoCheckBox: {
            bool checked = detail::DialogChecked(&dialog, item.id);
            if (ImGui::Checkbox(item.text, &checked)) used = item.id;
            break;
        }
        case DialogItemKind::DefaultButton:
        case DialogItemKind::Button:
            if (ImGui::Button(item.text, Px(item.width, item.height))) used = item.id;
            break;
        }
        ImGui::PopID();
    }
    ImGui::End();
    return used;
}

} // namespace

INT_PTR RunDialog(WindowObject& dialog, LPARAM initParam) {
    if (sdl::gNoDisplay) return 0; // Start said so on stderr; the dialog counts as cancelled
    const DialogTemplate& t = *dialog.dialogTemplate;
    const int width = static_cast<int>(kUnit * static_cast<float>(t.width));
    const int height = static_cast<int>(kUnit * static_cast<float>(t.height));
    SDL_Window* window = SDL_CreateWindow(t.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_OPENGL);
    if (!window) return -1;
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        SDL_DestroyWindow(window);
        return -1;
    }
    SDL_GL_MakeCurrent(window, gl);
    SDL_GL_SetSwapInterval(1);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // no settings file in the working directory
    ImGui::StyleColorsLight();
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL2_Init();
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);

    dialog.dialogProc(&dialog, WM_INITDIALOG, 0, initParam);
    const Uint32 id = SDL_GetWindowID(window);
    while (!dialog.dialogEnded) {
        SDL_Event e;
        int command = 0;
        if (SDL_WaitEventTimeout(&e, 50)) {
            do {
                ImGui_ImplSDL2_ProcessEvent(&e);
                if (e.type == SDL_KEYDOWN && e.key.windowID == id && !e.key.repeat) {
                    const SDL_Keycode k = e.key.keysym.sym;
                    if (k == SDLK_RETURN || k == SDLK_KP_ENTER) command = IDOK;
                    if (k == SDLK_ESCAPE) command = IDCANCEL;
                }
                if ((e.type == SDL_WINDOWEVENT && e.window.windowID == id &&
                     e.window.event == SDL_WINDOWEVENT_CLOSE) ||
                    e.type == SDL_QUIT)
                    command = IDCANCEL;
            } while (!command && SDL_PollEvent(&e));
        }
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const int used = DrawDialog(dialog, width, height);
        ImGui::Render();
        glViewport(0, 0, width, height);
        glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);
        if (used) detail::SendDialogCommand(&dialog, used);
        if (command && !dialog.dialogEnded) detail::SendDialogCommand(&dialog, command);
    }

    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    // Events of the dialog's window must not reach the main window's queue.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    return dialog.dialogResult;
}

} // namespace platform::backend
