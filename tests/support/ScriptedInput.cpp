/*
 * Drives Dear ImGui frames with scripted input. ScriptedInput stores pointer, button, wheel, key,
 * modifier and text state. A NewFramePre hook on the current context runs the optional script and
 * then copies that state into the context's IO. TestKeymap swaps the program's scancode-to-keycode
 * lookup through ImGui::SetKeymap and restores the previous lookup when destroyed. Layouts are
 * lists of differences from a US keymap. The window helpers look up windows that were active in
 * the frame just drawn.
 */
#include "support/ScriptedInput.h"

#include "interface/ImGuiLayer.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <utility>

namespace uitest {

// -FLT_MAX is Dear ImGui's marker for no mouse position, and it stays in place until mouseMove.
ScriptedInput::ScriptedInput(FrameScript script) : script_(std::move(script)), mouse_(-FLT_MAX, -FLT_MAX)
{
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePre;
    hook.Callback = beforeFrame;
    hook.UserData = this;
    // The hook goes onto whichever context is current now, and the destructor removes it from
    // whichever context is current then, so the same context must be current at both times.
    hookId_ = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
}

ScriptedInput::~ScriptedInput()
{
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hookId_);
    // Runs after the hook is gone, so held keys and buttons are also cleared in the IO itself.
    releaseAll();
}

void ScriptedInput::beforeFrame(ImGuiContext* context, ImGuiContextHook* hook)
{
    auto* self = static_cast<ScriptedInput*>(hook->UserData);
    // The script gets the count before it is incremented, 0 for the first frame. It runs before
    // the input is copied, so anything it changes takes effect in this same frame.
    if (self->script_)
        self->script_(self->frames_);
    ++self->frames_;
    if (self->passWindowInput_)
        return;
    ImGuiIO& io = context->IO;
    io.MousePos = self->mouse_;
    std::copy(std::begin(self->mouseButtons_), std::end(self->mouseButtons_), std::begin(io.MouseDown));
    io.MouseWheel = self->wheel_;
    io.MouseWheelH = 0.0f;
    // The wheel is a one-frame impulse: it is cleared once copied, so mouseWheel(1) scrolls in one
    // frame only.
    self->wheel_ = 0.0f;
    std::copy(std::begin(self->keys_), std::end(self->keys_), std::begin(io.KeysDown));
    io.KeyCtrl = (self->modifiers_ & ImGuiKeyModFlags_Ctrl) != 0;
    io.KeyShift = (self->modifiers_ & ImGuiKeyModFlags_Shift) != 0;
    io.KeyAlt = (self->modifiers_ & ImGuiKeyModFlags_Alt) != 0;
    io.KeySuper = (self->modifiers_ & ImGuiKeyModFlags_Super) != 0;
    // A focus change of the real window would clear the scripted keys.
    io.AppFocusLost = false;
    // Characters queued by the window system are dropped so that only scripted text arrives. The
    // text is cleared after delivery, so it is typed exactly once.
    io.InputQueueCharacters.resize(0);
    if (!self->text_.empty()) {
        io.AddInputCharactersUTF8(self->text_.c_str());
        self->text_.clear();
    }
}

void ScriptedInput::mouseMove(ImVec2 position)
{
    mouse_ = position;
}

void ScriptedInput::mouseDown(ImGuiMouseButton button)
{
    mouseButtons_[button] = true;
}

void ScriptedInput::mouseUp(ImGuiMouseButton button)
{
    mouseButtons_[button] = false;
}

void ScriptedInput::mouseWheel(float steps)
{
    // Steps add up until the next frame: two calls with 1 deliver 2.
    wheel_ += steps;
}

SDL_Keycode printedOnUsKeyboard(SDL_Scancode key)
{
    // Letters are found by their offset from A, so SDL_SCANCODE_C gives SDLK_c.
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return SDLK_a + (key - SDL_SCANCODE_A);
    return SDLK_UNKNOWN;
}

// The base keymap is already US, so this layout lists no differences.
const KeyboardLayout usLayout = {};

const KeyboardLayout germanLayout = {
    {SDL_SCANCODE_Y, SDLK_z},
    {SDL_SCANCODE_Z, SDLK_y},
    {SDL_SCANCODE_MINUS, 0xdf},
    {SDL_SCANCODE_LEFTBRACKET, 0xfc},
    {SDL_SCANCODE_RIGHTBRACKET, SDLK_PLUS},
    {SDL_SCANCODE_SEMICOLON, 0xf6},
    {SDL_SCANCODE_APOSTROPHE, 0xe4},
    {SDL_SCANCODE_SLASH, SDLK_MINUS},
};

