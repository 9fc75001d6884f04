// The file drop overlay on the real window, with the harness clock: its fade,
// Escape, the plug-in edition, and drops applied to the target boxes (by a
// click on a box's image, which applies the last drag as a drop does, and by
// files dropped on the window as the desktop reports them).

#include "AppTestSupport.h"

#include "app/FileDropOverlay.h"
#include "app/MainWindow.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ScopedParameter.h"
#include "pipeline/TextureRegistries.h"

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"

#include <imgui_internal.h>

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileDropOverlayTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        uitest::drainEvents();
        saved = getInputTextures();
        undoStack.clear();
    }
    void TearDown() override
    {
        AppState& state = getAppState();
        getInputTextures() = saved;
        state.isPluginEdition = false;
        state.droppedFiles.clear();
        state.fileDragEnterTime = std::numeric_limits<int64_t>::min();
        state.fileDragEndTime = std::numeric_limits<int64_t>::min();
        state.fileDropAppliedTime = std::numeric_limits<int64_t>::min() + ticksPerSecond;
        undoStack.clear();
        InterfaceTest::TearDown();
    }

    // Inside a window, as the main window draws it: a press that carries a
    // drag lands on a window.
    void draw() { ui.frameInWindow([] { drawFileDropOverlay(); }); }
    static bool shown() { return uitest::windowDrawnLastFrame("File Drop") != nullptr; }

    // Files enter the window now, as the drop hook reports them.
    void enter(std::vector<fs::path> files)
    {
        getAppState().droppedFiles = std::move(files);
        getAppState().fileDragEnterTime = ui.now();
    }

    // Brings the overlay in fully; the centre of the image of a box.
    ImVec2 boxCentre(const char* box)
    {
        ui.advance(0.5);
        draw();
        draw();
        ImGuiWindow* inner = nullptr;
        for (ImGuiWindow* window : GImGui->Windows) {
            const std::string name = window->Name;
            if (window->Active && name.find(std::string("/") + box + "_") != std::string::npos)
                inner = window; // the inner child comes after the outer one
        }
        EXPECT_NE(inner, nullptr) << box;
        if (!inner)
            return ImVec2();
        const float r = aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value);
        return ImVec2(inner->DC.CursorStartPos.x + 0.5f * inner->ContentRegionRect.GetWidth(),
            inner->DC.CursorStartPos.y + 0.5f * inner->ContentRegionRect.GetWidth() / r);
    }

    void dropOn(const char* box)
    {
        const ImVec2 centre = boxCentre(box);
        ui.click(centre, [&] { draw(); });
    }

    // Files let go over the window at point, as the desktop reports them: the
    // pointer is there, the drop arrives whole, and the main window's frames
    // see the window's own input.
    void systemDrop(ImVec2 point, const std::vector<fs::path>& files)
    {
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(getAppState().window, &wx, &wy);
        SDL_WarpMouseGlobal(wx + static_cast<int>(point.x), wy + static_cast<int>(point.y));
        std::vector<std::string> names;
        for (const fs::path& file : files)
            names.push_back(file.string());
        uitest::pushFileDrop(names);
        ui.input().passWindowInput(true);
        for (int i = 0; i < 5; ++i)
            ui.frame([] { drawMainWindow(); });
        ui.input().passWindowInput(false);
    }

    fs::path picture(const std::string& name, int width, int height)
    {
        const fs::path file = root / name;
        EXPECT_TRUE(makePatternTexture(width, height)->writeToFile(file));
        return file;
    }

    fs::path root;
    InputTextures saved;
};

