// The licence step, the background window with its scale buttons and the
// loading screen, drawn on the real window with scripted input.

#include "AppTestSupport.h"

#include "app/BackgroundWindow.h"
#include "app/EulaStep.h"
#include "app/LoadingScreen.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/MinimalResources.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"

#include <imgui_internal.h>

#include <SDL.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using apptest::Sent;

// Reads the whole file in binary mode, so line endings reach the comparison unchanged.
std::string fileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each test starts and ends with the licence not accepted, and ends with no input script and no
// frame callback, so what runEulaStep sets does not reach the next test.
class EarlyScreens : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        getAppState().eulaAccepted = false;
    }

    void TearDown() override
    {
        ui.input().setScript({});
        getAppState().eulaAccepted = false;
        getAppState().frameCallback = nullptr;
        InterfaceTest::TearDown();
    }

    // A script that presses the licence's "Accept" button: the pointer over
    // it once the screen is up, down for a frame, then up.
    void pressAcceptWhenShown()
    {
        // stage counts frames only from the first one where the accept window was drawn: at 0 the
        // pointer just moves there, at 1 the button is pressed, at 2 released, and later frames
        // only keep the pointer on it.
        ui.input().setScript([this, stage = 0](int) mutable {
            ImGuiWindow* eula = uitest::windowDrawnLastFrame("EULA-Accept");
            if (!eula)
                return;
            const ImGuiStyle& style = ImGui::GetStyle();
            // The button is taken to sit centred across the window, half a frame height above its
            // bottom padding.
            ui.mouseMove(ImVec2(eula->Pos.x + 0.5f * eula->Size.x,
                eula->Pos.y + eula->Size.y - style.WindowPadding.y - 0.5f * ImGui::GetFrameHeight()));
            if (stage == 1)
                ui.mouseDown();
            else if (stage == 2)
                ui.mouseUp();
            ++stage;
        });
    }
};

// EULA.txt is removed in every case: the accepted case succeeds without reading it, the others
// fail on opening it, and none of them draws a frame.
TEST_F(EarlyScreens, TheEulaStepNeedsTheAgreementOnlyUntilItIsAccepted)
{
    const struct {
        const char* name;
        bool accepted;
        bool markerUnreadable; // a marker that cannot be examined shows no acceptance
        bool result;
        std::vector<Sent> messages;
    } cases[] = {
        {"accepted before, without the agreement", true, false, true, {}},
        {"not accepted, without the agreement", false, false, false,
         {{ErrorPopup, "EULA", "Could not open EULA file!"}}},
        {"unreadable marker, without the agreement", false, true, false,
         {{ErrorPopup, "EULA", "Could not open EULA file!"}}},
    };
    for (const auto& c : cases) {
        // makeTestRoot names the folder after the test alone, so all three cases use the same root
        // path.
        const fs::path root = apptest::makeTestRoot({.eulaAccepted = c.accepted});
        fs::remove(root / "license" / "EULA.txt");
        apptest::useRoot(root);
        std::vector<Sent> expected = c.messages;
        if (c.markerUnreadable) {
            // A link to itself: examining it fails, for root as for anyone.
            fs::create_symlink(eulaMarkerFile(), eulaMarkerFile());
            // The marker's read warning is sent before the missing-agreement error, so it goes to
            // the front of the expected list.
            expected.insert(expected.begin(),
                {Warning, "EULA",
                    "Could not read " + eulaMarkerFile().string() + ": " +
                        std::make_error_code(std::errc::too_many_symbolic_link_levels).message()});
        }
        // The frame count and message count are taken just before the step, so only what the step
        // draws and sends is compared.
        const int frames = ui.input().frames();
        const size_t before = getMessages().size();
        EXPECT_EQ(runEulaStep(), c.result) << c.name;
        EXPECT_EQ(apptest::messagesSince(before), expected) << c.name;
        EXPECT_EQ(ui.input().frames(), frames) << c.name << ": no screen is drawn";
    }
}

