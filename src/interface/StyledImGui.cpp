#include "interface/StyledImGui.h"

#include "interface/ImGuiLayer.h"
#include "interface/StyledFrame.h"

#include <imgui_internal.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace {

constexpr ImU32 transparent = IM_COL32(0, 0, 0, 0);

// Splitters are kept between frames so that a frame's widgets allocate
// nothing; one per nesting level.
struct SplitterPool {
    std::vector<std::unique_ptr<ImDrawListSplitter>> splitters;
    size_t inUse = 0;
};

SplitterPool& splitterPool()
{
    static auto& pool = *new SplitterPool;
    return pool;
}

// One Dear ImGui widget over a styled frame: made before the widget (the
// widget's frame colours become transparent and it draws into the upper
// channel), given the frame after it, merged when it goes.
class FrameUnderWidget {
public:
    FrameUnderWidget(std::initializer_list<ImGuiCol> frameColours)
        : window_(ImGui::GetCurrentWindow()), list_(window_->DrawList)
    {
        SplitterPool& pool = splitterPool();
        if (pool.inUse == pool.splitters.size())
            pool.splitters.push_back(std::make_unique<ImDrawListSplitter>());
        splitter_ = pool.splitters[pool.inUse++].get();
        splitter_->Split(list_, 2);
        splitter_->SetCurrentChannel(list_, 1);
        for (ImGuiCol colour : frameColours)
            ImGui::PushStyleColor(colour, transparent);
        pushed_ = static_cast<int>(frameColours.size());
    }

    ~FrameUnderWidget()
    {
        restoreColours();
        splitter_->Merge(list_);
        --splitterPool().inUse;
    }

    FrameUnderWidget(const FrameUnderWidget&) = delete;
    FrameUnderWidget& operator=(const FrameUnderWidget&) = delete;

    void restoreColours()
    {
        ImGui::PopStyleColor(pushed_);
        pushed_ = 0;
    }

    // A frame outside the window's clip rectangle belongs to a widget that
    // was clipped away: nothing is drawn for it.
    void drawFrame(const ImRect& frame, ImU32 fill) const
    {
        if (!window_->ClipRect.Overlaps(frame))
            return;
        splitter_->SetCurrentChannel(list_, 0);
        drawStyledFrame(list_, frame.Min, frame.Max, fill, GImGui->Style.FrameRounding);
        splitter_->SetCurrentChannel(list_, 1);
    }

private:
    ImGuiWindow* window_;
    ImDrawList* list_;
    ImDrawListSplitter* splitter_ = nullptr;
    int pushed_ = 0;
};

// The frame a widget of this size draws at the cursor, the way Dear ImGui
// sizes it: the item width unless a size is given.
ImRect frameAtCursor(ImVec2 sizeArgument, float defaultHeight)
{
    ImVec2 size = ImGui::CalcItemSize(sizeArgument, ImGui::CalcItemWidth(), defaultHeight);
    ImVec2 pos = ImGui::GetCurrentWindowRead()->DC.CursorPos;
    return ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
}

ImGuiCol backgroundColour(ImGuiWindowFlags flags)
{
    if (flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup))
        return ImGuiCol_PopupBg;
    if (flags & ImGuiWindowFlags_ChildWindow)
        return ImGuiCol_ChildBg;
    return ImGuiCol_WindowBg;
}

// Begins a window through begin with its own background transparent and the
// styled one below it. begin returns whether the window was begun; a window
// that was begun and only reports itself collapsed or clipped (Begin,
// BeginChild) still has its title bar or place drawn, so it gets the frame.
template <typename BeginCall>
bool beginOverStyledBackground(ImGuiCol background, bool begunWhenFalse, BeginCall begin)
{
    ImGuiContext& g = *GImGui;
    ImVec4 colour = g.Style.Colors[background];
    if (g.NextWindowData.Flags & ImGuiNextWindowDataFlags_HasBgAlpha)
        colour.w = g.NextWindowData.BgAlphaVal;
    ImU32 fill = ImGui::GetColorU32(colour);
    ImGui::PushStyleColor(background, transparent);
    bool result = begin();
    ImGui::PopStyleColor();
    if (result || begunWhenFalse)
        ImGui::RenderStyledWindowFrame(fill);
    return result;
}

