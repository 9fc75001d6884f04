/*
 * Drives the styled drawing helpers through the interface harness and checks their output by
 * reading the test window's draw list rather than pixels: which textures were drawn, how many
 * shapes take a given colour, and where their bounds and vertices lie. The tests cover window
 * centring with and without an aspect ratio, icon buttons and toggles, icons whose texture failed
 * to load, gradient frames, framed images, grey text, coloured buttons and frame widget size.
 * Several tests call applyTestStyle first so that colours and sizes follow the test style.
 */
#include "support/InterfaceHarness.h"
#include "TestStyle.h"

#include "core/Color.h"
#include "interface/InterfaceTexture.h"
#include "gpu/TextureVK.h"
#include "interface/ImageWidgets.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace uitest;

namespace {

std::shared_ptr<TextureVK> solidTexture(uint8_t grey)
{
    // An 8 x 8 RGBA8 texture with all 256 bytes set to grey, so alpha equals grey too:
    // solidTexture(60) is only partly opaque.
    auto texture = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    std::vector<uint8_t> pixels(8 * 8 * 4, grey);
    texture->setDataNative(pixels.data(), pixels.size());
    return texture;
}

// Texture ids drawn in the test window's list, in drawing order.
std::vector<ImTextureID> imagesDrawn()
{
    std::vector<ImTextureID> ids;
    ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& command : InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList->CmdBuffer) {
        // Callback commands, empty commands and commands on the font atlas are skipped, so text
        // never counts and only image draws remain.
        if (!command.UserCallback && command.ElemCount > 0 && command.TextureId != font)
            ids.push_back(command.TextureId);
    }
    return ids;
}

void expectWindowRect(const char* name, ImVec2 pos, ImVec2 size)
{
    ImGuiWindow* window = InterfaceHarness::window(name);
    // An ASSERT in a helper ends only the helper, so a missing window skips the size checks but
    // the test goes on.
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Pos.x, pos.x);
    EXPECT_FLOAT_EQ(window->Pos.y, pos.y);
    EXPECT_FLOAT_EQ(window->Size.x, size.x);
    EXPECT_FLOAT_EQ(window->Size.y, size.y);
}

} // namespace

