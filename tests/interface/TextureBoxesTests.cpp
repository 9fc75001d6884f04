// The override box and the texture selection box on the real window: an
// image loaded through the dialog inside a frame, every refusal keeping the
// texture and the switch, the plug-in edition, the button text by width, and
// the tiles with their folder tile.

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"
#include "pipeline/ScopedParameter.h"
#include "window/TestEnvironment.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "interface/InterfaceElements.h"
#include "interface/StyledFrame.h"
#include "interface/TextureBoxes.h"
#include "parameters/ParameterManagers.h"
#include "interface/TextureView.h"
#include "pipeline/TextureRegistries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// A child window of the test window whose name holds part.
ImGuiWindow* childWindow(const std::string& part)
{
    // Drawn in the last frame: other tests leave children of the same name.
    for (ImGuiWindow* window : GImGui->Windows) {
        // Returns the first match in Dear ImGui's window list; the child flag keeps top-level
        // windows with a similar name out.
        if (window->Active && (window->Flags & ImGuiWindowFlags_ChildWindow)
            && std::string(window->Name).find(part) != std::string::npos)
            return window;
    }
    return nullptr;
}

ImU32 packed(ImVec4 colour)
{
    return ImGui::ColorConvertFloat4ToU32(colour);
}

// The styled background of a window in this colour: the lighter upper half
// of an opaque fill, or the one darker rectangle of a translucent one.
bool fillsWith(const ImGuiWindow* window, ImVec4 colour)
{
    // Either shade counts, so the check holds whichever of the two shapes the fill produced.
    const ImU32 fill = packed(colour);
    return !shapesOfColour(*window->DrawList, styledFrameLight(fill)).empty() ||
           !shapesOfColour(*window->DrawList, styledFrameDark(fill)).empty();
}

// Fixture for the override box. It writes a 48 × 32 pattern image to load, saves the flare and
// background textures and puts them back, and resets the flare's override switch, the undo stacks,
// the render request and the plug-in flag around each test.
class OverrideBoxTest : public InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        // Cleared so tests can count the undo entries a load adds.
        undoStack.clear();
        redoStack.clear();
        ASSERT_TRUE(makePatternTexture(48, 32)->writeToFile(picture));
        savedFlare = getInputTextures().flare;
        savedBackground = getInputTextures().background;
        // Set without recording, so the reset adds nothing to the undo stack.
        overrideFlare->setValueUnrecorded(false);
        // Cleared so each test can tell whether its load asked for a render.
        getAppState().renderRequested = false;
    }
    void TearDown() override
    {
        getInputTextures().flare = savedFlare;
        getInputTextures().background = savedBackground;
        overrideFlare->setValueUnrecorded(false);
        getAppState().isPluginEdition = false;
        undoStack.clear();
        InterfaceTest::TearDown();
    }

    // Draws the box (the Flare box unless told); true when it reported a load.
    bool drawBox(float width = 0.0f)
    {
        // A width of 0 lets the holder child take the remaining width; its height is 200.
        bool loaded = false;
        ui.frameInWindow([&] {
            ImGui::BeginChild("holder", ImVec2(width, 200.0f));
            loaded = drawOverridableTextureBox(boxShown, "");
            ImGui::EndChild();
        });
        return loaded;
    }

    // The button ends at the right edge of the box's first line.
    ImVec2 buttonPoint()
    {
        // 4 pixels inside the right edge of the box's content and 4 below the start of its first
        // line.
        const ImGuiWindow* box = childWindow("/Override_");
        return ImVec2(box->ContentRegionRect.Max.x - 4.0f, box->DC.CursorStartPos.y + 4.0f);
    }

    // Clicks the button (the installed dialog answers); true when a frame reported a load.
    bool clickButton()
    {
        // Two draws first, so the box exists and its layout is known before buttonPoint reads it.
        drawBox();
        drawBox();
        bool loaded = false;
        // The click spans several frames; loaded stays true once any of them reported a load.
        ui.click(buttonPoint(), [&] { loaded = drawBox() || loaded; });
        return loaded;
    }

    ScratchFolder scratch;
    fs::path picture = scratch.path() / "flare.png";
    std::shared_ptr<TextureVK> savedFlare;
    std::shared_ptr<TextureVK> savedBackground;
    OverridableTextures boxShown = OverrideFlare;
    ParameterPtr<bool> overrideFlare = pipelineParameterManager->flareGeneration->overrideFlare;
};

} // namespace

