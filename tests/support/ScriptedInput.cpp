#include "support/ScriptedInput.h"

#include "interface/ImGuiLayer.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <utility>

namespace uitest {

ScriptedInput::ScriptedInput(FrameScript script) : script_(std::move(script)), mouse_(-FLT_MAX, -FLT_MAX)
{
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePre;
    hook.Callback = beforeFrame;
    hook.UserData = this;
    hookId_ = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
}

ScriptedInput::~ScriptedInput()
{
    ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hookId_);
    releaseAll();
}

void ScriptedInput::beforeFrame(ImGuiContext* context, ImGuiContextHook* hook)
{
    auto* self = static_cast<ScriptedInput*>(hook->UserData);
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
    self->wheel_ = 0.0f;
    std::copy(std::begin(self->keys_), std::end(self->keys_), std::begin(io.KeysDown));
    io.KeyCtrl = (self->modifiers_ & ImGuiKeyModFlags_Ctrl) != 0;
    io.KeyShift = (self->modifiers_ & ImGuiKeyModFlags_Shift) != 0;
    io.KeyAlt = (self->modifiers_ & ImGuiKeyModFlags_Alt) != 0;
    io.KeySuper = (self->modifiers_ & ImGuiKeyModFlags_Super) != 0;
    // A focus change of the real window would clear the scripted keys.
    io.AppFocusLost = false;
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
    wheel_ += steps;
}

SDL_Keycode printedOnUsKeyboard(SDL_Scancode key)
{
    if (key >= SDL_SCANCODE_A && key <= SDL_SCANCODE_Z)
        return SDLK_a + (key - SDL_SCANCODE_A);
    return SDLK_UNKNOWN;
}

void ScriptedInput::keyDown(SDL_Scancode key, SDL_Keycode printed)
{
    if (printed != SDLK_UNKNOWN)
        ImGui::AddKeyPress(printed, key);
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
    if (!window || window->LastFrameActive != GImGui->FrameCount)
        return nullptr;
    return window;
}

ImGuiWindow* childWindowDrawnLastFrame(const std::string& name)
{
    ImGuiContext& g = *GImGui;
    const std::string infix = "/" + name + "_";
    for (ImGuiWindow* window : g.Windows) {
        if (window->LastFrameActive == g.FrameCount && std::string(window->Name).find(infix) != std::string::npos)
            return window;
    }
    return nullptr;
}

} // namespace uitest