TEST_F(InterfaceTest, CenterNextWindowOnceOrEveryFrame)
{
    struct Case {
        const char* window;
        bool once;
        ImVec2 afterMove;
    };
    // A 1280 x 720 display: half of it is 640 x 360 at (320, 180).
    const Case cases[] = {{"Centered once", true, ImVec2(10, 20)}, {"Centered always", false, ImVec2(320, 180)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool moveIt = false;
        auto draw = [&] {
            ui.frame([&] {
                centerNextWindow(0.5f, c.once);
                // NoSavedSettings keeps a position stored by an earlier run from overriding the
                // centring.
                ImGui::Begin(c.window, nullptr, ImGuiWindowFlags_NoSavedSettings);
                if (moveIt)
                    ImGui::SetWindowPos(ImVec2(10, 20));
                ImGui::End();
            });
        };
        // The first frame shows the window centred. Then one frame moves it to (10, 20), and a
        // frame without the move shows whether centring reapplies: once keeps (10, 20), and every
        // frame brings it back to (320, 180).
        draw();
        expectWindowRect(c.window, ImVec2(320, 180), ImVec2(640, 360));
        moveIt = true;
        draw();
        moveIt = false;
        draw();
        expectWindowRect(c.window, c.afterMove, ImVec2(640, 360));
    }
}

TEST_F(InterfaceTest, CenterNextWindowWithAspectFitsTheLargestBox)
{
    ui.resizeWindow(1920, 1080);
    // The expectations below need the display to really be 1920 x 1080, so the test stops if the
    // resize did not take.
    ASSERT_EQ(ImGui::GetIO().DisplaySize.x, 1920.0f) << "the display does not take a 1920 x 1080 window";
    struct Case {
        const char* window;
        float fraction;
        float aspect;
        ImVec2 pos;
        ImVec2 size;
    };
    // Each case expects the largest box of the aspect inside the given fraction of the display,
    // centred. Aspect 2 is width-bound: 1920 x 960 at y = (1080 - 960) / 2 = 60. Aspect 1 is
    // height-bound: 1080 x 1080 at x = 420. At half size, 4:3 fits 960 x 540 by height: 720 x 540
    // at (600, 270).
    const Case cases[] = {
        {"Aspect 2", 1.0f, 2.0f, ImVec2(0, 60), ImVec2(1920, 960)},
        {"Aspect 1", 1.0f, 1.0f, ImVec2(420, 0), ImVec2(1080, 1080)},
        {"Aspect 4:3 at half", 0.5f, 4.0f / 3.0f, ImVec2(600, 270), ImVec2(720, 540)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ui.frame([&] {
            centerNextWindowWithAspect(c.fraction, c.aspect, false);
            ImGui::Begin(c.window, nullptr, ImGuiWindowFlags_NoSavedSettings);
            ImGui::End();
        });
        expectWindowRect(c.window, c.pos, c.size);
    }
}

TEST_F(InterfaceTest, IconButtonIsTrueOnlyInTheFrameOfItsClick)
{
    applyTestStyle();
    auto icon = solidTexture(255);
    ImTextureID id = icon->getImGuiTextureId();
    struct Case {
        int style;
        ImVec4 fill;
    };
    const Case cases[] = {{IconButtonPlain, testButton}, {IconButtonRed, iconButtonRedColours[0]},
        {IconButtonGreen, iconButtonGreenColours[0]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::vector<bool> results;
        ImRect box;
        ImGuiID itemId = 0;
        ImGuiID expectedId = 0;
        auto draw = [&] {
            ui.frameInWindow([&] {
                ImGui::SetCursorScreenPos(ImVec2(300, 300));
                results.push_back(iconButton(icon, "", c.style));
                box = lastItemRect();
                itemId = GImGui->LastItemData.ID;
                // An empty label gives the button the id "##UntitledCheckbox" under an ID scope
                // pushed with the texture id; computing it the same way checks that.
                ImGui::PushID(id);
                expectedId = ImGui::GetID("##UntitledCheckbox");
                ImGui::PopID();
            }, ImGuiWindowFlags_NoBackground);
        };
        // The mouse is moved away first, so the first frame draws the unhovered colour.
        ui.mouseMove(ImVec2(0, 0));
        draw();
        // Not hovered: the frame is in the style's normal button colour.
        const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
        EXPECT_EQ(shapesOfColour(list, styledFrameLight(packed(c.fill))).size(), 1u);
        EXPECT_EQ(itemId, expectedId);
        ui.click(box.GetCenter(), draw);
        draw();
        // The five results are one frame before the click, three run by ui.click and one after;
        // only the last click frame returns true.
        EXPECT_EQ(results, (std::vector<bool>{false, false, false, true, false}));
        // Its one icon, before and after the click.
        EXPECT_EQ(imagesDrawn(), std::vector<ImTextureID>{id});
    }
}

TEST_F(InterfaceTest, IconToggleFlipsAndShowsItsIconInTheSameFrame)
{
    auto on = solidTexture(255);
    auto off = solidTexture(60);
    bool value = false;
    ImRect box;
    std::vector<bool> pressed;
    std::vector<ImTextureID> shown;
    auto draw = [&] {
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(200, 200));
            pressed.push_back(iconToggle(on, off, &value, "Toggle me"));
            box = lastItemRect();
        });
        // Every frame, including those run by ui.click, records its first drawn image, so
        // shown.back() is the icon of the frame the click ended in.
        shown.push_back(imagesDrawn().at(0));
    };
    draw();
    EXPECT_EQ(shown.back(), off->getImGuiTextureId());
    ui.click(ImVec2(box.Min.x + 5, box.GetCenter().y), draw);
    EXPECT_TRUE(value);
    EXPECT_TRUE(pressed.back());
    EXPECT_EQ(shown.back(), on->getImGuiTextureId());
    ui.click(ImVec2(box.Min.x + 5, box.GetCenter().y), draw);
    EXPECT_FALSE(value);
    EXPECT_EQ(shown.back(), off->getImGuiTextureId());
    // The label widens the box to the right of the icon.
    EXPECT_GT(box.GetWidth(), box.GetHeight() + ImGui::CalcTextSize("Toggle me").x);

    // A mixed value shows Dear ImGui's square in place of either icon.
    const ImU32 mark = IM_COL32(10, 200, 30, 255);
    // A colour used nowhere else, so the mixed-value square can be found by colour alone.
    ImGui::GetStyle().Colors[ImGuiCol_CheckMark] = ImGui::ColorConvertU32ToFloat4(mark);
    ui.frameInWindow([&] {
        ImGui::SetCursorScreenPos(ImVec2(200, 200));
        ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
        iconToggle(on, off, &value, "Toggle me");
        ImGui::PopItemFlag();
    });
    EXPECT_TRUE(imagesDrawn().empty());
    std::vector<DrawnShape> square = shapesOfColour(*InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList, mark);
    ASSERT_EQ(square.size(), 1u);
    // Dear ImGui insets the mixed square by max(1, floor(side / 3.6)); a box 19 px high gives
    // floor(5.28) = 5 px, checked to within half a pixel.
    float inset = std::max(1.0f, std::floor(box.GetHeight() / 3.6f));
    EXPECT_NEAR(square[0].bounds.Min.x, box.Min.x + inset, 0.51f);
    EXPECT_NEAR(square[0].bounds.Max.y, box.Max.y - inset, 0.51f);
}