template <typename InputCall>
bool inputOverStyledFrame(ImVec2 sizeArgument, float contentHeight, InputCall input)
{
    if (ImGui::GetCurrentWindowRead()->SkipItems)
        return input();
    ImU32 fill = ImGui::GetColorU32(ImGuiCol_FrameBg);
    ImRect frame = frameAtCursor(sizeArgument, contentHeight + GImGui->Style.FramePadding.y * 2.0f);
    FrameUnderWidget layer({ImGuiCol_FrameBg});
    bool result = input();
    layer.drawFrame(frame, fill);
    return result;
}

template <typename PlotCall>
void plotOverStyledFrame(const char* label, ImVec2 graphSize, PlotCall plot)
{
    if (ImGui::GetCurrentWindowRead()->SkipItems)
        return;
    ImU32 fill = ImGui::GetColorU32(ImGuiCol_FrameBg);
    float labelHeight = ImGui::CalcTextSize(label, nullptr, true).y;
    ImRect frame = frameAtCursor(graphSize, labelHeight + GImGui->Style.FramePadding.y * 2.0f);
    FrameUnderWidget layer({ImGuiCol_FrameBg});
    plot();
    layer.drawFrame(frame, fill);
}

} // namespace

namespace ImGui {

bool StyledBegin(const char* name, bool* open, ImGuiWindowFlags flags)
{
    if (flags & ImGuiWindowFlags_NoBackground)
        return Begin(name, open, flags);
    return beginOverStyledBackground(backgroundColour(flags), true, [&] { return Begin(name, open, flags); });
}

bool StyledBeginChild(const char* id, const ImVec2& size, bool border, ImGuiWindowFlags flags)
{
    if (flags & ImGuiWindowFlags_NoBackground)
        return BeginChild(id, size, border, flags);
    return beginOverStyledBackground(ImGuiCol_ChildBg, true, [&] { return BeginChild(id, size, border, flags); });
}

bool StyledBeginTooltip()
{
    return beginOverStyledBackground(ImGuiCol_PopupBg, true, [] {
        BeginTooltip();
        return true;
    });
}

bool StyledBeginItemTooltip()
{
    if (!IsItemHoveredEx(ImGuiHoveredFlags_ForTooltip))
        return false;
    return StyledBeginTooltip();
}

bool StyledBeginPopupContextItem(const char* id, ImGuiPopupFlags flags)
{
    return beginOverStyledBackground(ImGuiCol_PopupBg, false, [&] { return BeginPopupContextItem(id, flags); });
}

bool StyledButton(const char* label, const ImVec2& size)
{
    bool overlap = TakeNextItemAllowOverlap();
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    const ImU32 fills[3] = {GetColorU32(ImGuiCol_Button), GetColorU32(ImGuiCol_ButtonHovered),
        GetColorU32(ImGuiCol_ButtonActive)};
    ImGuiID id = window->GetIDNoKeepAlive(label);
    FrameUnderWidget layer({ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive});
    bool pressed = ButtonEx(label, size, overlap ? static_cast<ImGuiButtonFlags>(ImGuiButtonFlags_AllowItemOverlap) : 0);
    if (overlap)
        SetItemAllowOverlap();
    layer.restoreColours();
    if (GImGui->LastItemData.ID == id) {
        bool hovered = IsItemHovered();
        bool held = IsItemActive();
        layer.drawFrame(GImGui->LastItemData.Rect, fills[held && hovered ? 2 : hovered ? 1 : 0]);
    }
    return pressed;
}

bool StyledBeginCombo(const char* label, const char* preview, ImGuiComboFlags flags)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    const ImU32 fills[2] = {GetColorU32(ImGuiCol_FrameBg), GetColorU32(ImGuiCol_FrameBgHovered)};
    ImU32 popupFill = GetColorU32(ImGuiCol_PopupBg);
    ImGuiID id = window->GetIDNoKeepAlive(label);
    // The frame lies under the whole closed box: the arrow button drawn over
    // its right end meets it without a notch.
    float frameHeight = GetFrameHeight();
    ImRect frame = frameAtCursor(ImVec2(CalcItemWidth(), frameHeight), frameHeight);

