/*
 * Adds per-context state to Dear ImGui. It covers delayed and stationary hover, the frame time
 * taken from the program's clock, separator text, an allow-overlap mark for the next item, key
 * lookup over a replaceable keymap, and two color-edit ids. layerState creates a context's
 * LayerState on first use and registers three hooks: before NewFrame sets the frame time, after
 * NewFrame moves the hover timers on, and shutdown erases the state. IsItemHoveredEx records the
 * delayed item during a frame, and afterNewFrame compares it with the previous frame to keep or
 * reset the timers.
 */
#include "interface/ImGuiLayer.h"

#include "core/Time.h"

#include <imgui_internal.h>

#include <SDL_keyboard.h>

#include <unordered_map>
#include <utility>

namespace {

// Flags this layer handles itself; they are removed before IsItemHovered is called.
constexpr int additionalHoverFlags = ImGuiHoveredFlags_Stationary | ImGuiHoveredFlags_DelayShort
    | ImGuiHoveredFlags_DelayNormal | ImGuiHoveredFlags_NoSharedDelay;

// A delay already waited stays shared for this long after the pointer leaves
// every delayed item, so that moving across a gap does not start it again.
constexpr float sharedDelayKeepSeconds = 0.25f;

// Frames never take no time: Dear ImGui refuses a frame time of zero, and a
// stopped clock would give it.
constexpr float shortestFrameSeconds = 1.0e-5f;

struct LayerState {
    ImGuiStyleAdditions style;

    // On the first frame after installing there is no earlier tick, so Dear ImGui's own DeltaTime
    // is kept.
    int64_t lastFrameTicks = 0;
    bool haveLastFrame = false;

    // The item hovered with a delay flag in this frame and in the last one.
    ImGuiID hoverDelayId = 0;
    ImGuiID hoverDelayIdPreviousFrame = 0;
    // hoverDelaySeconds is shared by all delayed items. hoverDelayClearSeconds counts how long no
    // delayed item has been hovered.
    float hoverDelaySeconds = 0.0f;
    float hoverDelayClearSeconds = 0.0f;
    // Time since the mouse last moved. It resets on any frame with a nonzero MouseDelta.
    float pointerRestSeconds = 0.0f;
    // The item whose stationary wait has passed. It stays unlocked only while it is hovered in
    // consecutive frames.
    ImGuiID stationaryUnlockedId = 0;

    // Frame number of the last SetNextItemAllowOverlap, or -1 once the mark is taken.
    int allowOverlapFrame = -1;

    ImGuiID colorEditCurrent = 0;
    ImGuiID colorEditSaved = 0;
};

std::unordered_map<ImGuiContext*, LayerState>& states()
{
    // Allocated and never freed, so it outlives static destructors.
    static auto& s = *new std::unordered_map<ImGuiContext*, LayerState>;
    return s;
}

// Before NewFrame reads the input: the frame time from the program's clock.
void beforeNewFrame(ImGuiContext* context, ImGuiContextHook*)
{
    // operator[] creates the state if a hook fires for a context not yet seen.
    LayerState& s = states()[context];
    int64_t now = currentTimeTicks();
    if (s.haveLastFrame) {
        float seconds = static_cast<float>(ticksToSeconds(now - s.lastFrameTicks));
        // A 16 ms gap gives 0.016. A zero gap gives 1e-5.
        context->IO.DeltaTime = seconds > shortestFrameSeconds ? seconds : shortestFrameSeconds;
    }
    s.lastFrameTicks = now;
    s.haveLastFrame = true;
}

// After NewFrame: move the hover timers on by the frame that just began.
void afterNewFrame(ImGuiContext* context, ImGuiContextHook*)
{
    LayerState& s = states()[context];
    float dt = context->IO.DeltaTime;
    // hoverDelayId was filled in by IsItemHoveredEx during the frame that just ended.
    if (s.hoverDelayId != 0) {
        s.hoverDelaySeconds += dt;
        s.hoverDelayClearSeconds = 0.0f;
    } else if (s.hoverDelaySeconds > 0.0f) {
        s.hoverDelayClearSeconds += dt;
        // At 60 frames per second, about 15 frames without a delayed item reset the shared delay.
        if (s.hoverDelayClearSeconds >= sharedDelayKeepSeconds) {
            s.hoverDelaySeconds = 0.0f;
            s.hoverDelayClearSeconds = 0.0f;
        }
    }
    // Shifted before being cleared, so that IsItemHoveredEx in the new frame can tell whether the
    // same item is still hovered.
    s.hoverDelayIdPreviousFrame = s.hoverDelayId;
    s.hoverDelayId = 0;
    // Not hovering the unlocked item for one frame locks it again.
    if (s.stationaryUnlockedId != s.hoverDelayIdPreviousFrame)
        s.stationaryUnlockedId = 0;

    ImVec2 delta = context->IO.MouseDelta;
    if (delta.x != 0.0f || delta.y != 0.0f)
        s.pointerRestSeconds = 0.0f;
    else
        s.pointerRestSeconds += dt;
}

void onShutdown(ImGuiContext* context, ImGuiContextHook*)
{
    states().erase(context);
}

// Empty while SDL's own keymap is read.
ImGui::KeymapFunction& keymapOverride()
{
    // Never destroyed, like the state map.
    static auto& keymap = *new ImGui::KeymapFunction;
    return keymap;
}

SDL_Keycode printedAt(SDL_Scancode place)
{
    const ImGui::KeymapFunction& keymap = keymapOverride();
    return keymap ? keymap(place) : SDL_GetKeyFromScancode(place);
}

LayerState& layerState()
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto found = states().find(context);
    if (found != states().end())
        return found->second;
    // Hooks are added only on the first call for a context; later calls return from the lookup
    // above.
    LayerState& s = states()[context];
    const std::pair<ImGuiContextHookType, ImGuiContextHookCallback> hooks[] = {
        {ImGuiContextHookType_NewFramePre, beforeNewFrame},
        {ImGuiContextHookType_NewFramePost, afterNewFrame},
        {ImGuiContextHookType_Shutdown, onShutdown},
    };
    for (const auto& [type, callback] : hooks) {
        ImGuiContextHook hook;
        hook.Type = type;
        hook.Callback = callback;
        ImGui::AddContextHook(context, &hook);
    }
    return s;
}

} // namespace

