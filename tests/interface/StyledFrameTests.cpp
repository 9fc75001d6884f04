/*
 * Checks the styled frame in two ways. First, styledFrameShape is compared rectangle by rectangle
 * against expected lists built here: eight shadow copies, an upper and a lower half, and a
 * gradient across the seam. Then the harness draws lone frames, wrapped widgets, windows, popups
 * and stage panels, and reads the shapes back from each window's draw list. Shapes are found by
 * their packed colour through styledFrameLight and styledFrameDark, and by their order in the
 * list, which shows what lies above what. Image tests also check that each textured draw command
 * sits between its bind callback and a render-state reset.
 */
#include "support/InterfaceHarness.h"
#include "TestStyle.h"

#include "interface/InterfaceTexture.h"
#include "gpu/TextureVK.h"
#include "interface/ImageWidgets.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledFrame.h"
#include "interface/StyledImGui.h"
#include "interface/GhostPayload.h"
#include "interface/StagePanels.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ScopedParameter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Drawn shapes may differ from the ideal rectangle by up to half a pixel at an edge, so checks on
// draw-list bounds allow slightly more than that; computed shapes use expectRect's much tighter
// default.
constexpr float outlineTolerance = 0.51f;

// Compares each edge separately, so a failure names the coordinate that is off. The default
// tolerance suits values computed by styledFrameShape, not drawn ones.
void expectRect(const ImRect& actual, ImVec2 min, ImVec2 max, float tolerance = 0.001f)
{
    EXPECT_NEAR(actual.Min.x, min.x, tolerance);
    EXPECT_NEAR(actual.Min.y, min.y, tolerance);
    EXPECT_NEAR(actual.Max.x, max.x, tolerance);
    EXPECT_NEAR(actual.Max.y, max.y, tolerance);
}

// A style with full global alpha, item spacing 6 on both axes and a shadow colour of alpha 0.08,
// which packs to 20 (0.08 × 255 = 20.4). The expected shadows in opaqueFrame follow from these
// three values.
ImGuiStyle frameStyle()
{
    ImGuiStyle style;
    style.Alpha = 1.0f;
    style.ItemSpacing = ImVec2(6, 6);
    style.Colors[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0.08f);
    return style;
}

// A frame 21 pixels high: halves of 11 rows overlapping by one.
const ImVec2 frameMin(10, 20);
const ImVec2 frameMax(110, 41);
constexpr float frameRounding = 6.0f;
// The packed shadow colour expected at global alpha 1, from the style's BorderShadow alpha of
// 0.08.
const ImU32 shadowColour = IM_COL32(0, 0, 0, 20);

// One expected rectangle. Top and bottom are the same colour unless gradient is set; then they
// give the colours at the upper and lower edge.
struct Expected {
    ImVec2 min;
    ImVec2 max;
    ImU32 top;
    ImU32 bottom;
    float rounding;
    bool gradient;
};

// Builds the eleven rectangles of an opaque frame in the order they must appear. First come eight
// shadow copies whose offsets lie on a circle of radius 3 (half the item spacing) centred at (3,
// 3), so d = 3 × cos 45° ≈ 2.12 and the offsets run from 0 to 6 on each axis. Then come the light
// upper half over rows 20 to 31, the dark lower half over rows 30 to 41, and an unrounded
// light-to-dark band from 26 to 35 across the seam.
std::vector<Expected> opaqueFrame(ImU32 light, ImU32 dark)
{
    const float d = 3.0f * 0.70710678f;
    const ImVec2 offsets[8] = {{6, 3}, {3 + d, 3 + d}, {3, 6}, {3 - d, 3 + d}, {0, 3}, {3 - d, 3 - d}, {3, 0}, {3 + d, 3 - d}};
    std::vector<Expected> rects;
    for (const ImVec2& o : offsets) {
        rects.push_back({ImVec2(frameMin.x + o.x, frameMin.y + o.y), ImVec2(frameMax.x + o.x, frameMax.y + o.y), shadowColour,
            shadowColour, frameRounding, false});
    }
    rects.push_back({frameMin, ImVec2(110, 31), light, light, frameRounding, false});
    rects.push_back({ImVec2(10, 30), frameMax, dark, dark, frameRounding, false});
    rects.push_back({ImVec2(10, 26), ImVec2(110, 35), light, dark, 0.0f, true});
    return rects;
}

struct FrameCase {
    const char* name;
    ImU32 fill;
    std::vector<Expected> rects;
};

