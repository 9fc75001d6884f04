/*
 * Draws custom widgets straight into the current window through Dear ImGui's internal layout and
 * draw list, and sizes a frame widget. ImageCheckbox is a full item: it reserves its rectangle,
 * runs button behaviour, flips the bool, then paints the frame, the image or mixed mark, and the
 * label. FramedImage reserves space but is not interactive, GradientFrame only paints, and
 * FrameWidgetSize only measures.
 */
#include "interface/ImageWidgets.h"

#include "interface/ImGuiLayer.h"
#include "interface/StyledFrame.h"

#include <imgui_internal.h>

namespace ImGui {

bool ImageCheckbox(ImTextureID onImage, ImTextureID offImage, const char* label, bool* value)
{
    // Taken before the SkipItems return, so a mark meant for this item is cleared even when it is
    // skipped and cannot pass to a later item.
    bool overlap = TakeNextItemAllowOverlap();
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return false;
    ImGuiContext& g = *GImGui;
    const ImGuiStyle& style = g.Style;
    const ImGuiID id = window->GetID(label);
    const ImVec2 labelSize = CalcTextSize(label, nullptr, true);

    const float side = GetFrameHeight();
    const ImVec2 pos = window->DC.CursorPos;
    // Without a label the item is just the square box, with no trailing spacing.
    const float labelWidth = labelSize.x > 0.0f ? style.ItemInnerSpacing.x + labelSize.x : 0.0f;
    // For a one-line label the height equals side, so the box fills the item vertically.
    const ImRect total(pos, ImVec2(pos.x + side + labelWidth, pos.y + labelSize.y + style.FramePadding.y * 2.0f));
    ItemSize(total, style.FramePadding.y);
    if (!ItemAdd(total, id))
        return false;

    bool hovered = false;
    bool held = false;
    // The button flag keeps this item hoverable under later items; SetItemAllowOverlap then lets
    // those later items take the pointer.
    bool pressed = ButtonBehavior(total, id, &hovered, &held, overlap ? ImGuiButtonFlags_AllowItemOverlap : 0);
    if (overlap)
        SetItemAllowOverlap();
    if (pressed) {
        *value = !*value;
        MarkItemEdited(id);
    }

    const ImRect box(pos, ImVec2(pos.x + side, pos.y + side));
    RenderNavHighlight(total, id);
    // Active colour only while held with the pointer still over the item, else hovered, else the
    // plain button colour.
    ImGuiCol fill = (held && hovered) ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
    RenderStyledFrame(box.Min, box.Max, GetColorU32(fill), true, style.FrameRounding);

    // The mixed state comes from the item-flag stack and hides both images.
    bool mixed = (g.LastItemData.InFlags & ImGuiItemFlags_MixedValue) != 0;
    if (mixed) {
        // A little over a quarter of the side, floored, at least one pixel: a 30-pixel side gives
        // floor(8.33) = 8, leaving a 14-pixel square.
        float inset = ImMax(1.0f, IM_FLOOR(side / 3.6f));
        window->DrawList->AddRectFilled(ImVec2(box.Min.x + inset, box.Min.y + inset),
            ImVec2(box.Max.x - inset, box.Max.y - inset), GetColorU32(ImGuiCol_CheckMark), style.FrameRounding);
    } else if (ImTextureID image = *value ? onImage : offImage) {
        window->DrawList->AddImage(image, box.Min, box.Max);
    }

    ImVec2 labelPos(box.Max.x + style.ItemInnerSpacing.x, box.Min.y + style.FramePadding.y);
    // Logging records a text form of the box state in place of the picture.
    if (g.LogEnabled)
        LogRenderedText(&labelPos, mixed ? "[~]" : *value ? "[x]" : "[ ]");
    if (labelSize.x > 0.0f)
        RenderText(labelPos, label);
    return pressed;
}

void GradientFrame(ImVec2 size, int thickness, ImVec4 colourA, ImVec4 colourB)
{
    // No width, no frame: nothing is drawn rather than empty rectangles.
    if (thickness <= 0)
        return;
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return;
    ImDrawList* list = window->DrawList;
    const ImVec2 p = window->DC.CursorPos;
    const ImVec2 q(p.x + size.x, p.y + size.y);
    const float t = static_cast<float>(thickness);
    const ImU32 a = GetColorU32(colourA);
    const ImU32 b = GetColorU32(colourB);

    // Corner squares: top-left and bottom-right in a, top-right and bottom-left in b.
    list->AddRectFilled(p, ImVec2(p.x + t, p.y + t), a);
    list->AddRectFilled(ImVec2(q.x - t, q.y - t), q, a);
    list->AddRectFilled(ImVec2(q.x - t, p.y), ImVec2(q.x, p.y + t), b);
    list->AddRectFilled(ImVec2(p.x, q.y - t), ImVec2(p.x + t, q.y), b);

    // Corners of each strip: upper left, upper right, lower right, lower left.
    list->AddRectFilledMultiColor(ImVec2(p.x, p.y + t), ImVec2(p.x + t, q.y - t), a, a, b, b);
    // The right strip runs b at the top to a at the bottom, the reverse of the left one, so every
    // strip ends in the colours of the corner squares it meets.
    list->AddRectFilledMultiColor(ImVec2(q.x - t, p.y + t), ImVec2(q.x, q.y - t), b, b, a, a);
    list->AddRectFilledMultiColor(ImVec2(p.x + t, p.y), ImVec2(q.x - t, p.y + t), a, b, b, a);
    list->AddRectFilledMultiColor(ImVec2(p.x + t, q.y - t), ImVec2(q.x - t, q.y), b, a, a, b);
}

void FramedImage(ImTextureID texture, ImVec2 size, ImVec2 uv0, ImVec2 uv1, ImVec4 tint, ImVec4 borderColour)
{
    ImGuiWindow* window = GetCurrentWindow();
    if (window->SkipItems)
        return;
    // Any nonzero alpha grows the item by two pixels so a one-pixel outline fits around the image
    // at its full size.
    const bool border = borderColour.w > 0.0f;
    ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
    if (border)
        bb.Max = ImVec2(bb.Max.x + 2.0f, bb.Max.y + 2.0f);
    ItemSize(bb);
    // Id 0 reserves and clips the rectangle without an interactive widget; a clipped image returns
    // here undrawn.
    if (!ItemAdd(bb, 0))
        return;

    const ImU32 borderPacked = GetColorU32(borderColour);
    // Rounding is truncated to whole pixels; with no border the frame fill is the transparent
    // border colour.
    RenderStyledFrame(bb.Min, bb.Max, borderPacked, true, static_cast<float>(static_cast<int>(GImGui->Style.FrameRounding)));
    ImRect imageRect = bb;
    if (border) {
        window->DrawList->AddRect(bb.Min, bb.Max, borderPacked, 0.0f);
        // Shrinks one pixel per side, back to exactly the requested size inside the outline.
        imageRect.Expand(-1.0f);
    }
    if (texture)
        window->DrawList->AddImage(texture, imageRect.Min, imageRect.Max, uv0, uv1, GetColorU32(tint));
}

ImVec2 FrameWidgetSize()
{
    // Height is one line of the current font, measured with a sample string, plus vertical padding
    // on both sides.
    return ImVec2(CalcItemWidth(), CalcTextSize("placeholder").y + GImGui->Style.FramePadding.y * 2.0f);
}

} // namespace ImGui