namespace ImGui {

void InstallLayer()
{
    layerState();
}

ImGuiStyleAdditions& GetStyleAdditions()
{
    return layerState().style;
}

bool IsItemHoveredEx(ImGuiHoveredFlags flags)
{
    LayerState& s = layerState();
    // Basic hover test first, without the flags this layer handles itself.
    if (!IsItemHovered(flags & ~additionalHoverFlags))
        return false;
    bool delayed = (flags & (ImGuiHoveredFlags_DelayShort | ImGuiHoveredFlags_DelayNormal)) != 0;
    bool stationary = (flags & ImGuiHoveredFlags_Stationary) != 0;
    if (!delayed && !stationary)
        return true;

    ImGuiContext& g = *GImGui;
    // Items without an id (text, images) are told apart by their place.
    ImGuiID id = g.LastItemData.ID != 0 ? g.LastItemData.ID : g.CurrentWindow->GetIDFromRectangle(g.LastItemData.Rect);
    // With NoSharedDelay, an item that differs from last frame's restarts the wait rather than
    // using time already spent on a neighbour.
    if ((flags & ImGuiHoveredFlags_NoSharedDelay) && s.hoverDelayIdPreviousFrame != id)
        s.hoverDelaySeconds = 0.0f;
    s.hoverDelayId = id;

    // Once an item is unlocked, moving the pointer over it no longer hides it.
    if (stationary && s.stationaryUnlockedId != id) {
        if (s.pointerRestSeconds < s.style.HoverStationaryDelay)
            return false;
        s.stationaryUnlockedId = id;
    }
    if (delayed) {
        // DelayNormal wins when both delay flags are given.
        float delay = (flags & ImGuiHoveredFlags_DelayNormal) ? s.style.HoverDelayNormal : s.style.HoverDelayShort;
        if (s.hoverDelaySeconds < delay)
            return false;
    }
    return true;
}

bool BeginItemTooltip()
{
    if (!IsItemHoveredEx(ImGuiHoveredFlags_ForTooltip))
        return false;
    BeginTooltip();
    return true;
}

void SeparatorText(const char* label)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiStyleAdditions& additions = GetStyleAdditions();

    const char* labelEnd = FindRenderedTextEnd(label);
    ImVec2 labelSize = CalcTextSize(label, labelEnd, false);
    ImVec2 pos = window->DC.CursorPos;
    ImVec2 padding = additions.SeparatorTextPadding;
    float thickness = additions.SeparatorTextBorderSize;

    // Height is the label plus vertical padding, but at least the line thickness. The item box
    // still reaches the right edge of the work rect.
    ImVec2 minSize(labelSize.x + padding.x * 2.0f, ImMax(labelSize.y + padding.y * 2.0f, thickness));
    ImRect bb(pos, ImVec2(window->WorkRect.Max.x, pos.y + minSize.y));
    // ImFloor(x + 0.99999) rounds any non-integral offset up.
    float baseline = ImFloor((bb.GetHeight() - labelSize.y) * additions.SeparatorTextAlign.y + 0.99999f);
    ItemSize(minSize, baseline);
    if (!ItemAdd(bb, 0))
        return;