TEST_F(FileDropOverlayTest, FadesInWhileFilesAreOverTheWindowAndOutAfterEscape)
{
    draw();
    EXPECT_FALSE(shown()) << "nothing was dragged yet";
    enter({});
    EXPECT_FLOAT_EQ(fileDropFade(ui.now()), 0.0f);
    EXPECT_NEAR(fileDropFade(ui.now() + secondsToTicks(0.15)), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(fileDropFade(ui.now() + secondsToTicks(1.0)), 1.0f);
    // What the fade F does to the overlay: the dimming at 0.5 F of opacity,
    // the second layer at F of the display's size, the boxes fitted into
    // 0.75 F of it.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    auto expectFadedTo = [&](float fade) {
        const ImGuiWindow* dimming = uitest::windowDrawnLastFrame("File Drop background");
        const ImGuiWindow* grown = uitest::windowDrawnLastFrame("File Drop background 2");
        const ImGuiWindow* boxes = uitest::windowDrawnLastFrame("File Drop");
        ASSERT_TRUE(dimming && grown && boxes);
        const std::vector<uitest::DrawnShape> shapes = uitest::drawnShapes(*dimming->DrawList);
        ASSERT_FALSE(shapes.empty());
        EXPECT_NEAR((shapes.front().colour() >> IM_COL32_A_SHIFT) / 255.0f, 0.5f * fade, 0.01f);
        EXPECT_NEAR(grown->Size.x, fade * display.x, 1.0f);
        EXPECT_NEAR(grown->Size.y, fade * display.y, 1.0f);
        EXPECT_LE(boxes->Size.x, 0.75f * fade * display.x + 1.0f);
        EXPECT_LE(boxes->Size.y, 0.75f * fade * display.y + 1.0f);
        EXPECT_NEAR(std::max(boxes->Size.x / display.x, boxes->Size.y / display.y), 0.75f * fade, 0.01f);
    };
    ui.advance(0.5);
    draw();
    EXPECT_TRUE(shown());
    expectFadedTo(1.0f);

    // Halfway through the fade-out, over the main window (saved for a person
    // to look at).
    getAppState().fileDragEndTime = ui.now();
    ui.advance(0.15);
    ui.frame([] { drawMainWindow(); });
    ui.frame([] { drawMainWindow(); });
    EXPECT_TRUE(shown());
    const float midFade = fileDropFade(ui.now());
    EXPECT_GT(midFade, 0.3f);
    EXPECT_LT(midFade, 0.6f);
    expectFadedTo(midFade);
    uitest::saveScreenshot(fs::path(GLIMMERDROME_TEST_OUTPUT) / "app" / "file-drop-mid-fade.png");
    enter({});
    ui.advance(0.5);
    draw();

    // Escape starts the fade-out with the files still over the window.
    ui.pressKey(SDL_SCANCODE_ESCAPE, 0, [&] { draw(); });
    EXPECT_GT(getAppState().fileDragEndTime, getAppState().fileDragEnterTime);
    ui.advance(0.5);
    draw();
    EXPECT_FALSE(shown());

    // The plug-in edition never shows it.
    enter({});
    getAppState().isPluginEdition = true;
    ui.advance(0.5);
    draw();
    EXPECT_FALSE(shown());
}

TEST_F(FileDropOverlayTest, DropLoadsTheFirstFileAndTurnsTheOverrideOn)
{
    const auto overrideLens = pipelineParameterManager->camera->overrideLensTexture;
    ScopedParameter<bool> off(overrideLens, false);
    enter({picture("first.png", 48, 32), picture("second.png", 16, 16)});
    getAppState().renderRequested = false;
    dropOn("Camera");
    EXPECT_EQ(getInputTextures().lens->getWidth(), 48u);
    EXPECT_TRUE(overrideLens->value);
    ASSERT_EQ(undoStack.size(), 1u);
    EXPECT_TRUE(getAppState().renderRequested);
    draw();
    EXPECT_FALSE(shown()) << "an applied drop closes the overlay at once";
}

TEST_F(FileDropOverlayTest, FilesDroppedOnTheWindowLandOnTheBoxUnderThePointer)
{
    const auto overrideLens = pipelineParameterManager->camera->overrideLensTexture;
    ScopedParameter<bool> off(overrideLens, false);
    const std::shared_ptr<TextureVK> lens = getInputTextures().lens;
    const fs::path file = picture("lens.png", 40, 24);

    // Where the boxes are: the overlay shown as for a drag, then gone.
    enter({});
    const ImVec2 camera = boxCentre("Camera");
    getAppState().fileDragEndTime = ui.now();
    ui.advance(1.0);
    ui.frame([] { drawMainWindow(); });
    ASSERT_FALSE(shown());

    // Outside every box: nothing loads and the overlay fades out.
    systemDrop(ImVec2(4.0f, 4.0f), {file});
    EXPECT_EQ(getInputTextures().lens, lens);
    EXPECT_FALSE(overrideLens->value);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_GT(getAppState().fileDragEndTime, getAppState().fileDragEnterTime);
    EXPECT_TRUE(shown()) << "fading out";
    ui.advance(1.0);
    ui.frame([] { drawMainWindow(); });
    EXPECT_FALSE(shown());

    // On the Camera box: its lens texture, with the switch on as one undo entry.
    getAppState().renderRequested = false;
    systemDrop(camera, {file, picture("second.png", 16, 16)});
    EXPECT_EQ(getInputTextures().lens->getWidth(), 40u);
    EXPECT_TRUE(overrideLens->value);
    EXPECT_EQ(undoStack.size(), 1u);
    EXPECT_TRUE(getAppState().renderRequested);
    EXPECT_FALSE(shown()) << "an applied drop closes the overlay at once";
}