TEST_F(OverrideBoxTest, ImageLoadedInsideAFrameTurnsTheOverrideOn)
{
    // The scripted dialog answers the next open request with the picture's path.
    ScriptedFileDialog dialog;
    dialog.type(picture.string());
    const std::shared_ptr<TextureVK> before = getInputTextures().flare;
    drawBox();
    // Before loading, the override is off and the box fills with the plain window colour.
    EXPECT_TRUE(fillsWith(childWindow("/Override_"), ImGui::GetStyle().Colors[ImGuiCol_WindowBg]));

    EXPECT_TRUE(clickButton());
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].mode, FileDialogMode::Open);
    EXPECT_EQ(dialog.requests[0].fileName, "");
    // The request opens in the folder of the texture being replaced, with no file name.
    EXPECT_EQ(dialog.requests[0].initialDirectory, before->getDirectory());
    EXPECT_NE(getInputTextures().flare, before);
    EXPECT_EQ(getInputTextures().flare->getWidth(), 48u);
    EXPECT_TRUE(overrideFlare->value);
    ASSERT_EQ(undoStack.size(), 1u);
    // The load turns the switch on as one undoable step.
    EXPECT_EQ(getParameterName(undoStack.back()->getParameter()), "Override Flare");
    EXPECT_TRUE(getAppState().renderRequested);

    drawBox();
    // With the override on, the box takes the override colour ImVec4(0, 0.3, 0, 1).
    EXPECT_TRUE(fillsWith(childWindow("/Override_"), ImVec4(0.0f, 0.3f, 0.0f, 1.0f)));
}

TEST_F(OverrideBoxTest, BackgroundBoxHasNoSwitchAndKeepsItsColour)
{
    // The background box has no switch. The load replaces the texture and asks for a render but
    // adds no undo entry, and the fill stays the window colour.
    boxShown = OverrideBackground;
    ScriptedFileDialog dialog;
    dialog.type(picture.string());
    EXPECT_TRUE(clickButton());
    EXPECT_EQ(getInputTextures().background->getWidth(), 48u);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_TRUE(getAppState().renderRequested);
    drawBox();
    EXPECT_TRUE(fillsWith(childWindow("/Override_"), ImGui::GetStyle().Colors[ImGuiCol_WindowBg]));
}