std::vector<FrameCase> frameCases()
{
    // Each fill reaches a different branch. An ordinary opaque colour gives shades of 1.05 and
    // 0.95 per channel (100, 140, 200 becomes 105, 147, 210 and 95, 133, 190). White has a light
    // shade of 255 and a dark one of 242. Alpha 254 gives no shadow or halves, only one full dark
    // rectangle that keeps the fill's alpha. A transparent fill gives one rectangle of colour 0.
    return {
        {"opaque", IM_COL32(100, 140, 200, 255), opaqueFrame(IM_COL32(105, 147, 210, 255), IM_COL32(95, 133, 190, 255))},
        // 1.05 would pass 255: white stays white above and shades below.
        {"white", IM_COL32(255, 255, 255, 255), opaqueFrame(IM_COL32(255, 255, 255, 255), IM_COL32(242, 242, 242, 255))},
        {"alpha 254", IM_COL32(100, 140, 200, 254),
            {{frameMin, frameMax, IM_COL32(95, 133, 190, 254), IM_COL32(95, 133, 190, 254), frameRounding, false}}},
        {"transparent", IM_COL32(0, 0, 0, 0), {{frameMin, frameMax, 0, 0, frameRounding, false}}},
    };
}

// Draws one styled frame alone in a window without a background.
std::vector<DrawnShape> drawnFrame(InterfaceHarness& ui, ImU32 fill)
{
    std::vector<DrawnShape> shapes;
    ui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("Frame alone", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::RenderStyledFrame(frameMin, frameMax, fill, true, frameRounding);
        ImGui::End();
    });
    shapes = drawnShapes(*InterfaceHarness::window("Frame alone")->DrawList);
    return shapes;
}

// The shapes of the frame the widget of a wrapped call stands on and the
// widget's own text, in the window's draw list after one frame.
struct WrappedCase {
    const char* name;
    // Fill the styled frame has, the plain frame Dear ImGui would have drawn.
    ImVec4 fill;
    // Draws the widget; returns its frame rectangle.
    std::function<ImRect()> draw;
};

// Writable buffer for the text field; its size is passed along so input stays within 64 bytes.
char fieldText[64] = "field text";
// Five samples inside the plot's fixed scale of 0 to 1.
const float plotValues[] = {0.1f, 0.6f, 0.3f, 0.9f, 0.5f};

// Each case draws a widget through its styled wrapper and returns the rectangle its styled frame
// should cover. The button uses its last item rectangle. The field, combo and plot build theirs
// from the cursor position, the width set for them, and the frame height or the plot's 60 pixels.
std::vector<WrappedCase> wrappedCases()
{
    return {
        {"button", testButton,
            [] {
                ImGui::StyledButton("Render");
                return lastItemRect();
            }},
        {"text field", testFrameBg,
            [] {
                ImVec2 pos = ImGui::GetCursorScreenPos();
                ImGui::SetNextItemWidth(200);
                ImGui::StyledInputText("##field", fieldText, sizeof(fieldText));
                return ImRect(pos, ImVec2(pos.x + 200, pos.y + ImGui::GetFrameHeight()));
            }},
        {"combo preview", testFrameBg,
            [] {
                ImVec2 pos = ImGui::GetCursorScreenPos();
                ImGui::SetNextItemWidth(200);
                if (ImGui::StyledBeginCombo("##combo", "Preview text"))
                    ImGui::EndCombo();
                // Under the whole box: the arrow button keeps its colour on top.
                return ImRect(pos, ImVec2(pos.x + 200, pos.y + ImGui::GetFrameHeight()));
            }},
        {"plot", testFrameBg,
            [] {
                ImVec2 pos = ImGui::GetCursorScreenPos();
                // Five values from offset 0, overlay text, a fixed scale of 0 to 1 and a 200 × 60
                // graph.
                ImGui::StyledPlotLines("##plot", plotValues, 5, 0, "overlay", 0.0f, 1.0f, ImVec2(200, 60));
                return ImRect(pos, ImVec2(pos.x + 200, pos.y + 60));
            }},
    };
}

// The glyphs of white text in a list.
std::vector<DrawnShape> textShapes(const ImDrawList& list)
{
    // Keeps only glyph quads: white shapes drawn with the font atlas, with four vertices and
    // different u coordinates at opposite corners. A solid fill also uses the atlas but maps every
    // corner to its single white pixel, so the uv test leaves it out.
    std::vector<DrawnShape> glyphs;
    for (DrawnShape& shape : drawnShapes(list)) {
        if (shape.texture == ImGui::GetIO().Fonts->TexID && shape.colour() == IM_COL32_WHITE && shape.vertices.size() == 4
            && shape.vertices[0].uv.x != shape.vertices[2].uv.x)
            glyphs.push_back(std::move(shape));
    }
    return glyphs;
}