// A Radiance file keeps what 8 bits cannot hold: the flare becomes a float
// texture with the file's values above 1.
TEST_F(FileDropOverlayTest, HdrFileDroppedOnTheFlareIsAFloatTexture)
{
    // 4 x 2 flat (unpacked) RGBE pixels: mantissas 128, 64, 32 with exponent
    // 131 are 4, 2 and 1.
    const fs::path hdr = root / "bright.hdr";
    {
        std::ofstream file(hdr, std::ios::binary);
        file << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n";
        for (int pixel = 0; pixel < 8; ++pixel)
            file << static_cast<char>(128) << static_cast<char>(64) << static_cast<char>(32) << static_cast<char>(131);
    }
    const auto overrideFlare = pipelineParameterManager->flareGeneration->overrideFlare;
    ScopedParameter<bool> off(overrideFlare, false);
    enter({hdr});
    dropOn("Flare");

    const std::shared_ptr<TextureVK>& flare = getInputTextures().flare;
    ASSERT_EQ(flare->getWidth(), 4u);
    ASSERT_EQ(flare->getHeight(), 2u);
    EXPECT_TRUE(flare->getFormat() == VK_FORMAT_R32G32B32A32_SFLOAT
        || flare->getFormat() == VK_FORMAT_R16G16B16A16_SFLOAT) << flare->getFormat();
    EXPECT_TRUE(overrideFlare->value);
    std::vector<float> values(flare->getNumberOfValues());
    ASSERT_TRUE(flare->getData32Bit(values.data(), values.size(), 1.0f, true));
    for (std::size_t pixel = 0; pixel < 8; ++pixel) {
        EXPECT_NEAR(values[4 * pixel], 4.0f, 0.02f) << pixel;
        EXPECT_NEAR(values[4 * pixel + 1], 2.0f, 0.01f) << pixel;
        EXPECT_NEAR(values[4 * pixel + 2], 1.0f, 0.01f) << pixel;
    }
}

TEST_F(FileDropOverlayTest, BackgroundSetsTheResolutionAndAFailedFileChangesNothing)
{
    const auto resolution = pipelineParameterManager->projectResolution;
    const LinkedPair<int> savedValue = resolution->value;
    const LinkedPair<int> savedDefault = resolution->defaultValue;
    enter({picture("background.png", 96, 64)});
    dropOn("Background");
    EXPECT_EQ(getInputTextures().background->getWidth(), 96u);
    EXPECT_EQ(resolution->value, LinkedPair<int>(96, 64, false));
    EXPECT_EQ(resolution->defaultValue, resolution->value);

    // A file that is not an image: the flare, its switch and the resolution
    // stay; the overlay still closes and a render is requested.
    const auto overrideFlare = pipelineParameterManager->flareGeneration->overrideFlare;
    ScopedParameter<bool> off(overrideFlare, false);
    const fs::path corrupt = root / "corrupt.png";
    std::ofstream(corrupt) << "not a picture";
    const std::shared_ptr<TextureVK> flare = getInputTextures().flare;
    getAppState().renderRequested = false;
    ui.advance(1.0);
    enter({corrupt});
    dropOn("Flare");
    EXPECT_EQ(getInputTextures().flare->getWidth(), flare->getWidth());
    EXPECT_FALSE(overrideFlare->value);
    EXPECT_EQ(resolution->value, LinkedPair<int>(96, 64, false));
    EXPECT_TRUE(getAppState().renderRequested);
    draw();
    EXPECT_FALSE(shown());

    resolution->setValueUnrecorded(savedValue);
    resolution->defaultValue = savedDefault;
}

} // namespace