const KeyboardLayout frenchLayout = {
    {SDL_SCANCODE_Q, SDLK_a},
    {SDL_SCANCODE_W, SDLK_z},
    {SDL_SCANCODE_A, SDLK_q},
    {SDL_SCANCODE_SEMICOLON, SDLK_m},
    {SDL_SCANCODE_Z, SDLK_w},
    {SDL_SCANCODE_M, SDLK_COMMA},
    {SDL_SCANCODE_COMMA, SDLK_SEMICOLON},
    {SDL_SCANCODE_PERIOD, SDLK_COLON},
    {SDL_SCANCODE_SLASH, SDLK_EXCLAIM},
};

namespace {

// A layout whose keys from Q to the slash print the letters given, row by row.
KeyboardLayout lettersLayout(const std::vector<SDL_Keycode>& top, const std::vector<SDL_Keycode>& middle,
    const std::vector<SDL_Keycode>& bottom)
{
    // Places are listed row by row, and the i-th code given goes to the i-th place. A short row
    // leaves the remaining places as the base keymap prints them.
    const std::vector<SDL_Scancode> places[] = {
        {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y,
            SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET,
            SDL_SCANCODE_RIGHTBRACKET},
        {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H,
            SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE},
        {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N,
            SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH},
    };
    const std::vector<SDL_Keycode>* rows[] = {&top, &middle, &bottom};
    KeyboardLayout layout;
    for (size_t row = 0; row < 3; ++row) {
        for (size_t i = 0; i < rows[row]->size(); ++i)
            layout.emplace_back(places[row][i], (*rows[row])[i]);
    }
    return layout;
}

} // namespace

const KeyboardLayout dvorakLayout = lettersLayout(
    {'\'', ',', '.', 'p', 'y', 'f', 'g', 'c', 'r', 'l', '/', '='},
    {'a', 'o', 'e', 'u', 'i', 'd', 'h', 't', 'n', 's', '-'},
    {';', 'q', 'j', 'k', 'x', 'b', 'm', 'w', 'v', 'z'});

// ЙЦУКЕН, with the full stop where a US keyboard has the slash.
const KeyboardLayout russianLayout = lettersLayout(
    {0x439, 0x446, 0x443, 0x43a, 0x435, 0x43d, 0x433, 0x448, 0x449, 0x437, 0x445, 0x44a},
    {0x444, 0x44b, 0x432, 0x430, 0x43f, 0x440, 0x43e, 0x43b, 0x434, 0x436, 0x44d},
    {0x44f, 0x447, 0x441, 0x43c, 0x438, 0x442, 0x44c, 0x431, 0x44e, '.'});

// The semicolon where a US keyboard has Q, final sigma where it has W.
const KeyboardLayout greekLayout = lettersLayout(
    {';', 0x3c2, 0x3b5, 0x3c1, 0x3c4, 0x3c5, 0x3b8, 0x3b9, 0x3bf, 0x3c0, '[', ']'},
    {0x3b1, 0x3c3, 0x3b4, 0x3c6, 0x3b3, 0x3b7, 0x3be, 0x3ba, 0x3bb, 0x384, '\''},
    {0x3b6, 0x3c7, 0x3c8, 0x3c9, 0x3b2, 0x3bd, 0x3bc, ',', '.', '/'});

TestKeymap::TestKeymap()
{
    // Starts from US so that the keymap is complete before the program first reads it.
    use(usLayout);
    // The installed lambda captures this, so this object must outlive the installation. The
    // function it replaces is kept so the destructor can restore it.
    previous_ = ImGui::SetKeymap([this](SDL_Scancode place) { return printed(place); });
}

TestKeymap::~TestKeymap()
{
    ImGui::SetKeymap(std::move(previous_));
}

