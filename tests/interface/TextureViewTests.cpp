// Texture views on the real window: where the box, the image and the click
// area go, which decorations show at which width, the interface background
// and its report, flare placement, the magnifier and its keypad keys, and the
// save icon with its dialog.

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"
#include "pipeline/ScopedParameter.h"
#include "window/TestEnvironment.h"
#include "window/XdotoolDriver.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "interface/InterfaceElements.h"
#include "interface/TextureView.h"
#include "parameters/ParameterManagers.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// The test window's padding puts every view's top-left corner here.
const ImVec2 viewStart(8.0f, 8.0f);
// A distinctive text colour is pushed around the view so the caption can be found afterwards by
// searching the draw list for shapes of this colour.
const ImU32 captionColour = IM_COL32(12, 34, 56, 255);

// Draw commands refer to textures by this ImGui id, so comparing ids tells which texture a command
// draws.
ImTextureID idOf(const std::shared_ptr<TextureVK>& texture)
{
    return texture->getImGuiTextureId();
}

// Gathers the texture ids of a window's draw commands in drawing order, so front() is the first
// image drawn and duplicates are kept. A null window gives an empty list.
std::vector<ImTextureID> imagesIn(const ImGuiWindow* window)
{
    std::vector<ImTextureID> ids;
    if (!window)
        return ids;
    ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (const ImDrawCmd& command : window->DrawList->CmdBuffer) {
        // Callback commands, empty commands and font-atlas commands are skipped, which leaves only
        // image draws, so text never counts as an image.
        if (!command.UserCallback && command.ElemCount > 0 && command.TextureId != font)
            ids.push_back(command.TextureId);
    }
    return ids;
}

// True when at least one draw command in the window uses this texture id.
bool drawsImage(const ImGuiWindow* window, ImTextureID id)
{
    const std::vector<ImTextureID> ids = imagesIn(window);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const ImGuiWindow* testWindow()
{
    // The window can be absent, which is why imagesIn accepts null.
    return InterfaceHarness::window(InterfaceHarness::testWindowName);
}

// The tooltip shown in the last frame, if any.
const ImGuiWindow* openTooltip()
{
    // Tooltip windows stay in the list after they close. The Active flag separates the one
    // submitted in the last frame from stale ones, and the first active match is returned.
    for (ImGuiWindow* window : GImGui->Windows) {
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active)
            return window;
    }
    return nullptr;
}

// The UV corners of the image of this texture drawn in a window.
bool imageUv(const ImGuiWindow* window, ImTextureID id, ImVec2& uv0, ImVec2& uv1)
{
    // Only the first shape drawn with this texture counts. Its UV range is the min and max over
    // all of its vertices, and the result is false when the texture was not drawn.
    for (const DrawnShape& shape : drawnShapes(*window->DrawList)) {
        if (shape.texture != id || shape.vertices.empty())
            continue;
        uv0 = uv1 = shape.vertices[0].uv;
        for (const DrawnVertex& vertex : shape.vertices) {
            uv0 = ImVec2(std::min(uv0.x, vertex.uv.x), std::min(uv0.y, vertex.uv.y));
            uv1 = ImVec2(std::max(uv1.x, vertex.uv.x), std::max(uv1.y, vertex.uv.y));
        }
        return true;
    }
    return false;
}

// A tolerance of 0.01 is used because layout values such as 131.25 and 337.5 come out of float
// arithmetic.
void expectRect(const ImRect& rect, ImVec2 min, ImVec2 size)
{
    EXPECT_NEAR(rect.Min.x, min.x, 0.01f);
    EXPECT_NEAR(rect.Min.y, min.y, 0.01f);
    EXPECT_NEAR(rect.GetWidth(), size.x, 0.01f);
    EXPECT_NEAR(rect.GetHeight(), size.y, 0.01f);
}

