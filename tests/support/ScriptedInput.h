#pragma once
// Input a test scripts for Dear ImGui frames: pointer, buttons, wheel, keys,
// modifiers and typed text, held from frame to frame until changed. Once
// installed on the current context it replaces what the window system
// reports in every NewFrame, so frames drawn by the code under test (the
// screens of set-up, runInterfaceFrame) see exactly the scripted state.
//
// A ScriptedInput may also run a script before each frame: it is called with
// the number of frames begun so far, before the input is applied, and may
// change the input, push window events or look at the last frame's windows.

#include "interface/ImGuiLayer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

// The letter a US keyboard prints at that place; SDLK_UNKNOWN for every other
// key, which the program reads by place.
SDL_Keycode printedOnUsKeyboard(SDL_Scancode key);

// A keyboard layout: what it prints where a US keyboard prints something else.
using KeyboardLayout = std::vector<std::pair<SDL_Scancode, SDL_Keycode>>;
extern const KeyboardLayout usLayout;
extern const KeyboardLayout germanLayout;  // Y and Z swapped
extern const KeyboardLayout frenchLayout;  // AZERTY
extern const KeyboardLayout dvorakLayout;
extern const KeyboardLayout russianLayout; // no Latin letters
extern const KeyboardLayout greekLayout;   // no Latin letters

// The keymap the program reads in place of SDL's while this lives, a US one
// to begin with; the keymap read before comes back at its end.
class TestKeymap {
public:
    TestKeymap();
    ~TestKeymap();
    TestKeymap(const TestKeymap&) = delete;
    TestKeymap& operator=(const TestKeymap&) = delete;

    // The layout switched to, as by the desktop: no key is pressed.
    void use(const KeyboardLayout& layout);
    // That place prints printed, and the place that printed it before takes
    // what this one printed: a layout that swaps two keys.
    void put(SDL_Scancode place, SDL_Keycode printed);
    SDL_Keycode printed(SDL_Scancode place) const;

private:
    std::array<SDL_Keycode, SDL_NUM_SCANCODES> keys_{};
    ImGui::KeymapFunction previous_;
};

class ScriptedInput {
public:
    using FrameScript = std::function<void(int frame)>;

    explicit ScriptedInput(FrameScript script = {});
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Frames begun on the context since this input was installed.
    int frames() const { return frames_; }
    // Replaces the script run before each frame (an empty one runs nothing).
    void setScript(FrameScript script) { script_ = std::move(script); }

    // Pointer, in window pixels; none until the first move.
    void mouseMove(ImVec2 position);
    void mouseDown(ImGuiMouseButton button = ImGuiMouseButton_Left);
    void mouseUp(ImGuiMouseButton button = ImGuiMouseButton_Left);
    // Wheel steps delivered in the next frame only.
    void mouseWheel(float steps);
    // A key at its place on the keyboard, printing what keymap() prints there.
    void keyDown(SDL_Scancode key) { keyDown(key, SDLK_UNKNOWN); }
    // The key at that place of a keyboard whose layout prints printed there
    // (the German layout prints SDLK_z at SDL_SCANCODE_Y): keymap() is
    // changed so, as by TestKeymap::put; SDLK_UNKNOWN changes nothing.
    void keyDown(SDL_Scancode key, SDL_Keycode printed);
    void keyUp(SDL_Scancode key);
    // Ctrl, Shift, Alt and Super held (ImGuiKeyModFlags), until changed.
    void setModifiers(int modifiers);
    // Characters delivered in the next frame, as typed text.
    void typeText(const std::string& utf8);

    // While on, frames see what the window system reports (the script still
    // runs): for input only the window gives, such as a drop of files.
    void passWindowInput(bool on) { passWindowInput_ = on; }

    // Lets go of everything held, in the context's IO as well.
    void releaseAll();

    // The keyboard's layout, US until changed, for as long as this input lives.
    TestKeymap& keymap() { return keymap_; }

private:
    static void beforeFrame(ImGuiContext* context, ImGuiContextHook* hook);

    FrameScript script_;
    ImGuiID hookId_ = 0;
    int frames_ = 0;
    bool passWindowInput_ = false;
    ImVec2 mouse_;
    bool mouseButtons_[5] = {};
    float wheel_ = 0.0f;
    bool keys_[512] = {};
    int modifiers_ = 0;
    std::string text_;
    TestKeymap keymap_;
};

// The window of that name when it was drawn in the last frame that ended,
// else null. Call between frames or from a script before a frame.
ImGuiWindow* windowDrawnLastFrame(const char* name);
// The same for a child window by its own name (Dear ImGui names a child
// "<parent>/<name>_<id>").
ImGuiWindow* childWindowDrawnLastFrame(const std::string& name);

} // namespace uitest
