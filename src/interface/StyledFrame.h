#pragma once
// The styled frame, the look of every frame of the interface: an opaque fill
// gets a soft shadow below and to the right, a lighter upper half, a darker
// lower half and a vertical gradient between them; any other fill one flat
// rectangle in the darker shade.

#include <imgui.h>

#include <array>

// One rectangle of a styled frame. A gradient has top for its upper corners
// and bottom for its lower ones; every other rectangle is top all over.
struct StyledFrameRect {
    ImVec2 min;
    ImVec2 max;
    ImU32 top = 0;
    ImU32 bottom = 0;
    float rounding = 0.0f;
    bool gradient = false;
};

// The rectangles of one styled frame in drawing order: eight shadow copies,
// the upper half, the lower half, the gradient; or the one flat rectangle.
struct StyledFrameShape {
    std::array<StyledFrameRect, 11> rects;
    int count = 0;
};

// Red, green and blue times 1.05 (light) or 0.95 (dark), clamped; alpha kept.
ImU32 styledFrameLight(ImU32 fill);
ImU32 styledFrameDark(ImU32 fill);

// The shadow takes the style's ItemSpacing and BorderShadow colour (its alpha
// times the global Alpha).
StyledFrameShape styledFrameShape(ImVec2 pMin, ImVec2 pMax, ImU32 fill, float rounding, const ImGuiStyle& style);

// Draws a styled frame in the current context's style into a given list.
void drawStyledFrame(ImDrawList* list, ImVec2 pMin, ImVec2 pMax, ImU32 fill, float rounding);

namespace ImGui {

// Dear ImGui's RenderFrame arguments; border is ignored: the styled frame has
// no border lines. Draws into the current window's draw list.
void RenderStyledFrame(ImVec2 pMin, ImVec2 pMax, ImU32 fill, bool border, float rounding);

// The current window's styled background (its whole rectangle with the window
// rounding), drawn below everything the window has drawn so far, title bar
// included. Call right after the window's Begin, with the window's own
// background colour pushed transparent; an appending Begin draws nothing.
void RenderStyledWindowFrame(ImU32 fill);

} // namespace ImGui