// Everything written lies above the frame whose shape is given.
void expectTextAbove(const ImDrawList& list, const DrawnShape& frame)
{
    // Requires at least one glyph, so the order check cannot pass on a list with no text. A
    // greater order means drawn later, that is, on top.
    std::vector<DrawnShape> glyphs = textShapes(list);
    EXPECT_FALSE(glyphs.empty());
    for (const DrawnShape& glyph : glyphs)
        EXPECT_GT(glyph.order, frame.order);
}

} // namespace

// Checks the computed shape alone, without drawing. For each case the count must match, and every
// rectangle's corners, colours, rounding and gradient flag must match the expected list exactly,
// in order.
TEST(StyledFrameShape, RectangleListsForEachKindOfFill)
{
    ImGuiStyle style = frameStyle();
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.name);
        StyledFrameShape shape = styledFrameShape(frameMin, frameMax, c.fill, frameRounding, style);
        ASSERT_EQ(shape.count, static_cast<int>(c.rects.size()));
        for (int i = 0; i < shape.count; ++i) {
            SCOPED_TRACE(i);
            const StyledFrameRect& r = shape.rects[i];
            const Expected& e = c.rects[i];
            expectRect(ImRect(r.min, r.max), e.min, e.max);
            EXPECT_EQ(r.top, e.top);
            EXPECT_EQ(r.bottom, e.bottom);
            EXPECT_EQ(r.rounding, e.rounding);
            EXPECT_EQ(r.gradient, e.gradient);
        }
    }
}

// Spacing of 10 by 4 and alpha 0.5 show that the shadow scales per axis and fades with global
// alpha: 0.08 × 0.5 × 255 = 10.2 packs to 10. The union of the eight shadows with the frame must
// reach exactly 10 to the right and 4 down, and never go above or left of the frame.
TEST(StyledFrameShape, ShadowFollowsSpacingShadowColourAndGlobalAlpha)
{
    ImGuiStyle style = frameStyle();
    style.ItemSpacing = ImVec2(10, 4);
    style.Alpha = 0.5f;
    StyledFrameShape shape = styledFrameShape(frameMin, frameMax, IM_COL32(1, 2, 3, 255), 0.0f, style);
    // Starts from the frame itself, so any shadow offset reaching up or left would move the
    // minimum.
    ImRect reach(frameMin, frameMax);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(shape.rects[i].top, IM_COL32(0, 0, 0, 10)) << i;
        reach.Add(shape.rects[i].min);
        reach.Add(shape.rects[i].max);
    }
    // Below and to the right, at most one item spacing away.
    expectRect(reach, frameMin, ImVec2(frameMax.x + 10, frameMax.y + 4));
}

// Draws each fill for real and compares the draw list with the same expected lists, in order,
// within outlineTolerance.
TEST_F(InterfaceTest, StyledFrameDrawsItsRectanglesInOrder)
{
    for (const FrameCase& c : frameCases()) {
        SCOPED_TRACE(c.name);
        applyTestStyle();
        std::vector<DrawnShape> shapes = drawnFrame(ui, c.fill);
        // A transparent fill leaves nothing in the list.
        size_t visible = (c.fill & IM_COL32_A_MASK) ? c.rects.size() : 0;
        ASSERT_EQ(shapes.size(), visible);
        for (size_t i = 0; i < visible; ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.rects[i];
            expectRect(shapes[i].bounds, e.min, e.max, outlineTolerance);
            EXPECT_TRUE(shapes[i].hasColour(e.top));
            EXPECT_TRUE(shapes[i].hasColour(e.bottom));
        }
        // Eleven shapes means eight shadows, two halves and the gradient, which is then
        // shapes[10]. Only the opaque and white cases draw that many.
        if (visible == 11) {
            // The gradient: light along its top edge, dark along its bottom.
            for (const DrawnVertex& v : shapes[10].vertices)
                EXPECT_EQ(v.col, v.pos.y < 30 ? c.rects[10].top : c.rects[10].bottom);
        }
    }
}