    bool open = false;
    {
        FrameUnderWidget layer({ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_PopupBg});
        open = BeginCombo(label, preview, flags);
        layer.restoreColours();
        // The popup, once open, is the current window and the last item: the
        // combo's own hover is the one its button behaviour recorded.
        if (!(flags & ImGuiComboFlags_NoPreview))
            layer.drawFrame(frame, fills[g.HoveredId == id ? 1 : 0]);
    }
    if (open)
        RenderStyledWindowFrame(popupFill);
    return open;
}

bool StyledCombo(const char* label, int* current, const char* const items[], int count, int popupMaxHeightInItems)
{
    ImGuiContext& g = *GImGui;
    if (popupMaxHeightInItems > 0 && !(g.NextWindowData.Flags & ImGuiNextWindowDataFlags_HasSizeConstraint)) {
        float items = static_cast<float>(popupMaxHeightInItems);
        float height = (g.FontSize + g.Style.ItemSpacing.y) * items - g.Style.ItemSpacing.y + g.Style.WindowPadding.y * 2.0f;
        SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, height));
    }
    const char* preview = (*current >= 0 && *current < count) ? items[*current] : nullptr;
    if (!StyledBeginCombo(label, preview))
        return false;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        PushID(i);
        bool selected = i == *current;
        if (Selectable(items[i], selected)) {
            *current = i;
            changed = true;
        }
        if (selected)
            SetItemDefaultFocus();
        PopID();
    }
    EndCombo();
    if (changed)
        MarkItemEdited(g.LastItemData.ID);
    return changed;
}

bool StyledInputText(const char* label, char* buffer, size_t size, ImGuiInputTextFlags flags,
    ImGuiInputTextCallback callback, void* userData)
{
    return inputOverStyledFrame(ImVec2(0.0f, 0.0f), CalcTextSize(label, nullptr, true).y,
        [&] { return InputText(label, buffer, size, flags, callback, userData); });
}

bool StyledInputTextWithHint(const char* label, const char* hint, char* buffer, size_t size, ImGuiInputTextFlags flags,
    ImGuiInputTextCallback callback, void* userData)
{
    return inputOverStyledFrame(ImVec2(0.0f, 0.0f), CalcTextSize(label, nullptr, true).y,
        [&] { return InputTextWithHint(label, hint, buffer, size, flags, callback, userData); });
}

bool StyledInputTextMultiline(const char* label, char* buffer, size_t size, const ImVec2& frameSize,
    ImGuiInputTextFlags flags, ImGuiInputTextCallback callback, void* userData)
{
    // Eight lines unless a height is given, as Dear ImGui sizes it.
    return inputOverStyledFrame(frameSize, GImGui->FontSize * 8.0f,
        [&] { return InputTextMultiline(label, buffer, size, frameSize, flags, callback, userData); });
}

void StyledPlotLines(const char* label, const float* values, int count, int offset, const char* overlay, float scaleMin,
    float scaleMax, ImVec2 graphSize, int stride)
{
    plotOverStyledFrame(label, graphSize,
        [&] { PlotLines(label, values, count, offset, overlay, scaleMin, scaleMax, graphSize, stride); });
}

void StyledPlotHistogram(const char* label, const float* values, int count, int offset, const char* overlay,
    float scaleMin, float scaleMax, ImVec2 graphSize, int stride)
{
    plotOverStyledFrame(label, graphSize,
        [&] { PlotHistogram(label, values, count, offset, overlay, scaleMin, scaleMax, graphSize, stride); });
}

} // namespace ImGui