TEST_F(InterfaceTest, FailedIconsDrawNothingInTheirPlace)
{
    // Nine bytes of plain text cannot decode as an image, so the texture is marked failed before
    // any widget uses it.
    auto failed = std::make_shared<TextureVK>(EmbeddedResource{reinterpret_cast<const uint8_t*>("not a png"), 9}, false);
    ASSERT_TRUE(failed->isFailed());
    bool value = true;
    ImRect icon;
    ImRect toggle;
    ui.frameInWindow([&] {
        drawIcon(*failed, ImVec4(1, 1, 1, 1));
        icon = lastItemRect();
        iconToggle(failed, failed, &value, "");
        toggle = lastItemRect();
        iconButton(failed, "", IconButtonPlain);
    });
    // None of the three widgets submits an image command for the failed texture.
    EXPECT_TRUE(imagesDrawn().empty());
    // They keep their place in the layout.
    EXPECT_FLOAT_EQ(icon.GetWidth(), ImGui::GetFrameHeight());
    EXPECT_FLOAT_EQ(toggle.GetWidth(), ImGui::GetFrameHeight());
}

TEST_F(InterfaceTest, IconSidesFollowFrameAndTextHeight)
{
    auto icon = solidTexture(200);
    ImRect frameIcon;
    ImRect lineIcon;
    ui.frameInWindow([&] {
        drawIcon(*icon, ImVec4(1, 1, 1, 1));
        frameIcon = lastItemRect();
        drawTextLineIcon(*icon, ImVec4(1, 0, 0, 1));
        lineIcon = lastItemRect();
    });
    // drawIcon takes a square one frame high and drawTextLineIcon is one text line wide. Both draw
    // with the icon texture, hence a count of exactly two.
    EXPECT_FLOAT_EQ(frameIcon.GetWidth(), ImGui::GetFrameHeight());
    EXPECT_FLOAT_EQ(frameIcon.GetHeight(), ImGui::GetFrameHeight());
    EXPECT_FLOAT_EQ(lineIcon.GetWidth(), ImGui::GetTextLineHeight());
    int images = 0;
    for (const DrawnShape& shape : drawnShapes(*InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList))
        images += shape.texture == icon->getImGuiTextureId() ? 1 : 0;
    EXPECT_EQ(images, 2);
}

TEST_F(InterfaceTest, GradientFrameDrawsOnlyInsideItsRectangle)
{
    const ImVec4 a(1, 0, 0, 1);
    const ImVec4 b(0, 0, 1, 1);
    const ImU32 ca = packed(a);
    const ImU32 cb = packed(b);
    struct Case {
        int thickness;
        size_t shapes;
    };
    // A thickness of 0 or below draws nothing; 4 gives eight shapes.
    const Case cases[] = {{0, 0}, {-2, 0}, {4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thickness);
        ImVec2 before;
        ImVec2 after;
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            before = ImGui::GetCursorScreenPos();
            ImGui::GradientFrame(ImVec2(200, 100), c.thickness, a, b);
            after = ImGui::GetCursorScreenPos();
        }, ImGuiWindowFlags_NoBackground);
        // The frame leaves the cursor where it was, so later items start at the same point.
        EXPECT_EQ(before.x, after.x);
        EXPECT_EQ(before.y, after.y);
        std::vector<DrawnShape> shapes = drawnShapes(*InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList);
        ASSERT_EQ(shapes.size(), c.shapes);
        for (const DrawnShape& shape : shapes) {
            EXPECT_GE(shape.bounds.Min.x, 100.0f);
            EXPECT_GE(shape.bounds.Min.y, 100.0f);
            EXPECT_LE(shape.bounds.Max.x, 300.0f);
            EXPECT_LE(shape.bounds.Max.y, 200.0f);
            for (const DrawnVertex& v : shape.vertices) {
                // A at the top-left and bottom-right corners, B at the others.
                bool left = v.pos.x < 150;
                bool top = v.pos.y < 150;
                bool corner = (v.pos.x == 100 || v.pos.x == 300) && (v.pos.y == 100 || v.pos.y == 200);
                if (corner) {
                    // Only vertices exactly on the outer corners are checked; other vertices may
                    // carry any colour.
                    EXPECT_EQ(v.col, left == top ? ca : cb) << v.pos.x << "," << v.pos.y;
                }
            }
        }
    }
}