TEST_F(OverrideBoxTest, RefusedOrCancelledImagesChangeNothing)
{
    const fs::path notes = scratch.file("notes.txt", "text");
    const fs::path corrupt = scratch.file("corrupt.png", "not a picture");
    // A valid PNG header claiming 17000 x 100 pixels: refused before decoding.
    const fs::path huge = scratch.path() / "huge.png";
    {
        const uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 0, 0x42, 0x68, 0, 0, 0, 100, 8, 6, 0, 0, 0, 0xe4, 0xfa, 0xd5, 0xf4};
        std::ofstream out(huge, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    struct Case {
        const char* name;
        std::string typed; // empty: cancel
        int level;
        std::string title;
        std::string textStart; // the report's text begins with it
    };
    // Each refusal gives its expected level, title and text opening; the cancelled case types
    // nothing and expects no report.
    const Case cases[] = {
        {"unsupported extension", notes.string(), Error, "File Dialog", "The selected file format is not supported."},
        {"corrupt image", corrupt.string(), ErrorPopup, "Texture File Constructor", "Unable to load texture file: "},
        {"oversized image", huge.string(), ErrorPopup, "Texture File Constructor", "Image file is too large: "},
        {"cancelled", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        ScriptedFileDialog dialog;
        if (c.typed.empty())
            dialog.cancel();
        else
            dialog.type(c.typed);
        const std::shared_ptr<TextureVK> before = getInputTextures().flare;
        // Every case asks the dialog once, yet the texture, switch, undo stack and render request
        // all stay as they were.
        EXPECT_FALSE(clickButton());
        EXPECT_EQ(dialog.requests.size(), 1u);
        EXPECT_EQ(getInputTextures().flare, before);
        EXPECT_FALSE(overrideFlare->value);
        EXPECT_TRUE(undoStack.empty());
        EXPECT_FALSE(getAppState().renderRequested);
        bool reported = false;
        // rfind from position 0 tests whether the text starts with textStart.
        for (const auto& message : getMessages())
            reported |= message->getLevel() == c.level && message->getTitle() == c.title &&
                        message->getText().rfind(c.textStart, 0) == 0;
        EXPECT_EQ(reported, !c.typed.empty());
    }
}

// A TGA path typed into the dialog loads like a PNG: the texture is 24 wide and the switch turns
// on.
TEST_F(OverrideBoxTest, TargaTypedByHandIsAccepted)
{
    const fs::path targa = scratch.path() / "flare.tga";
    ASSERT_TRUE(makePatternTexture(24, 16)->writeToFile(targa));
    ScriptedFileDialog dialog;
    dialog.type(targa.string());
    EXPECT_TRUE(clickButton());
    EXPECT_EQ(getInputTextures().flare->getWidth(), 24u);
    EXPECT_TRUE(overrideFlare->value);
}

TEST_F(OverrideBoxTest, PluginEditionDisablesTheBox)
{
    // With the plug-in edition on, clicking the switch leaves it off, and the button never asks
    // the dialog.
    getAppState().isPluginEdition = true;
    drawBox();
    drawBox();
    // The switch is the box's first item.
    const ImGuiWindow* box = childWindow("/Override_");
    // 6 pixels into the box's first line, where the switch is drawn.
    ui.click(ImVec2(box->DC.CursorStartPos.x + 6.0f, box->DC.CursorStartPos.y + 6.0f), [&] { drawBox(); });
    EXPECT_FALSE(overrideFlare->value);

    ScriptedFileDialog dialog;
    dialog.type(picture.string());
    EXPECT_FALSE(clickButton());
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_FALSE(overrideFlare->value);
}

TEST_F(OverrideBoxTest, ButtonTextShortensWithTheWidthThenGoes)
{
    // Narrowing the box step by step shows each text in turn, never going back.
    const std::vector<std::string> texts = {"Set Override Image", "Set Image", "Set", ""};
    size_t seen = 0;
    std::vector<bool> shown(texts.size(), false);
    // From 700 down to 40 in steps of 8, logging the box's text at each width.
    for (float width = 700.0f; width >= 40.0f; width -= 8.0f) {
        std::string logged;
        ui.frameInWindow([&] {
            ImGui::BeginChild("holder", ImVec2(width, 200.0f));
            // Captures the text the box draws this frame into Dear ImGui's log buffer.
            ImGui::LogToBuffer();
            drawOverridableTextureBox(OverrideFlare, "");
            logged = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::EndChild();
        });
        // Defaults to the last entry, the empty text, when none of the longer texts is found.
        size_t current = texts.size() - 1;
        // Longest text first: "Set" also occurs inside the longer texts, so the first match is the
        // longest one shown.
        for (size_t i = 0; i + 1 < texts.size(); ++i) {
            if (logged.find(texts[i]) != std::string::npos) {
                current = i;
                break;
            }
        }
        // The index may only grow as the box narrows.
        EXPECT_GE(current, seen) << "at width " << width << ": " << logged;
        seen = std::max(seen, current);
        shown[current] = true;
    }
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(shown[i]) << "never shown: \"" << texts[i] << "\"";
}

// Clicking a picture tile sets the index and reports a click. Clicking the folder tile leaves both
// alone and opens the folder, seen through a script named xdg-open placed first on PATH that
// writes its argument to a file.
TEST_F(InterfaceTest, SelectionTilesSetTheIndexAndTheFolderTileOpensTheFolder)
{
    ScopedParameter<float> scale(guiParameterManager->interfaceScale, 1.5f);
    ScopedParameter<DisplayImageAspectRatio> aspect(guiParameterManager->displayImageAspectRatio, Widescreen);
    std::vector<std::shared_ptr<TextureVK>> textures = {
        makePatternTexture(64, 64), makePatternTexture(96, 48), makePatternTexture(48, 96)};

    ScratchFolder scratch;
    const fs::path bin = scratch.folder("bin");
    const fs::path opened = scratch.path() / "opened.txt";
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\necho \"$1\" > '" << opened.string() << "'\n";
    }
    // Owner read, write and execute permissions, so the script can run.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script's folder comes first, so it is the xdg-open that gets found.
    setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);

    int index = 1;
    bool clicked = false;
    auto draw = [&] {
        ui.frameInWindow([&] { clicked = drawTextureSelectionBox(textures, &index, scratch.path()) || clicked; });
    };
    draw();
    draw();
    const ImGuiWindow* box = childWindow("/TextureSelectionBox_");
    ASSERT_NE(box, nullptr);
    // Seven item spacings plus one tile 300 wide at 16:9, which is 300 / (16 / 9) = 168.75 tall;
    // the sum is floored.
    const float sy = ImGui::GetStyle().ItemSpacing.y;
    // Dear ImGui floors a child's size.
    EXPECT_FLOAT_EQ(box->Size.y, std::floor(7.0f * sy + 300.0f / (16.0f / 9.0f)));
    // The tiles scroll horizontally only, and the mouse wheel does not scroll the box.
    EXPECT_TRUE(box->Flags & ImGuiWindowFlags_NoScrollWithMouse);
    EXPECT_TRUE(box->ScrollbarX);
    EXPECT_FALSE(box->ScrollbarY);

    const ImVec2 first = box->DC.CursorStartPos;
    // Tiles are 300 wide and one item spacing apart; a tile's centre is 150 in from its left edge,
    // and the clicks land 60 down from its top.
    const float step = 300.0f + ImGui::GetStyle().ItemSpacing.x;
    auto tileCentre = [&](int tile) { return ImVec2(first.x + tile * step + 150.0f, first.y + 60.0f); };
    ui.click(tileCentre(2), draw);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(index, 2);

    // The folder tile is the fourth, partly scrolled out of a 1280-wide window.
    clicked = false;
    // 100 pixels left of the folder tile's centre, but kept 10 pixels inside the visible edge in
    // case that point is scrolled out.
    ui.click(ImVec2(std::min(tileCentre(3).x - 100.0f, box->InnerClipRect.Max.x - 10.0f), tileCentre(3).y), draw);
    // The folder tile selects nothing.
    EXPECT_FALSE(clicked);
    EXPECT_EQ(index, 2);
    // Waits up to 10 seconds for the script to write its argument, since it may finish after the
    // click returns.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!fs::exists(opened) || fs::file_size(opened) == 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // PATH is restored before the assertions, so a failing assertion cannot leave it changed.
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(fs::exists(opened));
    std::ifstream in(opened);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, scratch.path().string());
}

