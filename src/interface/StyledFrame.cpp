#include "interface/StyledFrame.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr float lightFactor = 1.05f;
constexpr float darkFactor = 0.95f;

ImU32 scaled(ImU32 colour, float factor)
{
    ImU32 result = colour & IM_COL32_A_MASK;
    for (int shift : {IM_COL32_R_SHIFT, IM_COL32_G_SHIFT, IM_COL32_B_SHIFT}) {
        float value = static_cast<float>((colour >> shift) & 0xFF) / 255.0f * factor;
        value = std::clamp(value, 0.0f, 1.0f);
        result |= static_cast<ImU32>(static_cast<int>(value * 255.0f + 0.5f)) << shift;
    }
    return result;
}

// Cosine and sine of 0, 45, ..., 315 degrees, exact where they are whole.
constexpr float halfRoot2 = 0.70710678f;
const ImVec2 shadowDirections[8] = {
    {1.0f, 0.0f}, {halfRoot2, halfRoot2}, {0.0f, 1.0f}, {-halfRoot2, halfRoot2},
    {-1.0f, 0.0f}, {-halfRoot2, -halfRoot2}, {0.0f, -1.0f}, {halfRoot2, -halfRoot2},
};

void drawShape(ImDrawList* list, const StyledFrameShape& shape)
{
    for (int i = 0; i < shape.count; ++i) {
        const StyledFrameRect& r = shape.rects[i];
        if (r.gradient)
            list->AddRectFilledMultiColor(r.min, r.max, r.top, r.top, r.bottom, r.bottom);
        else
            list->AddRectFilled(r.min, r.max, r.top, r.rounding, ImDrawFlags_RoundCornersAll);
    }
}

// Puts the indices from firstIndex on (all drawn by the caller) before
// everything drawn earlier. Vertices stay where they are; only the order of
// the index runs and of their commands changes.
void moveToFront(ImDrawList* list, int firstIndex)
{
    ImVector<ImDrawCmd>& commands = list->CmdBuffer;
    const unsigned int first = static_cast<unsigned int>(firstIndex);
    const unsigned int moved = static_cast<unsigned int>(list->IdxBuffer.Size) - first;
    if (moved == 0)
        return;

    ImVector<ImDrawCmd> front;
    ImVector<ImDrawCmd> rest;
    for (const ImDrawCmd& command : commands) {
        unsigned int begin = command.IdxOffset;
        unsigned int end = command.IdxOffset + command.ElemCount;
        if (command.ElemCount == 0 || end <= first) {
            rest.push_back(command);
        } else if (begin >= first) {
            front.push_back(command);
        } else {
            // A command that went on with the caller's drawing is cut in two.
            ImDrawCmd earlier = command;
            earlier.ElemCount = first - begin;
            ImDrawCmd later = command;
            later.IdxOffset = first;
            later.ElemCount = end - first;
            rest.push_back(earlier);
            front.push_back(later);
        }
    }
    std::rotate(list->IdxBuffer.begin(), list->IdxBuffer.begin() + first, list->IdxBuffer.end());

    commands.resize(0);
    for (const ImDrawCmd& command : front)
        commands.push_back(command);
    for (const ImDrawCmd& command : rest)
        commands.push_back(command);
    unsigned int offset = 0;
    for (ImDrawCmd& command : commands) {
        command.IdxOffset = offset;
        offset += command.ElemCount;
    }
    // What the window draws next joins the last command, which must carry the
    // list's current clip rectangle and texture.
    const ImDrawCmd& last = commands.back();
    if (last.UserCallback != nullptr || last.TextureId != list->_CmdHeader.TextureId
        || last.VtxOffset != list->_CmdHeader.VtxOffset
        || memcmp(&last.ClipRect, &list->_CmdHeader.ClipRect, sizeof(ImVec4)) != 0)
        list->AddDrawCmd();
}

} // namespace

ImU32 styledFrameLight(ImU32 fill)
{
    return scaled(fill, lightFactor);
}

ImU32 styledFrameDark(ImU32 fill)
{
    return scaled(fill, darkFactor);
}

StyledFrameShape styledFrameShape(ImVec2 pMin, ImVec2 pMax, ImU32 fill, float rounding, const ImGuiStyle& style)
{
    StyledFrameShape shape;
    auto add = [&shape](ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom, float rounding, bool gradient) {
        shape.rects[shape.count++] = {min, max, top, bottom, rounding, gradient};
    };
    bool opaque = (fill & IM_COL32_A_MASK) == IM_COL32_A_MASK;
    ImU32 dark = styledFrameDark(fill);
    if (!opaque) {
        add(pMin, pMax, dark, dark, rounding, false);
        return shape;
    }

    ImVec4 shadow = style.Colors[ImGuiCol_BorderShadow];
    shadow.w *= style.Alpha;
    ImU32 shadowColour = ImGui::ColorConvertFloat4ToU32(shadow);
    float hx = style.ItemSpacing.x * 0.5f;
    float hy = style.ItemSpacing.y * 0.5f;
    for (const ImVec2& d : shadowDirections) {
        ImVec2 o(hx * (1.0f + d.x), hy * (1.0f + d.y));
        add(ImVec2(pMin.x + o.x, pMin.y + o.y), ImVec2(pMax.x + o.x, pMax.y + o.y), shadowColour, shadowColour, rounding,
            false);
    }

    ImU32 light = styledFrameLight(fill);
    int half = static_cast<int>(pMax.y - pMin.y) / 2;
    add(pMin, ImVec2(pMax.x, pMax.y - static_cast<float>(half)), light, light, rounding, false);
    add(ImVec2(pMin.x, pMin.y + static_cast<float>(half)), pMax, dark, dark, rounding, false);
    // A frame lower than twice its rounding has no straight middle to shade;
    // the band would turn over and put the dark shade on top.
    if (pMin.y + rounding < pMax.y - rounding)
        add(ImVec2(pMin.x, pMin.y + rounding), ImVec2(pMax.x, pMax.y - rounding), light, dark, 0.0f, true);
    return shape;
}

void drawStyledFrame(ImDrawList* list, ImVec2 pMin, ImVec2 pMax, ImU32 fill, float rounding)
{
    drawShape(list, styledFrameShape(pMin, pMax, fill, rounding, GImGui->Style));
}

namespace ImGui {

void RenderStyledFrame(ImVec2 pMin, ImVec2 pMax, ImU32 fill, bool, float rounding)
{
    drawStyledFrame(GetCurrentWindow()->DrawList, pMin, pMax, fill, rounding);
}

void RenderStyledWindowFrame(ImU32 fill)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->BeginCount != 1)
        return;
    ImDrawList* list = window->DrawList;
    // The shadow reaches past the window: clip it where the window itself
    // may draw, not to the window.
    ImRect clip;
    if ((window->Flags & ImGuiWindowFlags_ChildWindow) && window->ParentWindow) {
        clip = window->ParentWindow->ClipRect;
    } else {
        const ImGuiViewport* viewport = GetMainViewport();
        clip = ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
    }
    int firstIndex = list->IdxBuffer.Size;
    list->PushClipRect(clip.Min, clip.Max, false);
    drawStyledFrame(list, window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y), fill,
        window->WindowRounding);
    list->PopClipRect();
    moveToFront(list, firstIndex);
}

} // namespace ImGui