// For each wrapped widget, the window's list must hold exactly one light and one dark half of the
// widget's fill and eight shadows. It must hold no shape in the flat fill Dear ImGui would have
// drawn, and the widget's text must come after the upper half.
TEST_F(InterfaceTest, WrappedWidgetsStandOnTheStyledFrame)
{
    for (const WrappedCase& c : wrappedCases()) {
        SCOPED_TRACE(c.name);
        applyTestStyle();
        ImRect frame;
        // The test window is drawn without a background, so no window fill adds to the colour
        // counts below.
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            frame = c.draw();
        }, ImGuiWindowFlags_NoBackground);
        const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
        ImU32 fill = packed(c.fill);

        // The upper half in the light shade over the frame's upper rows.
        std::vector<DrawnShape> upper = shapesOfColour(list, styledFrameLight(fill));
        ASSERT_EQ(upper.size(), 1u);
        // Integer halving: a frame 21 high gives half = 10, so the upper half ends 10 above the
        // bottom and covers 11 rows, overlapping the lower half by one as in frameMin and
        // frameMax.
        int half = static_cast<int>(frame.GetHeight()) / 2;
        expectRect(upper[0].bounds, frame.Min, ImVec2(frame.Max.x, frame.Max.y - static_cast<float>(half)), outlineTolerance);
        EXPECT_EQ(shapesOfColour(list, styledFrameDark(fill)).size(), 1u);
        // The eight shadow copies, at alpha 20 as in the style-only tests.
        EXPECT_EQ(shapesOfColour(list, IM_COL32(0, 0, 0, 20)).size(), 8u);
        // Dear ImGui's own flat frame is gone.
        EXPECT_TRUE(shapesOfColour(list, fill).empty());

        expectTextAbove(list, upper[0]);
    }
}

// The button's frame is recoloured from its state on each frame: normal, hovered once the pointer
// is on it, and active while the mouse is held.
TEST_F(InterfaceTest, WrappedButtonFillFollowsHoverAndPress)
{
    applyTestStyle();
    ImRect button;
    auto draw = [&] {
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::StyledButton("Press me", ImVec2(160, 40));
            button = lastItemRect();
        }, ImGuiWindowFlags_NoBackground);
    };
    // Finds the first shape between 15 and 30 pixels high that is not shadow-coloured. The halves
    // of a 40-high button are about 20 high and the upper one is drawn first, so the match is the
    // light half; the shadows are full height.
    auto lightFill = [] {
        const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
        for (const DrawnShape& shape : drawnShapes(list)) {
            if (shape.bounds.GetHeight() > 15 && shape.bounds.GetHeight() < 30 && shape.colour() != IM_COL32(0, 0, 0, 20))
                return shape.colour();
        }
        return ImU32(0);
    };
    draw();
    ImGuiStyle& style = ImGui::GetStyle();
    EXPECT_EQ(lightFill(), styledFrameLight(packed(style.Colors[ImGuiCol_Button])));
    // The pointer stays over the button for the following draws, so hover lasts into the press.
    ui.mouseMove(button.GetCenter());
    draw();
    EXPECT_EQ(lightFill(), styledFrameLight(packed(style.Colors[ImGuiCol_ButtonHovered])));
    ui.mouseDown();
    draw();
    EXPECT_EQ(lightFill(), styledFrameLight(packed(style.Colors[ImGuiCol_ButtonActive])));
    // Releasing and drawing once more ends the press within this test.
    ui.mouseUp();
    draw();
}

