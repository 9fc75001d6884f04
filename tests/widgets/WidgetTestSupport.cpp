/*
 * Helpers for widget tests that read back what the test window drew: shapes of one colour,
 * textures, font glyphs turned back into characters, and Dear ImGui's log text. WidgetTest::SetUp
 * applies the widget style over the harness style and saves the favourites and the "Favorite
 * Color"; TearDown restores them and empties the undo and redo stacks. frame() wraps every body in
 * the test window at itemWidth, and drag() builds a full left-button drag from such frames.
 */
#include "WidgetTestSupport.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>

namespace widgettest {

void applyWidgetStyle()
{
    uitest::applyTestStyle();
    ImGuiStyle& style = ImGui::GetStyle();
    style.GrabMinSize = 12.6f;
    style.GrabRounding = 6;
    // Distinct fills let boundsOfColour and drewStyledFrame tell a widget's frame and grab apart
    // by colour alone.
    style.Colors[ImGuiCol_FrameBgActive] = frameBgActive;
    style.Colors[ImGuiCol_SliderGrab] = sliderGrab;
    style.Colors[ImGuiCol_SliderGrabActive] = sliderGrabActive;
}

namespace {

const ImDrawList& testList()
{
    return *uitest::InterfaceHarness::window(uitest::InterfaceHarness::testWindowName)->DrawList;
}

} // namespace

bool drewStyledFrame(const ImVec4& fill)
{
    return !uitest::shapesOfColour(testList(), styledFrameMark(fill)).empty();
}

std::vector<ImRect> boundsOfColour(ImU32 colour)
{
    std::vector<ImRect> bounds;
    for (const uitest::DrawnShape& shape : uitest::shapesOfColour(testList(), colour))
        bounds.push_back(shape.bounds);
    return bounds;
}

std::vector<ImTextureID> imagesDrawn(const ImGuiWindow* window)
{
    if (!window)
        window = uitest::InterfaceHarness::window(uitest::InterfaceHarness::testWindowName);
    std::vector<ImTextureID> ids;
    ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& command : window->DrawList->CmdBuffer) {
        // Callback commands and empty commands draw nothing, and font-texture commands are text or
        // plain fills, so only the other images are kept.
        if (!command.UserCallback && command.ElemCount > 0 && command.TextureId != font)
            ids.push_back(command.TextureId);
    }
    return ids;
}

std::string loggedText(const std::function<void()>& body)
{
    ImGui::LogToBuffer();
    body();
    // The text is copied out before LogFinish. The buffer is cleared afterwards so that the next
    // call starts empty.
    std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    GImGui->LogBuffer.clear();
    return text;
}

std::string glyphsIn(const ImGuiWindow* window)
{
    if (!window || !window->Active)
        return {};
    // Keyed by a glyph's top-left UV; emplace keeps the first font's codepoint when two glyphs
    // share a position.
    std::map<std::pair<float, float>, unsigned int> glyphs;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible)
                glyphs.emplace(std::make_pair(glyph.U0, glyph.V0), glyph.Codepoint);
        }
    }
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    std::string text;
    for (const uitest::DrawnShape& shape : uitest::drawnShapes(*window->DrawList)) {
        if (shape.texture != font || shape.vertices.size() != 4)
            continue;
        ImVec2 uv(FLT_MAX, FLT_MAX);
        for (const uitest::DrawnVertex& vertex : shape.vertices)
            uv = ImVec2(std::min(uv.x, vertex.uv.x), std::min(uv.y, vertex.uv.y));
        auto found = glyphs.find(std::make_pair(uv.x, uv.y));
        if (found != glyphs.end() && found->second < 128)
            text += static_cast<char>(found->second);
    }
    return text;
}

std::string withoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

const ImGuiWindow* tooltipWindow()
{
    return uitest::InterfaceHarness::window("##Tooltip_00");
}

bool contextMenuOpen(int parameterId)
{
    // The popup id is made under the parameter's id, so the lookup must push the same id in the
    // same window.
    ImGui::PushID(parameterId);
    bool open = ImGui::IsPopupOpen("SliderContextMenu");
    ImGui::PopID();
    return open;
}

void WidgetTest::SetUp()
{
    uitest::InterfaceTest::SetUp();
    applyWidgetStyle();
    undoStack.clear();
    redoStack.clear();
    // Saved here so that TearDown can put them back whatever the test changed.
    favoritesBefore_ = favoriteParameters;
    favoriteColorBefore_ = guiParameterManager->favoriteColor->value;
    getAppState().developerOptions = false;
}

void WidgetTest::TearDown()
{
    favoriteParameters = favoritesBefore_;
    guiParameterManager->favoriteColor->value = favoriteColorBefore_;
    undoStack.clear();
    redoStack.clear();
    getAppState().developerOptions = false;
    uitest::InterfaceTest::TearDown();
}

void WidgetTest::frame(const std::function<void()>& body)
{
    ui.frameInWindow([&] {
        ImGui::PushItemWidth(itemWidth);
        body();
        ImGui::PopItemWidth();
    });
}

void WidgetTest::drag(ImVec2 from, ImVec2 to, const std::function<void()>& body)
{
    ui.mouseMove(from);
    frame(body);
    ui.mouseDown();
    // A frame with the button held and the pointer still, so the widget becomes active before any
    // motion.
    frame(body);
    constexpr int steps = 4;
    // The path is split evenly, e.g. from x 100 to x 20: moves to 80, 60, 40, then 20, with one
    // frame each.
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        ui.mouseMove(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        frame(body);
    }
    ui.mouseUp();
    frame(body);
}

} // namespace widgettest
