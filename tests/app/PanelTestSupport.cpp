/*
 * Reads a secondary panel as the last frame drew it: panelWindows gathers the panel's own window
 * first, then every window active that frame whose name begins with the panel's name and a slash.
 * The text, text-centre and icon lookups all walk that list in this order.
 */
#include "PanelTestSupport.h"

#include "gpu/TextureVK.h"

#include "support/InterfaceHarness.h"

#include <gtest/gtest.h>

namespace paneltest {

std::vector<ImGuiWindow*> panelWindows(const std::string& panel)
{
    std::vector<ImGuiWindow*> windows;
    ImGuiWindow* own = uitest::windowDrawnLastFrame(panel.c_str());
    if (!own)
        return windows;
    windows.push_back(own);
    ImGuiContext& g = *GImGui;
    // A prefix match at position zero: "Panel" takes "Panel/a" and deeper names such as
    // "Panel/a/b", but not "Panels".
    const std::string prefix = panel + "/";
    for (ImGuiWindow* window : g.Windows) {
        // A window counts only when its LastFrameActive equals the current frame count; windows
        // left from earlier frames are skipped.
        if (window->LastFrameActive == g.FrameCount && std::string(window->Name).rfind(prefix, 0) == 0)
            windows.push_back(window);
    }
    return windows;
}

std::string panelText(const std::string& panel)
{
    const std::vector<ImGuiWindow*> windows = panelWindows(panel);
    if (windows.empty())
        return "<no panel>";
    std::string text;
    for (ImGuiWindow* window : windows)
        text += uitest::drawnText(*window->DrawList);
    return text;
}

ImVec2 textCentre(const std::string& panel, const std::string& text)
{
    for (ImGuiWindow* window : panelWindows(panel)) {
        const ImRect bounds = uitest::drawnTextBounds(*window->DrawList, text);
        // A zero width means this window did not draw the text, so the search moves on; the first
        // window that drew it wins.
        if (bounds.GetWidth() > 0.0f)
            return bounds.GetCenter();
    }
    ADD_FAILURE() << "\"" << text << "\" is not shown in " << panel;
    return ImVec2(-1, -1);
}

std::vector<ImVec2> iconCentres(const std::string& panel, const std::shared_ptr<TextureVK>& icon)
{
    std::vector<ImVec2> centres;
    const ImTextureID id = icon->getImGuiTextureId();
    for (ImGuiWindow* window : panelWindows(panel)) {
        for (const uitest::DrawnShape& shape : uitest::drawnShapes(*window->DrawList)) {
            if (shape.texture == id)
                centres.push_back(shape.bounds.GetCenter());
        }
    }
    return centres;
}

std::string tooltipText()
{
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* window : g.Windows) {
        // Only the first active window whose name starts with "##Tooltip_" is read.
        if (window->LastFrameActive == g.FrameCount && std::string(window->Name).rfind("##Tooltip_", 0) == 0)
            return uitest::drawnText(*window->DrawList);
    }
    return "";
}

} // namespace paneltest