TEST_F(EarlyScreens, AcceptingTheEulaWritesTheMarker)
{
    const fs::path root = apptest::makeTestRoot({.eulaAccepted = false});
    // CRLF line ends and printf-style sequences check that the stored text has plain newlines and
    // keeps the sequences as they were written.
    std::ofstream(root / "license" / "EULA.txt", std::ios::binary) << "Terms\r\nof use %s %n\r\n";
    apptest::useRoot(root);
    pressAcceptWhenShown();
    const size_t before = getMessages().size();
    EXPECT_TRUE(runEulaStep());
    EXPECT_EQ(getAppState().eulaText, "Terms\nof use %s %n\n");
    EXPECT_EQ(getAppState().frameCallback, &eulaFrame);
    // fileText compares the marker byte for byte with eulaMarkerText.
    EXPECT_EQ(fileText(root / "config" / "EULA_accepted.txt"), eulaMarkerText);
    EXPECT_EQ(apptest::messagesSince(before), (std::vector<Sent>{{Success, "Setup", "EULA accepted!"}}));

    // The next start finds the marker.
    ui.input().setScript({});
    const int frames = ui.input().frames();
    // Clearing the flag makes the step look for the marker again; an unchanged frame count shows
    // it found the marker and drew no screen.
    getAppState().eulaAccepted = false;
    EXPECT_TRUE(runEulaStep());
    EXPECT_EQ(ui.input().frames(), frames);
}

TEST_F(EarlyScreens, ClosingTheEulaScreenFailsAndHidesTheWindow)
{
    const fs::path root = apptest::makeTestRoot({.eulaAccepted = false});
    apptest::useRoot(root);
    // The quit event is queued only once the accept window has been drawn, so the close comes from
    // the licence screen and not before it.
    ui.input().setScript([](int) {
        if (uitest::windowDrawnLastFrame("EULA-Accept"))
            apptest::pushQuitEvent();
    });
    EXPECT_FALSE(runEulaStep());
    EXPECT_TRUE(SDL_GetWindowFlags(getAppState().window) & SDL_WINDOW_HIDDEN);
    EXPECT_FALSE(fs::exists(root / "config" / "EULA_accepted.txt"));
}

TEST_F(EarlyScreens, AnEmptyAgreementIsReportedAndCanStillBeAccepted)
{
    const fs::path root = apptest::makeTestRoot({.eulaAccepted = false});
    // Opening with trunc leaves an agreement of zero bytes in place of whatever the root held.
    std::ofstream(root / "license" / "EULA.txt", std::ios::trunc);
    apptest::useRoot(root);
    pressAcceptWhenShown();
    const size_t before = getMessages().size();
    EXPECT_TRUE(runEulaStep());
    // Only messages titled EULA are compared, since accepting also sends the Setup success
    // message.
    EXPECT_EQ(apptest::messagesTitled(before, "EULA"),
        (std::vector<Sent>{{Warning, "EULA", "The EULA file " + (root / "license" / "EULA.txt").string() + " is empty."}}));
    EXPECT_TRUE(fs::exists(root / "config" / "EULA_accepted.txt"));
}

TEST_F(EarlyScreens, AMarkerThatCannotBeWrittenIsReportedAndTheStepSucceeds)
{
    const fs::path root = apptest::makeTestRoot({.eulaAccepted = false});
    apptest::useRoot(root);
    // A file where the config folder should be: nothing can be made in it.
    configDirectory = root / "license" / "EULA.txt";
    // With the flag already set no screen is drawn; the step still writes the marker and, when
    // that fails, warns in a popup yet returns true.
    getAppState().eulaAccepted = true;
    const size_t before = getMessages().size();
    EXPECT_TRUE(runEulaStep());
    EXPECT_EQ(apptest::messagesSince(before),
        (std::vector<Sent>{{Success, "Setup", "EULA accepted!"},
            {WarningPopup, "EULA", "As soon as these permissions are granted, you only need to accept the EULA once!"}}));
}

TEST(BackgroundCrop, FillsTheRegionWithoutDistortion)
{
    // image and region are width-over-height ratios, and the relatively wider one is cropped
    // evenly on both sides: 16:9 shown in 4:3 keeps (4/3)/(16/9) = 0.75 of the width, leaving
    // 0.125 at each edge.
    const struct {
        float image;
        float region;
        ImVec2 uv0;
        ImVec2 uv1;
    } cases[] = {
        {2.0f, 1.0f, {0.25f, 0.0f}, {0.75f, 1.0f}},
        {0.5f, 1.0f, {0.0f, 0.25f}, {1.0f, 0.75f}},
        {1.5f, 1.5f, {0.0f, 0.0f}, {1.0f, 1.0f}},
        {16.0f / 9.0f, 4.0f / 3.0f, {0.125f, 0.0f}, {0.875f, 1.0f}},
    };
    for (const auto& c : cases) {
        const ImageCrop crop = cropToFill(c.image, c.region);
        EXPECT_NEAR(crop.uv0.x, c.uv0.x, 1e-6f) << c.image << " in " << c.region;
        EXPECT_NEAR(crop.uv0.y, c.uv0.y, 1e-6f) << c.image << " in " << c.region;
        EXPECT_NEAR(crop.uv1.x, c.uv1.x, 1e-6f) << c.image << " in " << c.region;
        EXPECT_NEAR(crop.uv1.y, c.uv1.y, 1e-6f) << c.image << " in " << c.region;
    }
}