// A styled window puts its frame first in its draw list, split into halves at half the window
// height. The title bar, text and a styled button come after it. The frame is clipped to the
// display, while later contents keep the window's clip rectangle.
TEST_F(InterfaceTest, StyledWindowFrameLiesUnderTitleBarAndContent)
{
    applyTestStyle();
    const ImVec2 pos(200, 150);
    const ImVec2 size(400, 300);
    auto drawWindow = [&](ImGuiWindowFlags flags) {
        ui.frame([&] {
            ImGui::SetNextWindowPos(pos);
            ImGui::SetNextWindowSize(size);
            ImGui::StyledBegin("Styled Window", nullptr, flags);
            ImGui::Text("Content");
            ImGui::StyledButton("Inside");
            ImGui::End();
        });
    };
    // Drawn twice, so the checks read a frame after the one in which the window first appears.
    drawWindow(0);
    drawWindow(0);
    ImGuiWindow* window = InterfaceHarness::window("Styled Window");
    ASSERT_NE(window, nullptr);
    const ImDrawList& list = *window->DrawList;
    ImU32 fill = packed(testWindowBg);
    std::vector<DrawnShape> lower = shapesOfColour(list, styledFrameDark(fill));
    ASSERT_EQ(lower.size(), 1u);
    // The whole window, title bar included.
    expectRect(lower[0].bounds, ImVec2(pos.x, pos.y + size.y / 2), ImVec2(pos.x + size.x, pos.y + size.y), outlineTolerance);
    std::vector<DrawnShape> upper = shapesOfColour(list, styledFrameLight(fill));
    ASSERT_EQ(upper.size(), 1u);
    expectRect(upper[0].bounds, pos, ImVec2(pos.x + size.x, pos.y + size.y / 2), outlineTolerance);
    EXPECT_TRUE(shapesOfColour(list, fill).empty());

    std::vector<DrawnShape> shapes = drawnShapes(list);
    // The window's frame is the first thing in its list: shadow, halves, gradient.
    ASSERT_GE(shapes.size(), 11u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(shapes[i].colour(), IM_COL32(0, 0, 0, 20)) << i;
    // The ninth shape, after the eight shadows, is the upper half found by colour, so the frame
    // leads the list.
    EXPECT_EQ(shapes[8].order, upper[0].order);
    std::vector<DrawnShape> title = shapesOfColour(list, packed(testTitleBg));
    ASSERT_EQ(title.size(), 1u);
    // The title bar comes after the lower half and starts at the window's top edge, so it is drawn
    // over the frame's upper part.
    EXPECT_GT(title[0].order, lower[0].order);
    EXPECT_NEAR(title[0].bounds.Min.y, pos.y, outlineTolerance);
    expectTextAbove(list, lower[0]);
    // The button inside stands on its own frame, above the window's.
    std::vector<DrawnShape> button = shapesOfColour(list, styledFrameLight(packed(testButton)));
    ASSERT_EQ(button.size(), 1u);
    EXPECT_GT(button[0].order, lower[0].order);

    // The frame may cast its shadow past the window; what the window draws
    // after it stays in the window's own clip rectangle.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const ImVec4 viewport(0, 0, display.x, display.y);
    const ImRect inner = window->InnerClipRect;
    // Both clip rectangles are compared as four raw floats. ImRect holds Min and Max as two
    // ImVec2, the same layout as ImVec4's x, y, z, w.
    EXPECT_EQ(std::memcmp(&lower[0].clip, &viewport, sizeof(ImVec4)), 0);
    EXPECT_EQ(std::memcmp(&button[0].clip, &inner, sizeof(ImVec4)), 0);
}

// Begins the same styled window twice in one frame, which appends to it. The window must still
// carry one dark half, not one per call.
TEST_F(InterfaceTest, AppendingToAStyledWindowDrawsOneFrame)
{
    applyTestStyle();
    ui.frame([&] {
        for (int i = 0; i < 2; ++i) {
            // ImGuiCond_Once applies the position and size only the first time.
            ImGui::SetNextWindowPos(ImVec2(50, 50), ImGuiCond_Once);
            ImGui::SetNextWindowSize(ImVec2(300, 200), ImGuiCond_Once);
            ImGui::StyledBegin("Appended");
            ImGui::Text("Part %d", i);
            ImGui::End();
        }
    });
    const ImDrawList& list = *InterfaceHarness::window("Appended")->DrawList;
    EXPECT_EQ(shapesOfColour(list, styledFrameDark(packed(testWindowBg))).size(), 1u);
}

// Combo popups and tooltips begun through the styled wrappers get the styled frame in the popup
// colour and lose the flat popup fill.
TEST_F(InterfaceTest, TooltipPopupAndComboWindowsGetTheStyledFrame)
{
    applyTestStyle();
    ImRect item;
    ImGuiWindow* popupWindow = nullptr;
    auto draw = [&] {
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::SetNextItemWidth(200);
            if (ImGui::StyledBeginCombo("##styled combo", "First")) {
                popupWindow = ImGui::GetCurrentWindow();
                ImGui::Selectable("First");
                ImGui::Selectable("Second");
                ImGui::EndCombo();
            }
            item = lastItemRect();
        });
    };
    draw();
    // Cleared so that only a popup opened by the click below is counted.
    popupWindow = nullptr;
    // The point lies inside the 200-wide combo placed at (100, 100). The draw after the click
    // renders the opened popup.
    ui.click(ImVec2(150, 110), draw);
    draw();
    ASSERT_NE(popupWindow, nullptr);
    EXPECT_EQ(shapesOfColour(*popupWindow->DrawList, styledFrameDark(packed(testPopupBg))).size(), 1u);
    EXPECT_TRUE(shapesOfColour(*popupWindow->DrawList, packed(testPopupBg)).empty());

    ImGuiWindow* tooltipWindow = nullptr;
    // A tooltip needs no item or hover; it is begun directly in a bare frame.
    ui.frame([&] {
        ImGui::StyledBeginTooltip();
        ImGui::Text("A tooltip");
        tooltipWindow = ImGui::GetCurrentWindow();
        ImGui::EndTooltip();
    });
    ASSERT_NE(tooltipWindow, nullptr);
    EXPECT_EQ(shapesOfColour(*tooltipWindow->DrawList, styledFrameDark(packed(testPopupBg))).size(), 1u);
}

