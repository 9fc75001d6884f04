#pragma once
// What the interface uses of later Dear ImGui versions, built on the packaged
// 1.86 library without changing it: separator text, hover delays, item
// tooltips, overlapping items, keys 1.86 has no name for, the current colour
// edit. Each Dear ImGui context gets its own copy of this state, made when
// the layer is first used in it; installLayer() makes it at once, so that the
// frame time follows the program's clock from the first frame.
//
// Dear ImGui's frame time (io.DeltaTime) is taken from currentTimeTicks()
// (core/Time.h) in every context the layer serves: tooltips, key repeat and
// everything else that waits then follows a clock that tests can stop.

#include <imgui.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <functional>

// Style fields that 1.86 lacks, kept beside ImGuiStyle for each context.
struct ImGuiStyleAdditions {
    float SeparatorTextBorderSize = 3.0f;
    ImVec2 SeparatorTextAlign = ImVec2(0.0f, 0.5f);
    ImVec2 SeparatorTextPadding = ImVec2(20.0f, 3.0f);
    // Seconds the pointer must rest before a Stationary hover counts.
    float HoverStationaryDelay = 0.15f;
    float HoverDelayShort = 0.15f;
    float HoverDelayNormal = 0.40f;
};

// Hover flags of later versions, in bits 1.86 does not use. Only
// ImGui::IsItemHoveredEx reads them; 1.86's IsItemHovered must not get them.
enum ImGuiHoveredFlagsAdditions_ : int {
    // The pointer rested on the item for HoverStationaryDelay once.
    ImGuiHoveredFlags_Stationary = 1 << 20,
    ImGuiHoveredFlags_DelayShort = 1 << 21,
    ImGuiHoveredFlags_DelayNormal = 1 << 22,
    // Count the delay anew for each item; without it, moving straight from
    // one delayed item to the next keeps the time already waited.
    ImGuiHoveredFlags_NoSharedDelay = 1 << 23,
    // What an item tooltip waits for.
    ImGuiHoveredFlags_ForTooltip = ImGuiHoveredFlags_Stationary | ImGuiHoveredFlags_DelayShort,
};

namespace ImGui {

// Makes the layer's state and frame hooks for the current context.
void InstallLayer();

ImGuiStyleAdditions& GetStyleAdditions();

// IsItemHovered with the additional flags above.
bool IsItemHoveredEx(ImGuiHoveredFlags flags);

// A tooltip for the last item, after the tooltip delay. Returns true when the
// tooltip was begun; close it with EndTooltip.
bool BeginItemTooltip();

// A label between two horizontal lines (SeparatorTextBorderSize thick,
// Separator colour), padded by SeparatorTextPadding and placed along the line
// by SeparatorTextAlign.
void SeparatorText(const char* label);

// Lets later items take the pointer over the next item. 1.86 can mark an item
// only after it is submitted, so the mark is honoured by the items of this
// layer that take it (ImGui::PlainButton, ImGui::ImageCheckbox, the styled
// wrappers); it lapses at the end of the frame.
void SetNextItemAllowOverlap();
// For item functions: whether the next item is marked, clearing the mark.
bool TakeNextItemAllowOverlap();
// Dear ImGui's button without the styled frame, honouring the overlap mark.
bool PlainButton(const char* label, const ImVec2& size = ImVec2(0, 0));

// Keys by SDL scancode. The SDL back end files io.KeysDown by scancode; 1.86
// names only a few keys, and its ImGuiKey_ values are not scancodes (pass
// ImGuiKey_Z to IsKeyDown and it reads R).
bool IsScancodeDown(SDL_Scancode key);
bool IsScancodePressed(SDL_Scancode key, bool repeat = true);
bool IsScancodeReleased(SDL_Scancode key);

// Keys by what the layout prints on them, as later versions name their keys:
// SDL's key code (SDLK_z is the key printed Z, wherever the layout puts it),
// read at the place the current keymap gives it. A Latin letter that no key
// of the layout prints (Cyrillic, Greek, Hebrew, Arabic layouts) is read at
// its place on a US keyboard, where other programs take their shortcuts too.
bool IsKeycodePressed(SDL_Keycode code, bool repeat = true);
// The place a key code is read at; SDL_SCANCODE_UNKNOWN when none.
SDL_Scancode GetScancodeFromKeycode(SDL_Keycode code);

// What the layout prints at a place: SDL's keymap, which SDL renews when the
// layout changes, unless a test lays out a keyboard of its own. An empty
// function gives SDL's back; the one set before is returned.
using KeymapFunction = std::function<SDL_Keycode(SDL_Scancode)>;
KeymapFunction SetKeymap(KeymapFunction keymap);

// The colour edit being drawn (0 when none) and the one whose hue and
// saturation are remembered in the context's ColorEditLastHue,
// ColorEditLastSat and ColorEditLastColor. 1.86 keeps neither id.
ImGuiID GetColorEditCurrentID();
void SetColorEditCurrentID(ImGuiID id);
ImGuiID GetColorEditSavedID();
void SetColorEditSavedID(ImGuiID id);

} // namespace ImGui
