#pragma once
// Parameter widgets on the real window, driven by the interface harness.
// Each test starts with empty undo and redo stacks and gets back the
// favourites list, the "Favorite Color" and the developer-options flag it
// found.

#include "interface/TestStyle.h"
#include "support/InterfaceHarness.h"

#include "core/AppState.h"
#include "interface/StyledFrame.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

namespace widgettest {

// The metrics of the interface style at scale 1 and fills that tell the
// parts of a widget apart.
inline const ImVec4 frameBg = uitest::testFrameBg;
inline const ImVec4 frameBgHovered(0.25f, 0.25f, 0.25f, 1.0f);
inline const ImVec4 frameBgActive(0.30f, 0.10f, 0.40f, 1.0f);
inline const ImVec4 button = uitest::testButton;
inline const ImVec4 buttonHovered(0.60f, 0.30f, 0.30f, 1.0f);
inline const ImVec4 buttonActive(0.40f, 0.15f, 0.15f, 1.0f);
inline const ImVec4 sliderGrab(0.55f, 0.45f, 0.90f, 1.0f);
inline const ImVec4 sliderGrabActive(0.65f, 0.55f, 0.95f, 1.0f);
constexpr float itemWidth = 360.0f;

void applyWidgetStyle();

using uitest::packed;

inline ImVec4 brightened(ImVec4 colour)
{
    return ImVec4(colour.x * 1.3f, colour.y * 1.3f, colour.z * 1.3f, colour.w);
}

// The darker lower half of a styled frame filled with fill: what tells that
// a frame of this fill was drawn.
inline ImU32 styledFrameMark(const ImVec4& fill)
{
    return styledFrameDark(packed(fill));
}

// Whether the test window drew a styled frame of this fill.
bool drewStyledFrame(const ImVec4& fill);
// The bounds of the test window's shapes of exactly this colour, in drawing order.
std::vector<ImRect> boundsOfColour(ImU32 colour);
// Texture ids drawn by a window (or the test window), in drawing order.
std::vector<ImTextureID> imagesDrawn(const ImGuiWindow* window = nullptr);

// What Dear ImGui logs while body draws: values, labels, button texts.
std::string loggedText(const std::function<void()>& body);

// The characters a window drew last frame, in drawing order, without
// spaces (those draw nothing); empty for a window not drawn.
std::string glyphsIn(const ImGuiWindow* window);
std::string withoutSpaces(std::string text);
// The tooltip window (drawn last frame when it is Active).
const ImGuiWindow* tooltipWindow();

// Whether the parameter's "SliderContextMenu" is open (call inside a frame,
// in the window the parameter was drawn in).
bool contextMenuOpen(int parameterId);

class WidgetTest : public uitest::InterfaceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame of the body in the test window at the widget item width.
    void frame(const std::function<void()>& body);
    // Press, move in steps, release: a drag of the left button.
    void drag(ImVec2 from, ImVec2 to, const std::function<void()>& body);

private:
    std::vector<ParameterVariant> favoritesBefore_;
    Color favoriteColorBefore_;
};

} // namespace widgettest