// Undo and redo stacks are emptied before and after each test, so undo counts start at zero and do
// not carry over between tests.
class TextureViewTest : public InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        undoStack.clear();
        redoStack.clear();
    }
    void TearDown() override
    {
        undoStack.clear();
        redoStack.clear();
        InterfaceTest::TearDown();
    }

    GuiParameterManager& gui = *guiParameterManager;
    // Each test starts from fixed settings: a widescreen box, background 0, magnifier on at size
    // and zoom 0.5, and texture debug info off.
    ScopedParameter<DisplayImageAspectRatio> aspect{guiParameterManager->displayImageAspectRatio, Widescreen};
    ScopedParameter<int> background{guiParameterManager->selectedBackgroundId, 0};
    ScopedParameter<bool> magnifier{guiParameterManager->showImageMagnifier, true};
    ScopedParameter<float> magnifierSize{guiParameterManager->imageMagnifierSize, 0.5f};
    ScopedParameter<float> magnifierZoom{guiParameterManager->imageMagnifierZoom, 0.5f};
    ScopedParameter<bool> debugInfo{guiParameterManager->displayTextureDebugInfo, false};
};

} // namespace

TEST_F(TextureViewTest, LayoutFitsTheImageIntoTheDisplayBox)
{
    struct Case {
        const char* name;
        float textureWidth, textureHeight, width;
        bool natural;
        ImVec2 box, offset, image;
    };
    // With a width of 600 and a 16:9 box, the box is 600 / (16/9) = 337.5 high. A 1000x1000 image
    // fits the box height, giving 337.5x337.5 centred with x offset (600 - 337.5) / 2 = 131.25. A
    // 4000x1000 image fits the width, giving 600x150 with y offset (337.5 - 150) / 2 = 93.75.
    // Natural size shrinks the box to the image.
    const Case cases[] = {
        {"square in widescreen", 1000, 1000, 600, false, {600, 337.5f}, {131.25f, 0}, {337.5f, 337.5f}},
        {"wide in widescreen", 4000, 1000, 600, false, {600, 337.5f}, {0, 93.75f}, {600, 150}},
        {"box aspect exactly", 1920, 1080, 600, false, {600, 337.5f}, {0, 0}, {600, 337.5f}},
        {"natural size", 4000, 1000, 600, true, {600, 150}, {0, 0}, {600, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextureViewLayout layout = textureViewLayout(c.textureWidth, c.textureHeight, c.width, 16.0f / 9.0f, c.natural);
        EXPECT_FLOAT_EQ(layout.box.x, c.box.x);
        EXPECT_FLOAT_EQ(layout.box.y, c.box.y);
        EXPECT_FLOAT_EQ(layout.imageOffset.x, c.offset.x);
        EXPECT_FLOAT_EQ(layout.imageOffset.y, c.offset.y);
        EXPECT_FLOAT_EQ(layout.imageSize.x, c.image.x);
        EXPECT_FLOAT_EQ(layout.imageSize.y, c.image.y);
    }
}

TEST_F(TextureViewTest, ClickAreaIsTheBoxOrTheImage)
{
    auto square = makePatternTexture(1000, 1000);
    auto wide = makePatternTexture(4000, 1000);
    struct Case {
        const char* name;
        std::shared_ptr<TextureVK> texture;
        int flags;
        ImVec2 areaOffset, areaSize;
    };
    // Flags 0 make the whole box clickable. TextureViewImageClickArea narrows the click area to
    // the fitted image inside the box. With TextureViewNaturalSize the box and the image coincide.
    const Case cases[] = {
        {"square, box", square, 0, {0, 0}, {600, 337.5f}},
        {"square, image", square, TextureViewImageClickArea, {131.25f, 0}, {337.5f, 337.5f}},
        {"wide, image", wide, TextureViewImageClickArea, {0, 93.75f}, {600, 150}},
        {"wide, natural size", wide, TextureViewNaturalSize, {0, 0}, {600, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImRect area;
        ImVec2 after;
        // The item rect and cursor are read inside the frame, straight after displayTexture,
        // before later widgets can change them.
        ui.frameInWindow([&] {
            displayTexture(c.texture.get(), 600.0f, c.flags);
            area = lastItemRect();
            after = ImGui::GetCursorScreenPos();
        });
        expectRect(area, ImVec2(viewStart.x + c.areaOffset.x, viewStart.y + c.areaOffset.y), c.areaSize);
        // Boxed views leave the cursor one spacing below the box.
        if (!(c.flags & TextureViewNaturalSize)) {
            EXPECT_FLOAT_EQ(after.y, viewStart.y + 337.5f + ImGui::GetStyle().ItemSpacing.x);
        }
        // A boxed view draws the interface background first.
        const std::vector<ImTextureID> images = imagesIn(testWindow());
        ASSERT_FALSE(images.empty());
        // In a boxed view the first image is the background, not the texture. With natural size no
        // background comes first, so the texture leads.
        EXPECT_EQ(images.front() == idOf(c.texture), (c.flags & TextureViewNaturalSize) != 0);
    }
}

TEST_F(TextureViewTest, ThumbnailsShowNeitherIconsNorCaption)
{
    InterfaceElements& icons = getInterfaceElements();
    auto plain = makePatternTexture(320, 180);
    // Icons carry mip levels.
    const std::shared_ptr<TextureVK>& mipmapped = icons.logoImage;
    // The mipmap badge appears only for textures with more than one mip level, so the logo serves
    // as the mipmapped case.
    ASSERT_GT(mipmapped->getMipLevels(), 1u);
    struct Case {
        const char* name;
        std::shared_ptr<TextureVK> texture;
        float width;
        int flags;
        bool saveIcon, mipBadge, caption;
    };
    // The table expects all three decorations at width 300 and none at width 150. Each of the two
    // flags removes only its own decoration, except that the badge goes along with the save icon.
    // The raw flag value on the chooser tile is expected to hide everything.
    const Case cases[] = {
        {"wide, one level", plain, 300, 0, true, false, true},
        {"wide, mip levels", mipmapped, 300, 0, true, true, true},
        {"at the threshold", mipmapped, 150, 0, false, false, false},
        {"no save icon", mipmapped, 300, TextureViewNoSaveIcon, false, false, true},
        {"no caption", mipmapped, 300, TextureViewNoCaption, true, true, false},
        {"chooser tile", mipmapped, 300, 0x143, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.frameInWindow([&] {
            ImGui::PushStyleColor(ImGuiCol_Text, captionColour);
            displayTexture(c.texture.get(), c.width, c.flags);
            ImGui::PopStyleColor();
        });
        EXPECT_EQ(drawsImage(testWindow(), idOf(icons.saveIcon)), c.saveIcon);
        EXPECT_EQ(drawsImage(testWindow(), idOf(icons.mipmapsIcon)), c.mipBadge);
        // The caption is detected through the pushed colour, so this only works while the style
        // colour is pushed around displayTexture.
        EXPECT_EQ(!shapesOfColour(*testWindow()->DrawList, captionColour).empty(), c.caption);
    }
}

TEST_F(TextureViewTest, FormatBadgeFollowsTheTextureFormat)
{
    InterfaceElements& icons = getInterfaceElements();
    // The format badges are drawn only while texture debug info is on; the fixture turns it off.
    ScopedParameter<bool> on(gui.displayTextureDebugInfo, true);
    struct Case {
        VkFormat format;
        std::shared_ptr<TextureVK> badge;
    };
    // Each format maps to one depth icon: 8-bit UNORM to depth8, 16-bit float to depth16 and
    // 32-bit float to depth32.
    const Case cases[] = {
        {VK_FORMAT_R8G8B8A8_UNORM, icons.depth8Icon},
        {VK_FORMAT_R16G16B16A16_SFLOAT, icons.depth16Icon},
        {VK_FORMAT_R32G32B32A32_SFLOAT, icons.depth32Icon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        auto texture = makeTexture(32, 32, false, c.format);
        // Thumbnails keep the badge.
        ui.frameInWindow([&] { displayTexture(texture.get(), 100.0f, 0); });
        // Exactly one badge must appear, the one whose format matches, and the other two must be
        // absent.
        for (const Case& other : cases)
            EXPECT_EQ(drawsImage(testWindow(), idOf(other.badge)), other.format == c.format);
    }
}

TEST_F(TextureViewTest, MissingFailedAndBadTexturesDrawNothing)
{
    auto failed = makeTextureFromFile("/nonexistent/picture.png", false, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(failed->isFailed());
    // Clears the messages queued so far, including any left by the failed load.
    clearMessages();
    // The cast gives the initializer list one element type; a bare nullptr alone would be
    // std::nullptr_t.
    for (TextureVK* texture : {static_cast<TextureVK*>(nullptr), failed.get()}) {
        bool clicked = true;
        ImVec2 before, after;
        ui.frameInWindow([&] {
            before = ImGui::GetCursorScreenPos();
            clicked = displayTexture(texture, 600.0f, 0);
            after = ImGui::GetCursorScreenPos();
        });
        EXPECT_FALSE(clicked);
        // Cursor positions that are identical before and after show that nothing was laid out at
        // all, not even spacing.
        EXPECT_EQ(before.x, after.x);
        EXPECT_EQ(before.y, after.y);
        EXPECT_TRUE(imagesIn(testWindow()).empty());
    }
}

TEST_F(TextureViewTest, BadBackgroundIsReportedOncePerChangeOfState)
{
    const std::string title = "GUI Backgrounds";
    const std::string text = "Selected Interface Background does not exist!";
    // Counts only error popups whose title and text both match exactly, so other messages in the
    // queue are ignored.
    auto count = [&] {
        const auto messages = getMessages();
        return std::count_if(messages.begin(), messages.end(), [&](const auto& message) {
            return message->getLevel() == ErrorPopup && message->getTitle() == title && message->getText() == text;
        });
    };
    auto one = makePatternTexture(16, 16);
    EXPECT_EQ(interfaceBackground({one}, 0), one);
    // An empty folder: every view asks, one report.
    const std::vector<std::shared_ptr<TextureVK>> none;
    // Index 0 into an empty list is out of range. All five calls get the missing icon back, yet
    // only one report is raised.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(interfaceBackground(none, 0), getInterfaceElements().missingIcon);
    EXPECT_EQ(count(), 1);

    // Valid in between, then out of range again: one more report.
    EXPECT_EQ(interfaceBackground({one}, 0), one);
    // The valid call just before this resets the reported state. Here -1 and 1 are both out of
    // range for a one-element list, and the two consecutive bad calls add only one report, for a
    // total of 2.
    interfaceBackground({one}, -1);
    interfaceBackground({one}, 1);
    EXPECT_EQ(count(), 2);

    // In views drawn frame after frame the missing icon stands in, reported once.
    auto texture = makePatternTexture(64, 64);
    // The id 100000 is far past any folder size. The valid call after clearing resets the state,
    // so the eight views over four frames should raise exactly one new report.
    ScopedParameter<int> beyond(gui.selectedBackgroundId, 100000);
    clearMessages();
    interfaceBackground({one}, 0);
    for (int frame = 0; frame < 4; ++frame) {
        ui.frameInWindow([&] {
            displayTexture(texture.get(), 300.0f, 0);
            displayTexture(texture.get(), 300.0f, 0);
        });
        EXPECT_TRUE(drawsImage(testWindow(), idOf(getInterfaceElements().missingIcon)));
        // The missing icon takes the background's place, and the texture itself is still drawn on
        // top of it.
        EXPECT_TRUE(drawsImage(testWindow(), idOf(texture)));
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(TextureViewTest, PressOnAPlacingViewMovesTheFlare)
{
    auto texture = makePatternTexture(320, 180);
    auto& flaremap = *pipelineParameterManager->flaremap;
    ScopedParameter<LinkedPair<float>> position(flaremap.custom->flaremapPosition, LinkedPair<float>(0.5f, 0.5f, true));
    ScopedParameter<FlaremapGenerationMode> mode(flaremap.flaremapGenerationMode, FlaremapGenerateFromBackground);
    AppState& state = getAppState();
    // The drag timestamps are saved so they can be put back after faking a drag.
    const int64_t enter = state.fileDragEnterTime, end = state.fileDragEndTime, applied = state.fileDropAppliedTime;

    ImRect area;
    auto draw = [&] {
        ui.frameInWindow([&] {
            displayTexture(texture.get(), 600.0f, TextureViewImageClickArea | TextureViewPlaceFlare);
            area = lastItemRect();
        });
    };
    // The click area is captured from frames drawn before any input arrives.
    draw();
    draw();

    // Files dragged over the window: a press places nothing.
    state.fileDragEnterTime = currentTimeTicks();
    // An enter time later than both the end time and the applied time marks a drag as still in
    // progress. While that holds, a press leaves both the position and the mode untouched.
    state.fileDragEndTime = state.fileDragEnterTime - 1;
    state.fileDropAppliedTime = state.fileDragEnterTime - 1;
    ui.click(area.GetCenter(), draw);
    EXPECT_EQ(flaremap.custom->flaremapPosition->value, LinkedPair<float>(0.5f, 0.5f, true));
    EXPECT_EQ(flaremap.flaremapGenerationMode->value, FlaremapGenerateFromBackground);
    state.fileDragEnterTime = enter;
    state.fileDragEndTime = end;
    state.fileDropAppliedTime = applied;

    // The pointer sits on whole pixels: within a pixel of the centre.
    const float pixelX = 2.0f / area.GetWidth(), pixelY = 2.0f / area.GetHeight();
    // The area spans -1 to 1 in position units, so one screen pixel is 2 / width. For the 600-wide
    // area that is about 0.0033. The centre maps to (0, 0).
    ui.click(area.GetCenter(), draw);
    EXPECT_NEAR(flaremap.custom->flaremapPosition->value.first, 0.0f, pixelX);
    EXPECT_NEAR(flaremap.custom->flaremapPosition->value.second, 0.0f, pixelY);
    EXPECT_FALSE(flaremap.custom->flaremapPosition->value.connected);
    // Placing a flare also switches generation to custom mode and unlinks the two coordinates.
    EXPECT_EQ(flaremap.flaremapGenerationMode->value, FlaremapCustom);

    ui.click(ImVec2(area.GetCenter().x, area.Min.y), draw);
    // The top edge maps to +1, so y grows upwards, opposite to screen y.
    EXPECT_FLOAT_EQ(flaremap.custom->flaremapPosition->value.second, 1.0f);

    // Dragging with the button held keeps placing.
    ui.mouseMove(ImVec2(area.Min.x, area.Max.y - 1.0f));
    // The press point sits one pixel inside the max edges so it falls within the area.
    ui.mouseDown();
    draw();
    ui.mouseMove(ImVec2(area.Max.x - 1.0f, area.Min.y));
    draw();
    ui.mouseUp();
    draw();
    EXPECT_NEAR(flaremap.custom->flaremapPosition->value.first, 1.0f, pixelX);
    // The final point sets x to Max.x minus one pixel, hence the pixel tolerance. y lands on Min.y
    // and comes out exactly 1.
    EXPECT_NEAR(flaremap.custom->flaremapPosition->value.second, 1.0f, 1e-6f);
}

TEST_F(TextureViewTest, MagnifierRegionStaysInsideTheImage)
{
    struct Case {
        const char* name;
        ImVec2 pointer, image;
        float side;
        ImVec2 uv0, uv1;
    };
    // The square is centred on the pointer, shifted to stay inside the image, and shrunk to the
    // image's smaller side. At the centre, side 64 gives x 268 to 332 and y 118 to 182. At (0, 0)
    // it gives 0 to 64 instead of -32 to 32. A 100-wide image cuts side 150 down to 100, giving y
    // 100 to 200. A 40-high image cuts side 64 down to 40, giving x 280 to 320.
    const Case cases[] = {
        {"top-left corner", {0, 0}, {600, 300}, 64, {0, 0}, {64.0f / 600, 64.0f / 300}},
        {"bottom-right corner", {600, 300}, {600, 300}, 64, {536.0f / 600, 236.0f / 300}, {1, 1}},
        {"centre", {300, 150}, {600, 300}, 64, {268.0f / 600, 118.0f / 300}, {332.0f / 600, 182.0f / 300}},
        {"narrower than the square", {50, 150}, {100, 300}, 150, {0, 100.0f / 300}, {1, 200.0f / 300}},
        {"lower than the square", {300, 10}, {600, 40}, 64, {280.0f / 600, 0}, {320.0f / 600, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MagnifierRegion region = magnifierRegion(c.pointer, c.image, c.side);
        EXPECT_NEAR(region.uv0.x, c.uv0.x, 1e-5f);
        EXPECT_NEAR(region.uv0.y, c.uv0.y, 1e-5f);
        EXPECT_NEAR(region.uv1.x, c.uv1.x, 1e-5f);
        EXPECT_NEAR(region.uv1.y, c.uv1.y, 1e-5f);
    }
}

TEST_F(TextureViewTest, MagnifierOpensAfterTheHoverDelayAtThePointer)
{
    // 100 x 300 at natural size 100 wide: narrower than the 128-pixel square
    // of zoom 0.
    ScopedParameter<float> zoom(gui.imageMagnifierZoom, 0.0f);
    auto texture = makePatternTexture(100, 300);
    ImRect area;
    auto draw = [&] {
        ui.frameInWindow([&] {
            displayTexture(texture.get(), 100.0f, TextureViewNaturalSize);
            area = lastItemRect();
        });
    };
    draw();
    // The pointer is placed one pixel inside the top-left corner, where the clamp pins the region
    // to u 0 and v 0.
    ui.mouseMove(ImVec2(area.Min.x + 1.0f, area.Min.y + 1.0f));
    draw();
    EXPECT_EQ(openTooltip(), nullptr);
    // The tooltip is absent after one hovered frame and present after 40 more, which shows a hover
    // delay applies.
    for (int frame = 0; frame < 40; ++frame)
        draw();
    const ImGuiWindow* tooltip = openTooltip();
    ASSERT_NE(tooltip, nullptr);
    ImVec2 uv0, uv1;
    ASSERT_TRUE(imageUv(tooltip, idOf(texture), uv0, uv1));
    EXPECT_NEAR(uv0.x, 0.0f, 1e-5f);
    EXPECT_NEAR(uv1.x, 1.0f, 1e-5f);
    EXPECT_NEAR(uv0.y, 0.0f, 1e-5f);
    // The square shrinks to the 100-pixel width and is clamped to the top, so v covers 0 to
    // 100/300 of the 300-high image.
    EXPECT_NEAR(uv1.y, 100.0f / 300.0f, 1e-5f);

    // Switched off, or left out by the flags: no tooltip.
    {
        // Turning the setting off removes the magnifier while it is still hovered.
        ScopedParameter<bool> off(gui.showImageMagnifier, false);
        draw();
        EXPECT_EQ(openTooltip(), nullptr);
    }
    ui.frameInWindow([&] { displayTexture(texture.get(), 100.0f, TextureViewNaturalSize | TextureViewNoMagnifier); });
    EXPECT_EQ(openTooltip(), nullptr);
}

TEST_F(TextureViewTest, KeypadResizesAndZoomsTheMagnifierWhileHeld)
{
    auto texture = makePatternTexture(320, 180);
    ImRect area;
    auto draw = [&] {
        ui.frameInWindow([&] {
            displayTexture(texture.get(), 400.0f, TextureViewNaturalSize | TextureViewNoSaveIcon);
            area = lastItemRect();
        });
    };
    // Tenth-second frames: a held second is ten frames.
    ui.frameSeconds = 0.1;
    // At 0.1 seconds per frame, six hovered frames open the magnifier before any key is pressed.
    draw();
    ui.mouseMove(area.GetCenter());
    for (int frame = 0; frame < 6; ++frame)
        draw();
    ASSERT_NE(openTooltip(), nullptr);

    struct Case {
        const char* name;
        SDL_Scancode key;
        int modifiers;
        std::shared_ptr<Parameter<float>> parameter;
        float start, expected;
    };
    // Held for one second, the plus key grows the size by 0.18 and the minus key shrinks it by
    // 0.18. Shift moves the zoom instead, by 0.27. Size stops at 1 and zoom is kept between 0 and
    // 0.9. Ctrl makes the keys do nothing.
    const Case cases[] = {
        {"size grows", SDL_SCANCODE_KP_PLUS, 0, gui.imageMagnifierSize, 0.5f, 0.68f},
        {"size shrinks", SDL_SCANCODE_KP_MINUS, 0, gui.imageMagnifierSize, 0.5f, 0.32f},
        {"size stops at 1", SDL_SCANCODE_KP_PLUS, 0, gui.imageMagnifierSize, 0.95f, 1.0f},
        {"zoom rises", SDL_SCANCODE_KP_PLUS, ImGuiKeyModFlags_Shift, gui.imageMagnifierZoom, 0.5f, 0.77f},
        {"zoom stops at 0.9", SDL_SCANCODE_KP_PLUS, ImGuiKeyModFlags_Shift, gui.imageMagnifierZoom, 0.8f, 0.9f},
        {"zoom stops at 0", SDL_SCANCODE_KP_MINUS, ImGuiKeyModFlags_Shift, gui.imageMagnifierZoom, 0.1f, 0.0f},
        {"Ctrl changes nothing", SDL_SCANCODE_KP_PLUS, ImGuiKeyModFlags_Ctrl, gui.imageMagnifierSize, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are reset without recording, and the undo stack is then cleared, so the only
        // entry counted comes from the held key.
        gui.imageMagnifierSize->setValueUnrecorded(0.5f);
        gui.imageMagnifierZoom->setValueUnrecorded(0.5f);
        c.parameter->setValueUnrecorded(c.start);
        undoStack.clear();
        ui.setModifiers(c.modifiers);
        ui.keyDown(c.key);
        for (int frame = 0; frame < 10; ++frame)
            draw();
        ui.keyUp(c.key);
        ui.setModifiers(0);
        // One frame is drawn after release, and the value and undo stack are checked only after
        // it.
        draw();
        EXPECT_NEAR(c.parameter->value, c.expected, 1e-3f);
        // A held key is one undo entry (none when nothing changed).
        EXPECT_EQ(undoStack.size(), c.start == c.expected ? 0u : 1u);
    }
}

TEST_F(TextureViewTest, SaveIconTakesTheTooltipAndSavesUnderANewName)
{
    ScratchFolder scratch;
    // A written texture remembers where it went: the dialog starts there.
    auto texture = makePatternTexture(320, 180);
    // Writing the texture records its folder and name, which the save dialog is expected to offer.
    ASSERT_TRUE(texture->writeToFile(scratch.path() / "pattern.png"));

    auto draw = [&] { ui.frameInWindow([&] { displayTexture(texture.get(), 400.0f, TextureViewNaturalSize); }); };
    draw();
    const float sp = ImGui::GetStyle().ItemSpacing.x;
    // The save icon lies two item spacings plus 4 pixels in from the view's corner on both axes.
    const ImVec2 icon(viewStart.x + 2.0f * sp + 4.0f, viewStart.y + 2.0f * sp + 4.0f);
    ui.mouseMove(icon);
    for (int frame = 0; frame < 40; ++frame)
        draw();
    const ImGuiWindow* tooltip = openTooltip();
    ASSERT_NE(tooltip, nullptr);
    // Over the icon, the tooltip must be the icon's own, with no image of the texture in it.
    EXPECT_FALSE(drawsImage(tooltip, idOf(texture))) << "the magnifier opened over the save icon";

    ScriptedFileDialog dialog;
    // The scripted dialog answers the next request with this name, and each request is recorded
    // for inspection.
    dialog.type("copy.png");
    ui.click(icon, draw);
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].mode, FileDialogMode::Save);
    EXPECT_EQ(dialog.requests[0].initialDirectory, scratch.path());
    EXPECT_EQ(dialog.requests[0].fileName, "pattern.png");
    // Two filters are expected: the first is named "LDR Image File" and the second accepts only
    // the hdr extension.
    ASSERT_EQ(dialog.requests[0].filters.size(), 2u);
    EXPECT_EQ(dialog.requests[0].filters[0].name, "LDR Image File");
    EXPECT_EQ(dialog.requests[0].filters[1].extensions, std::vector<std::string>{"hdr"});
    // Loading the copy back and checking its size confirms the texture was written under the new
    // name.
    auto copy = makeTextureFromFile(scratch.path() / "copy.png", false, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_FALSE(copy->isFailed());
    EXPECT_EQ(copy->getWidth(), 320u);
    EXPECT_EQ(copy->getHeight(), 180u);
}

TEST_F(TextureViewTest, SaveIconOpensTheRealDialogInsideTheFrame)
{
    ScratchFolder scratch;
    auto texture = makePatternTexture(320, 180);
    ASSERT_TRUE(texture->writeToFile(scratch.path() / "pattern.png"));
    SDL_Window* window = getAppState().window;
    // The window is moved to the origin, raised and focused so the xdotool keystrokes reach the
    // dialog.
    SDL_SetWindowPosition(window, 0, 0);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    // The real dialog is allowed a 60-second timeout here, and the value is set back to 0
    // afterwards.
    setFileDialogTimeout(60.0);

    auto draw = [&] { ui.frameInWindow([&] { displayTexture(texture.get(), 600.0f, 0); }); };
    for (int frame = 0; frame < 5; ++frame)
        draw();
    const fs::path shots = fs::path(GLIMMERDROME_TEST_OUTPUT) / "interface";
    fs::create_directories(shots);
    {
        windowtest::XdotoolDriver driver(shots);
        // Because the steps are chained with &&, the first failed wait or key stops the rest of
        // the script. The script is started before the click, since the dialog opens within the
        // frame that the click draws.
        driver.start([&](windowtest::XdotoolDriver& d) {
            using windowtest::DialogSnapshot;
            d.waitFor("the texture's name", [](const DialogSnapshot& s) { return s.fileName == "pattern.png"; }) &&
                d.key("ctrl+a") && d.type("saved.png") &&
                d.waitFor("the new name", [](const DialogSnapshot& s) { return s.fileName == "saved.png"; }) &&
                d.screenshot("texture-view-save-dialog") && d.key("Return");
        });
        const float sp = ImGui::GetStyle().ItemSpacing.x;
        // The 16:9 pattern fills the box: the image starts at the view's corner.
        ui.click(ImVec2(viewStart.x + 2.0f * sp + 4.0f, viewStart.y + 2.0f * sp + 4.0f), draw);
        // Script failures are collected by the driver and turned into test failures here.
        driver.finish();
        for (const std::string& failure : driver.failures)
            ADD_FAILURE() << failure;
    }
    setFileDialogTimeout(0.0);
    draw(); // the interface carries on after the dialog
    // The file is read back from disk to confirm the real dialog saved it under the typed name at
    // full size.
    auto saved = makeTextureFromFile(scratch.path() / "saved.png", false, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_FALSE(saved->isFailed());
    EXPECT_EQ(saved->getWidth(), 320u);
    EXPECT_EQ(saved->getHeight(), 180u);
}