void TestKeymap::use(const KeyboardLayout& layout)
{
    // SDL's own keymap before any layout: key codes named after their place.
    for (int place = 0; place < SDL_NUM_SCANCODES; ++place)
        keys_[place] = SDL_SCANCODE_TO_KEYCODE(place);
    // SDL_SCANCODE_TO_KEYCODE(0) is not SDLK_UNKNOWN, so the unknown place is set explicitly.
    keys_[SDL_SCANCODE_UNKNOWN] = SDLK_UNKNOWN;
    // Letters and digits print their own lowercase character instead of the code derived from
    // their place.
    for (int letter = 0; letter < 26; ++letter)
        keys_[SDL_SCANCODE_A + letter] = SDLK_a + letter;
    const char digits[] = "1234567890";
    for (int digit = 0; digit < 10; ++digit)
        keys_[SDL_SCANCODE_1 + digit] = digits[digit];
    const std::pair<SDL_Scancode, SDL_Keycode> printable[] = {
        {SDL_SCANCODE_RETURN, SDLK_RETURN}, {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE}, {SDL_SCANCODE_TAB, SDLK_TAB}, {SDL_SCANCODE_SPACE, SDLK_SPACE},
        {SDL_SCANCODE_MINUS, '-'}, {SDL_SCANCODE_EQUALS, '='}, {SDL_SCANCODE_LEFTBRACKET, '['},
        {SDL_SCANCODE_RIGHTBRACKET, ']'}, {SDL_SCANCODE_BACKSLASH, '\\'}, {SDL_SCANCODE_NONUSHASH, '#'},
        {SDL_SCANCODE_SEMICOLON, ';'}, {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
        {SDL_SCANCODE_COMMA, ','}, {SDL_SCANCODE_PERIOD, '.'}, {SDL_SCANCODE_SLASH, '/'},
        {SDL_SCANCODE_DELETE, SDLK_DELETE},
    };
    // Base punctuation and control keys are set first. The layout's entries are applied after them
    // and override them, which is why a layout lists only what it changes.
    for (auto [place, code] : printable)
        keys_[place] = code;
    for (auto [place, code] : layout)
        keys_[place] = code;
}

void TestKeymap::put(SDL_Scancode place, SDL_Keycode printed)
{
    // Whichever place printed the new code takes this place's old code, so no code is left on two
    // places. For example, putting SDLK_z at Y moves y from Y over to Z, the place that printed z.
    for (SDL_Keycode& key : keys_) {
        if (key == printed)
            key = keys_[place];
    }
    keys_[place] = printed;
}

SDL_Keycode TestKeymap::printed(SDL_Scancode place) const
{
    // The unknown place and places out of range read as SDLK_UNKNOWN.
    return place > SDL_SCANCODE_UNKNOWN && place < SDL_NUM_SCANCODES ? keys_[place] : SDLK_UNKNOWN;
}

void ScriptedInput::keyDown(SDL_Scancode key, SDL_Keycode printed)
{
    // The keymap is rewritten before the key counts as pressed, so the frame that sees the press
    // also reads the new code.
    if (printed != SDLK_UNKNOWN)
        keymap_.put(key, printed);
    keys_[key] = true;
}

void ScriptedInput::keyUp(SDL_Scancode key)
{
    keys_[key] = false;
}

void ScriptedInput::setModifiers(int modifiers)
{
    modifiers_ = modifiers;
}

void ScriptedInput::typeText(const std::string& utf8)
{
    text_ += utf8;
}

void ScriptedInput::releaseAll()
{
    // Clears the scripted state and the context's IO together. Once the hook is removed, nothing
    // else would overwrite the IO's held keys and buttons.
    std::fill(std::begin(mouseButtons_), std::end(mouseButtons_), false);
    std::fill(std::begin(keys_), std::end(keys_), false);
    modifiers_ = 0;
    text_.clear();
    ImGuiIO& io = ImGui::GetIO();
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
}

ImGuiWindow* windowDrawnLastFrame(const char* name)
{
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    // FrameCount only counts up inside NewFrame, after the pre-frame hooks. So between frames, and
    // inside a script, it still holds the number of the last frame drawn.
    if (!window || window->LastFrameActive != GImGui->FrameCount)
        return nullptr;
    return window;
}

ImGuiWindow* childWindowDrawnLastFrame(const std::string& name)
{
    ImGuiContext& g = *GImGui;
    // Child names contain "/<name>_", so the name "List" matches "Parent/List_42". The first
    // active match in the context's window order is returned.
    const std::string infix = "/" + name + "_";
    for (ImGuiWindow* window : g.Windows) {
        if (window->LastFrameActive == g.FrameCount && std::string(window->Name).find(infix) != std::string::npos)
            return window;
    }
    return nullptr;
}

} // namespace uitest