TEST_F(EarlyScreens, TheTopLeftButtonsStepTheScaleAndSaveThePreferences)
{
    const fs::path root = apptest::makeTestRoot();
    apptest::useRoot(root);
    Parameter<float>& scale = *guiParameterManager->interfaceScale;
    // The scale starts at 1.0 so each step below lands on a known value, and it is set back at the
    // end so later tests also start from 1.0.
    scale.value = 1.0f;
    auto draw = [] { drawBackgroundWindow(); };
    ui.frame(draw);
    ui.frame(draw);

    // The four buttons stand one frame height apart plus the spacing.
    auto button = [](int index) {
        ImGuiWindow* widget = uitest::childWindowDrawnLastFrame("##TopLeftWidget");
        const ImGuiStyle& style = ImGui::GetStyle();
        const float frame = ImGui::GetFrameHeight();
        // Each point is half a frame height in from the child's padding, across and down, then
        // moved down by index whole button strides.
        return ImVec2(widget->Pos.x + style.WindowPadding.x + 0.5f * frame,
            widget->Pos.y + style.WindowPadding.y + 0.5f * frame + static_cast<float>(index) * (frame + style.ItemSpacing.y));
    };
    ASSERT_NE(uitest::childWindowDrawnLastFrame("##TopLeftWidget"), nullptr);
    const struct {
        int button;
        float scale;
    } steps[] = {{0, 1.1f}, {0, 1.2f}, {1, 1.0f}, {2, 0.9f}};
    for (const auto& step : steps) {
        ui.click(button(step.button), [&] { ui.frame(draw); });
        EXPECT_NEAR(scale.value, step.scale, 1e-5f) << "button " << step.button;
    }
    // The fourth button is checked only for its saving: preferences.json must appear in the root's
    // config folder.
    ui.click(button(3), [&] { ui.frame(draw); });
    EXPECT_TRUE(fs::exists(root / "config" / "preferences.json"));
    scale.value = 1.0f;
}

TEST_F(EarlyScreens, ALoadingFrameShowsItsStepAndFillsTheLogoToItsProgress)
{
    apptest::useRoot(apptest::makeTestRoot());
    // Closing the window during loading changes nothing.
    apptest::pushQuitEvent();
    // 0.35 is the share of the logo drawn filled; the step name is drawn as text on the screen.
    loadingScreenFrame("Lens Textures", 0.35f);
    EXPECT_FALSE(SDL_GetWindowFlags(getAppState().window) & SDL_WINDOW_HIDDEN);

    ImGuiWindow* screen = uitest::windowDrawnLastFrame("Loading screen");
    ASSERT_NE(screen, nullptr);
    // drawnText joins the drawn glyphs without spaces, so "Lens Textures" reads back as
    // LensTextures.
    EXPECT_EQ(uitest::drawnText(*screen->DrawList), "LensTextures");
    ImGuiWindow* logo = uitest::childWindowDrawnLastFrame("##child");
    ASSERT_NE(logo, nullptr);
    const ImTextureID filled = getMinimalResources().loadingLogoFilledImage->getImGuiTextureId();
    const ImTextureID outline = getMinimalResources().loadingLogoOutlineImage->getImGuiTextureId();
    // Both start outside 0 to 1, so a texture that is never drawn leaves a value the checks below
    // reject.
    float filledEnd = -1.0f;
    float outlineStart = 2.0f;
    for (const uitest::DrawnShape& shape : uitest::drawnShapes(*logo->DrawList)) {
        for (const uitest::DrawnVertex& vertex : shape.vertices) {
            if (shape.texture == filled)
                filledEnd = std::max(filledEnd, vertex.uv.x);
            if (shape.texture == outline)
                outlineStart = std::min(outlineStart, vertex.uv.x);
        }
    }
    // The filled image ends and the outline begins at the progress: the logo is filled up to 0.35
    // of its width and outlined from there on.
    EXPECT_NEAR(filledEnd, 0.35f, 1e-6f);
    EXPECT_NEAR(outlineStart, 0.35f, 1e-6f);
}

} // namespace