// Tiles, override boxes and a view with its magnifier, as they appear in a
// panel: each box in its own colour with its button, every tile in the
// selection box, the views, and the magnifier over the one under the pointer. Saved for a person to look at as
// test-output/interface/texture-boxes.png.
TEST_F(OverrideBoxTest, ScreenshotOfBoxesAndAView)
{
    ScopedParameter<DisplayImageAspectRatio> aspect(guiParameterManager->displayImageAspectRatio, Widescreen);
    ScopedParameter<bool> magnifier(guiParameterManager->showImageMagnifier, true);
    // The flare override is turned on without recording, so its box is drawn in the override
    // colour.
    overrideFlare->setValueUnrecorded(true);
    std::vector<std::shared_ptr<TextureVK>> tiles = {
        makePatternTexture(160, 90), makePatternTexture(90, 160), getInterfaceElements().logoImage};
    int index = 1;
    auto logo = getInterfaceElements().logoImage;
    ImRect view;
    auto draw = [&] {
        ui.frameInWindow([&] {
            ImGui::BeginChild("panel", ImVec2(620.0f, 0.0f));
            drawOverridableTextureBox(OverrideBackground, "Set Background");
            drawOverridableTextureBox(OverrideFlare, "");
            drawTextureSelectionBox(tiles, &index, scratch.path());
            displayTexture(logo.get(), 0.0f, 0);
            view = lastItemRect();
            ImGui::EndChild();
            ImGui::SameLine();
            ImGui::BeginChild("narrow", ImVec2(200.0f, 0.0f));
            drawOverridableTextureBox(OverrideCamera, "");
            displayTexture(logo.get(), 0.0f, 0);
            ImGui::EndChild();
        });
    };
    // Two draws to lay everything out before the view's rectangle is used.
    draw();
    draw();
    const ImGuiWindow* panel = childWindow("/panel_");
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(view.GetHeight(), 100.0f);
    ui.mouseMove(view.GetCenter());
    // Past the magnifier's hover delay in a few long frames.
    ui.frameSeconds = 0.1;
    for (int frame = 0; frame < 6; ++frame)
        draw();
    EXPECT_TRUE(index == 1 && overrideFlare->value) << "looking changes nothing";

    // The children of a child window, in drawing order.
    auto childrenOf = [](const ImGuiWindow* parent, const std::string& name) {
        std::vector<const ImGuiWindow*> found;
        // Child windows are named parent, slash, name, underscore, then an id, so this prefix
        // picks out the children made with that name.
        const std::string prefix = std::string(parent->Name) + "/" + name + "_";
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->Active && std::string(window->Name).rfind(prefix, 0) == 0)
                found.push_back(window);
        return found;
    };
    auto drawsTexture = [](const ImGuiWindow* window, const std::shared_ptr<TextureVK>& texture) {
        for (const DrawnShape& shape : drawnShapes(*window->DrawList))
            if (shape.texture == texture->getImGuiTextureId())
                return true;
        return false;
    };
    const ImVec4 windowFill = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    const std::vector<const ImGuiWindow*> boxes = childrenOf(panel, "Override");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(fillsWith(boxes[0], windowFill)) << "the background has no switch and keeps its colour";
    // The labels are matched without their spaces.
    EXPECT_NE(drawnText(*boxes[0]->DrawList).find("SetBackground"), std::string::npos);
    EXPECT_TRUE(fillsWith(boxes[1], ImVec4(0.0f, 0.3f, 0.0f, 1.0f))) << "the flare's override is on";
    EXPECT_NE(drawnText(*boxes[1]->DrawList).find("SetOverrideImage"), std::string::npos);
    const ImGuiWindow* narrow = childWindow("/narrow_");
    ASSERT_NE(narrow, nullptr);
    const std::vector<const ImGuiWindow*> narrowBoxes = childrenOf(narrow, "Override");
    ASSERT_EQ(narrowBoxes.size(), 1u);
    EXPECT_TRUE(fillsWith(narrowBoxes[0], windowFill)) << "the camera's override is off";

    const std::vector<const ImGuiWindow*> selection = childrenOf(panel, "TextureSelectionBox");
    ASSERT_EQ(selection.size(), 1u);
    // The folder tile follows them, scrolled out of a box this narrow.
    for (const auto& tile : tiles)
        EXPECT_TRUE(drawsTexture(selection[0], tile)) << "a tile of " << tile->getWidth() << " x " << tile->getHeight();

    EXPECT_TRUE(drawsTexture(panel, logo));
    EXPECT_TRUE(drawsTexture(narrow, logo));
    const ImGuiWindow* tooltip = nullptr;
    // The last active tooltip window in the list is taken as the magnifier.
    for (const ImGuiWindow* window : GImGui->Windows)
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active)
            tooltip = window;
    ASSERT_NE(tooltip, nullptr) << "the magnifier is open over the view under the pointer";
    EXPECT_TRUE(drawsTexture(tooltip, logo));

    // Written under the test output folder for a person to inspect; nothing in the test reads it
    // back.
    saveScreenshot(fs::path(GLIMMERDROME_TEST_OUTPUT) / "interface" / "texture-boxes.png");
}
