#pragma once
// Widgets of our own in Dear ImGui's manner: an image check box, a gradient
// frame, a framed image, and the size of one frame widget. An image whose
// texture id is null (a texture that failed) is left out: Dear ImGui would
// draw the font atlas in its place.

#include <imgui.h>

namespace ImGui {

// A check box whose whole box shows onImage while *value is true and
// offImage while it is false, on a styled frame in the button colours. A
// click flips *value and returns true in that frame. Honours
// ImGui::SetNextItemAllowOverlap.
bool ImageCheckbox(ImTextureID onImage, ImTextureID offImage, const char* label, bool* value);

// A frame thickness pixels wide just inside the rectangle of this size at the
// cursor: colourA at the top-left and bottom-right corners, colourB at the
// other two, every edge fading from one to the other. Submits no item and
// leaves the cursor where it is.
void GradientFrame(ImVec2 size, int thickness, ImVec4 colourA, ImVec4 colourB);

// Dear ImGui's Image on a styled frame filled with borderColour; a visible
// border colour adds a one-pixel outline around the image.
void FramedImage(ImTextureID texture, ImVec2 size, ImVec2 uv0 = ImVec2(0, 0), ImVec2 uv1 = ImVec2(1, 1),
    ImVec4 tint = ImVec4(1, 1, 1, 1), ImVec4 borderColour = ImVec4(0, 0, 0, 0));

// The size of one frame widget (slider, text field) at the current item width.
ImVec2 FrameWidgetSize();

} // namespace ImGui
