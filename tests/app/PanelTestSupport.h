#pragma once
// Reading a secondary panel as the last frame drew it: its text, where a
// text or an icon is, and the tooltip shown.

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

class TextureVK;

namespace paneltest {

// The panel's window and its child windows (theirs included) drawn in the
// last frame.
std::vector<ImGuiWindow*> panelWindows(const std::string& panel);
// Their text, the panel's own first (glyphs only, no blanks); "<no panel>"
// when the panel was not drawn.
std::string panelText(const std::string& panel);
// The centre of the first run of that text in the panel; fails the test and
// gives (-1, -1) when it is not shown.
ImVec2 textCentre(const std::string& panel, const std::string& text);
// The centres of the images of the texture in the panel, in drawing order.
std::vector<ImVec2> iconCentres(const std::string& panel, const std::shared_ptr<TextureVK>& icon);
// The text of the tooltip shown in the last frame, empty when none.
std::string tooltipText();

} // namespace paneltest