// An image drawn between styled buttons in a styled window, and a FramedImage, must each keep a
// bind callback just before their draw command and a reset just after, on two frames in a row.
TEST_F(InterfaceTest, ImageInsideAStyledWindowKeepsItsCallbacks)
{
    applyTestStyle();
    auto texture = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
    // 16 × 16 RGBA pixels, every byte 200.
    std::vector<uint8_t> pixels(16 * 16 * 4, 200);
    ASSERT_TRUE(texture->setDataNative(pixels.data(), pixels.size()));
    ImTextureID id = texture->getImGuiTextureId();
    ASSERT_NE(id, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        ui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(40, 40));
            ImGui::SetNextWindowSize(ImVec2(500, 400));
            ImGui::StyledBegin("Window with image");
            ImGui::StyledButton("Before");
            ImGui::Image(id, ImVec2(64, 64));
            ImGui::StyledButton("After");
            ImGui::FramedImage(id, ImVec2(48, 48), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(1, 1, 1, 1));
            ImGui::End();
        });
        // Image and FramedImage: two image draws are counted per frame.
        EXPECT_EQ(lastInterfaceImageDraws(), 2);
    }
    // Each draw of the image sits between its bind callback and the reset.
    const ImVector<ImDrawCmd>& commands = InterfaceHarness::window("Window with image")->DrawList->CmdBuffer;
    int bracketed = 0;
    for (int i = 0; i < commands.Size; ++i) {
        // Only non-empty draw commands of this texture are checked; callbacks and other textures
        // are skipped.
        if (commands[i].UserCallback || commands[i].TextureId != id || commands[i].ElemCount == 0)
            continue;
        // A bracketed draw needs a command on each side, so it can be neither first nor last.
        ASSERT_GT(i, 0);
        ASSERT_LT(i + 1, commands.Size);
        EXPECT_NE(commands[i - 1].UserCallback, nullptr);
        EXPECT_NE(commands[i - 1].UserCallback, ImDrawCallback_ResetRenderState);
        EXPECT_EQ(commands[i + 1].UserCallback, ImDrawCallback_ResetRenderState);
        ++bracketed;
    }
    EXPECT_EQ(bracketed, 2);
}

// Images drawn one after another share the image pipeline: each gets its own
// descriptor bind, and one reset follows the run, before the next text.
TEST_F(InterfaceTest, ImagesInARowShareOneBindAndReset)
{
    applyTestStyle();
    std::vector<std::shared_ptr<TextureVK>> textures;
    std::vector<ImTextureID> ids;
    // Three small textures of different shades, so each has its own id.
    for (uint8_t shade : {40, 120, 220}) {
        textures.push_back(makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM));
        std::vector<uint8_t> pixels(8 * 8 * 4, shade);
        ASSERT_TRUE(textures.back()->setDataNative(pixels.data(), pixels.size()));
        ids.push_back(textures.back()->getImGuiTextureId());
        ASSERT_NE(ids.back(), nullptr);
    }
    // Two frames, each counting three image draws.
    for (int frame = 0; frame < 2; ++frame) {
        ui.frameInWindow([&] {
            for (ImTextureID id : ids) {
                ImGui::Image(id, ImVec2(32, 32));
                ImGui::SameLine();
            }
            ImGui::NewLine();
            ImGui::Text("after the images");
        });
        EXPECT_EQ(lastInterfaceImageDraws(), 3);
    }
    const ImVector<ImDrawCmd>& commands = InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList->CmdBuffer;
    // Commands of other textures, such as the text's, are left out, so the binds, draws and reset
    // sit next to each other.
    std::vector<const ImDrawCmd*> sequence;
    for (const ImDrawCmd& command : commands)
        if (command.UserCallback || command.TextureId == ids[0] || command.TextureId == ids[1] ||
            command.TextureId == ids[2])
            sequence.push_back(&command);
    // bind, draw for each image, then a single reset.
    ASSERT_EQ(sequence.size(), 7u);
    for (size_t i = 0; i < ids.size(); ++i) {
        const ImDrawCmd& bind = *sequence[2 * i];
        const ImDrawCmd& draw = *sequence[2 * i + 1];
        EXPECT_NE(bind.UserCallback, nullptr);
        EXPECT_NE(bind.UserCallback, ImDrawCallback_ResetRenderState);
        // Each bind carries, as its callback data, the id of the image it precedes.
        EXPECT_EQ(bind.UserCallbackData, ids[i]) << "image " << i;
        EXPECT_EQ(draw.UserCallback, nullptr);
        EXPECT_EQ(draw.TextureId, ids[i]);
        EXPECT_GT(draw.ElemCount, 0u);
    }
    EXPECT_NE(sequence[0]->UserCallback, sequence[2]->UserCallback) << "the first image binds the pipeline";
    EXPECT_EQ(sequence[6]->UserCallback, ImDrawCallback_ResetRenderState);
}