TEST_F(InterfaceTest, FramedImageWithAndWithoutBorder)
{
    applyTestStyle();
    auto image = solidTexture(128);
    ImTextureID id = image->getImGuiTextureId();
    struct Case {
        const char* name;
        ImVec4 border;
        ImVec2 itemSize;
        ImRect imageRect;
    };
    // With a visible border, the item grows by 1 px on each side, from 64 x 40 to 66 x 42, and the
    // image moves to (101, 101). Without one, the image fills the item at (100, 100).
    const Case cases[] = {
        {"border", ImVec4(1, 1, 1, 1), ImVec2(66, 42), ImRect(ImVec2(101, 101), ImVec2(165, 141))},
        {"none", ImVec4(0, 0, 0, 0), ImVec2(64, 40), ImRect(ImVec2(100, 100), ImVec2(164, 140))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImRect item;
        ui.frameInWindow([&] {
            ImGui::SetCursorScreenPos(ImVec2(100, 100));
            ImGui::FramedImage(id, ImVec2(64, 40), ImVec2(0, 0), ImVec2(1, 1), ImVec4(1, 1, 1, 1), c.border);
            item = lastItemRect();
        }, ImGuiWindowFlags_NoBackground);
        EXPECT_EQ(item.GetWidth(), c.itemSize.x);
        EXPECT_EQ(item.GetHeight(), c.itemSize.y);
        const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
        // found makes sure the image was drawn at all, not only that any drawn copy sits right.
        bool found = false;
        for (const DrawnShape& shape : drawnShapes(list)) {
            if (shape.texture != id)
                continue;
            found = true;
            EXPECT_EQ(shape.bounds.Min.x, c.imageRect.Min.x);
            EXPECT_EQ(shape.bounds.Min.y, c.imageRect.Min.y);
            EXPECT_EQ(shape.bounds.Max.x, c.imageRect.Max.x);
            EXPECT_EQ(shape.bounds.Max.y, c.imageRect.Max.y);
        }
        EXPECT_TRUE(found);
        // A white border is an opaque fill: the styled frame's halves show;
        // a transparent one leaves the frame invisible.
        bool opaque = c.border.w == 1.0f;
        EXPECT_EQ(shapesOfColour(list, IM_COL32(0, 0, 0, 20)).size(), opaque ? 8u : 0u);
    }
}

TEST_F(InterfaceTest, TextAndColouredButtonTakeTheirColours)
{
    applyTestStyle();
    const Color colour(0.2f, 0.6f, 0.9f, 1.0f);
    ImU32 expectedFill = 0;
    ui.frameInWindow([&] {
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        grayText("100% grey");
        coloredButton("Coloured", colour, ImVec2(120, 40));
        // The coloured button's frame is drawn from the colour's dark shade, so the expected fill
        // is that shade packed, then passed through styledFrameLight.
        glm::vec4 dark = colour.darkShade().toVec4();
        expectedFill = packed(ImVec4(dark.r, dark.g, dark.b, dark.a));
    }, ImGuiWindowFlags_NoBackground);
    const ImDrawList& list = *InterfaceHarness::window(InterfaceHarness::testWindowName)->DrawList;
    // The percent sign is printed: eight glyphs, "100%" and "grey".
    EXPECT_EQ(shapesOfColour(list, packed(grayTextColour)).size(), 8u);
    EXPECT_EQ(shapesOfColour(list, styledFrameLight(expectedFill)).size(), 1u);
}

TEST_F(InterfaceTest, FrameWidgetSizeIsOneFrameAtTheItemWidth)
{
    applyTestStyle();
    ImVec2 size;
    ImRect field;
    char text[8] = "";
    ui.frameInWindow([&] {
        ImGui::PushItemWidth(230);
        // Read with the width pushed, before the field is drawn: it must match the InputText frame
        // drawn next, 230 wide and one frame high.
        size = ImGui::FrameWidgetSize();
        ImGui::InputText("##sized", text, sizeof(text));
        field = lastItemRect();
        ImGui::PopItemWidth();
    });
    EXPECT_EQ(size.x, 230.0f);
    EXPECT_EQ(size.y, field.GetHeight());
    EXPECT_EQ(size.x, field.GetWidth());
}