    float lineLeft = pos.x;
    float lineRight = bb.Max.x;
    float lineY = ImFloor((bb.Min.y + bb.Max.y) * 0.5f + 0.99999f);
    float labelRoom = ImMax(0.0f, lineRight - lineLeft - padding.x * 2.0f);
    // With Align.x 0.5, a room of 200 and a label of 80, the label starts 60 past the left
    // padding.
    ImVec2 labelPos(pos.x + padding.x + (labelRoom - labelSize.x) * additions.SeparatorTextAlign.x, pos.y + baseline);
    float leftEnd = labelPos.x - style.ItemSpacing.x;
    float rightStart = labelPos.x + labelSize.x + style.ItemSpacing.x;

    ImU32 colour = GetColorU32(ImGuiCol_Separator);
    // The left line is drawn only when there is a label and room to its left. The right line is
    // drawn whenever there is room.
    if (labelSize.x > 0.0f && leftEnd > lineLeft)
        window->DrawList->AddLine(ImVec2(lineLeft, lineY), ImVec2(leftEnd, lineY), colour, thickness);
    if (lineRight > rightStart)
        window->DrawList->AddLine(ImVec2(rightStart, lineY), ImVec2(lineRight, lineY), colour, thickness);
    if (g.LogEnabled)
        LogSetNextTextDecoration("---", nullptr);
    // A label wider than the row is cut with an ellipsis at lineRight.
    RenderTextEllipsis(window->DrawList, labelPos, ImVec2(lineRight, bb.Max.y), lineRight, lineRight, label, labelEnd,
        &labelSize);
}

void SetNextItemAllowOverlap()
{
    layerState().allowOverlapFrame = GImGui->FrameCount;
}

bool TakeNextItemAllowOverlap()
{
    LayerState& s = layerState();
    // A mark counts only in the frame it was set, and the first caller to take it consumes it.
    bool marked = s.allowOverlapFrame == GImGui->FrameCount;
    s.allowOverlapFrame = -1;
    return marked;
}

bool PlainButton(const char* label, const ImVec2& size)
{
    bool overlap = TakeNextItemAllowOverlap();
    bool pressed = ButtonEx(label, size, overlap ? static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_AllowItemOverlap) : 0);
    // Set after ButtonEx so that it applies to the button just added.
    if (overlap)
        SetItemAllowOverlap();
    return pressed;
}

bool IsScancodeDown(SDL_Scancode key)
{
    return IsKeyDown(key);
}

bool IsScancodePressed(SDL_Scancode key, bool repeat)
{
    return IsKeyPressed(key, repeat);
}

bool IsScancodeReleased(SDL_Scancode key)
{
    return IsKeyReleased(key);
}

SDL_Scancode GetScancodeFromKeycode(SDL_Keycode code)
{
    if (code == SDLK_UNKNOWN)
        return SDL_SCANCODE_UNKNOWN;
    // The search SDL_GetScancodeFromKey makes, over whichever keymap is read.
    for (int place = SDL_SCANCODE_UNKNOWN + 1; place < SDL_NUM_SCANCODES; ++place) {
        if (printedAt(static_cast<SDL_Scancode>(place)) == code)
            return static_cast<SDL_Scancode>(place);
    }
    // A letter that no keymap entry produces falls back to its own letter scancode: SDLK_c gives
    // SDL_SCANCODE_A + 2.
    if (code >= SDLK_a && code <= SDLK_z)
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code - SDLK_a));
    return SDL_SCANCODE_UNKNOWN;
}

bool IsKeycodePressed(SDL_Keycode code, bool repeat)
{
    const SDL_Scancode place = GetScancodeFromKeycode(code);
    // A keycode with no scancode is never reported as pressed.
    return place != SDL_SCANCODE_UNKNOWN && IsKeyPressed(place, repeat);
}

KeymapFunction SetKeymap(KeymapFunction keymap)
{
    // Returns the previous keymap so a caller can restore it. An empty function makes lookups read
    // SDL's keymap again.
    return std::exchange(keymapOverride(), std::move(keymap));
}

ImGuiID GetColorEditCurrentID()
{
    // Stored per context, so each ImGui context keeps its own pair of color-edit ids.
    return layerState().colorEditCurrent;
}

void SetColorEditCurrentID(ImGuiID id)
{
    layerState().colorEditCurrent = id;
}

ImGuiID GetColorEditSavedID()
{
    return layerState().colorEditSaved;
}

void SetColorEditSavedID(ImGuiID id)
{
    layerState().colorEditSaved = id;
}

} // namespace ImGui