// The wrappers draw a widget into the upper of two channels; an image there
// keeps its bind and reset once the channels are merged into one list.
TEST_F(InterfaceTest, ImageInsideASplitChannelKeepsItsCallbacks)
{
    applyTestStyle();
    auto texture = makeTexture(16, 16, false, VK_FORMAT_R8G8B8A8_UNORM);
    std::vector<uint8_t> pixels(16 * 16 * 4, 90);
    ASSERT_TRUE(texture->setDataNative(pixels.data(), pixels.size()));
    ImTextureID id = texture->getImGuiTextureId();
    // The image and its text go into channel 1 before the frame goes into channel 0. After the
    // merge, channel 0 comes first, so the frame ends up beneath the image even though it was
    // recorded later.
    ui.frameInWindow([&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        ImDrawListSplitter splitter;
        splitter.Split(list, 2);
        splitter.SetCurrentChannel(list, 1);
        ImGui::SetCursorScreenPos(ImVec2(110, 110));
        ImGui::Image(id, ImVec2(40, 40));
        ImGui::Text("over the image");
        splitter.SetCurrentChannel(list, 0);
        ImGui::RenderStyledFrame(ImVec2(100, 100), ImVec2(300, 200), packed(testButton), true, 6.0f);
        splitter.Merge(list);
    });
    // One image draw, counted once despite the split.
    EXPECT_EQ(lastInterfaceImageDraws(), 1);
    const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
    std::vector<DrawnShape> frame = shapesOfColour(list, styledFrameLight(packed(testButton)));
    ASSERT_EQ(frame.size(), 1u);
    // Every shape drawn with the image's texture must follow the frame in the merged list.
    for (const DrawnShape& shape : drawnShapes(list)) {
        if (shape.texture == id) {
            EXPECT_GT(shape.order, frame[0].order);
        }
    }
}

// Styled windows, tooltips, item tooltips and context popups must draw a border in the styled
// border colour. Each wrapper must also leave the colour stack as it found it.
TEST_F(InterfaceTest, StyledWindowsTooltipsAndPopupsTakeTheBorderColour)
{
    applyTestStyle();
    ImGuiStyle& style = ImGui::GetStyle();
    // With border sizes of 1, Dear ImGui draws window and popup borders at all.
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    const ImU32 border = packed(styledBorderColour);
    struct Case {
        const char* name;
        // Begins the window in a frame (after a right click and a rest on the
        // item where it needs one); returns it when it was begun.
        std::function<ImGuiWindow*()> begin;
    };
    // Takes the current window before ending it, since after the end call the current window is
    // the parent. Returns null when the window was not begun.
    auto ended = [](bool begun, void (*end)()) {
        ImGuiWindow* window = begun ? ImGui::GetCurrentWindow() : nullptr;
        if (begun)
            end();
        return window;
    };
    const Case cases[] = {
        {"window",
            [&] {
                ImGui::SetNextWindowPos(ImVec2(700, 100));
                ImGui::SetNextWindowSize(ImVec2(200, 150));
                beginStyledWindow("Bordered", nullptr, 0);
                ImGuiWindow* window = ImGui::GetCurrentWindow();
                ImGui::End();
                return window;
            }},
        {"tooltip", [&] { return ended(beginStyledTooltip(), ImGui::EndTooltip); }},
        {"item tooltip", [&] { return ended(beginStyledItemTooltip(), ImGui::EndTooltip); }},
        {"context popup", [&] { return ended(beginStyledPopupContextItem("Context"), ImGui::EndPopup); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImGuiWindow* window = nullptr;
        int colours = 0;
        auto draw = [&] {
            ui.frameInWindow([&] {
                ImGui::SetCursorScreenPos(ImVec2(100, 100));
                ImGui::Button("Item", ImVec2(120, 40));
                // Counted before the wrapper runs and compared after, so any colour the wrapper
                // pushes must be popped inside it.
                colours = GImGui->ColorStack.Size;
                if (ImGuiWindow* begun = c.begin())
                    window = begun;
                EXPECT_EQ(GImGui->ColorStack.Size, colours);
            });
        };
        // One frame lays out the item. The right click on it opens the context popup, and half a
        // second of rest lets the item tooltip appear before the checked frame.
        draw();
        ui.click(ImVec2(150, 120), draw, ImGuiMouseButton_Right);
        ui.advance(0.5);
        draw();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(shapesOfColour(*window->DrawList, border).empty());
        // A left click far from the item closes any open popup before the next case.
        ui.click(ImVec2(900, 650), draw);
    }
}

// Every window and child a stage panel draws, the ghosts' box, tile grid, tab
// strip and drag preview and the tone curve's child included, stands on the
// styled frame, and no frame of the panels keeps Dear ImGui's plain fill. The
// list of windows is printed with what lies under each.
TEST_F(InterfaceTest, StagePanelsDrawEveryWindowAndFrameOnTheStyledFrame)
{
    PipelineParameterManager& project = *pipelineParameterManager;
    // A copy of the project's ghost list, emptied and given three named ghosts. It is then
    // installed through scoped parameters with the second ghost selected.
    GhostGroup group = project.ghosts->general->ghostsList->value;
    group.clearGhosts();
    for (const char* name : {"First", "Second", "Third"})
        group.addGhost(std::make_shared<Ghost>(name));
    ScopedParameter<GhostGroup> list(project.ghosts->general->ghostsList, group);
    ScopedParameter<int> selected(project.ghosts->general->currentlySelectedGhost, 1);
    // The first ghost's id, used as the payload of the simulated drag.
    const int64_t draggedId = group.ghosts[0]->getId();

    struct Case {
        const char* name;
        bool generateGhosts;
        bool dragGhost;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"background", false, false, [] { drawBackgroundSettings(); }},
        {"camera", false, false, [] { drawCameraSettings(); }},
        {"flare generation", false, false, [] { drawFlareGenerationSettings(); }},
        {"flaremap", false, false, [] { drawFlaremapSettings(); }},
        {"glow", false, false, [] { drawGlowSettings(); }},
        {"lens dirt", false, false, [] { drawLensDirtSettings(); }},
        {"ghosts off", false, false, [] { drawGhostsSettings(); }},
        {"ghosts on", true, false, [] { drawGhostsSettings(); }},
        {"ghost dragged", true, true, [] { drawGhostsSettings(); }},
        {"composite", false, false, [] { drawCompositeSettings(); }},
    };
    // The last background seen for each window name across all cases, used by the checks on
    // particular windows at the end.
    std::map<std::string, WindowBackground> seen;
    std::ostringstream listing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        applyTestStyle();
        ScopedParameter<bool> generate(project.ghosts->generateGhosts, c.generateGhosts);
        const ImU32 plainFrame = packed(testFrameBg);
        int plainFrames = 0;
        // Three frames, so windows and children created in the first have settled by the last,
        // which is the frame inspected.
        for (int frame = 0; frame < 3; ++frame) {
            ui.frameInWindow([&] {
                // An external drag source needs no item under it. This starts a drag of the first
                // ghost from its group on every frame, with no preview tooltip, before the panel
                // draws.
                if (c.dragGhost
                    && ImGui::BeginDragDropSource(
                        ImGuiDragDropFlags_SourceExtern | ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
                    const GhostPayload payload{draggedId, GhostFromGroup};
                    ImGui::SetDragDropPayload(ghostPayloadType, &payload, sizeof(payload), ImGuiCond_Always);
                    ImGui::EndDragDropSource();
                }
                c.draw();
            });
        }
        listing << c.name << ":\n";
        // For each window drawn in the last frame, its background kind is listed and must not be
        // plain, and its draw list must hold no shape in the plain frame colour.
        for (const DrawnWindowBackground& drawn : windowBackgroundsDrawnLastFrame()) {
            // The harness's own window, which the panels are drawn in.
            if (drawn.name == InterfaceHarness::testWindowName)
                continue;
            listing << "  " << drawn.name << ": " << windowBackgroundName(drawn.background) << "\n";
            seen[drawn.name] = drawn.background;
            EXPECT_TRUE(drawn.background != WindowBackground::Plain) << drawn.name << " keeps Dear ImGui's plain background";
            const ImGuiWindow* window = ImGui::FindWindowByName(drawn.name.c_str());
            plainFrames += static_cast<int>(shapesOfColour(*window->DrawList, plainFrame).size());
        }
        EXPECT_EQ(plainFrames, 0) << "frames in Dear ImGui's plain frame colour";
        // Drops the simulated drag so it does not carry into the next case.
        ImGui::ClearDragDrop();
    }
    std::cout << listing.str();
    // The windows this check is about were drawn, and each on its frame.
    auto backgroundOf = [&](const std::string& part) {
        for (const auto& [name, background] : seen) {
            if (name.find(part) != std::string::npos)
                return std::string(windowBackgroundName(background));
        }
        return std::string("<not drawn>");
    };
    const std::string styled = windowBackgroundName(WindowBackground::Styled);
    for (const char* part : {"/Generate Ghosts Box_", "/Ghosts Overview Selection_", "/GhostSettingsTabs_", "GhostDragDrop",
             "/AcesPlot_"})
        EXPECT_EQ(backgroundOf(part), styled) << part;
}
