// The whole set-up sequence in a process of its own: closed on the licence
// screen, run again to a ready application, and called once more.

#include "AppTestSupport.h"

#include "app/EulaStep.h"
#include "app/Setup.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/MinimalResources.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Preferences.h"
#include "pipeline/EngineBringUp.h"

#include "support/InterfaceHarness.h"

#include <SDL.h>

#include <fstream>
#include <iterator>
#include <regex>

namespace {

namespace fs = std::filesystem;
using apptest::Sent;

// Holds the text drawn on the loading screen and how far the filled logo reaches. A fraction of -1
// means no vertex of the filled logo was drawn.
struct LoadingFrame {
    std::string text;
    float fraction = -1.0f;
};

bool windowHidden()
{
    return SDL_GetWindowFlags(getAppState().window) & SDL_WINDOW_HIDDEN;
}

// The loading frame of the last frame drawn, if it was one.
std::optional<LoadingFrame> lastLoadingFrame(ImTextureID filledLogo)
{
    // Both the loading screen window and its logo child must have been drawn in the last frame, or
    // there is no loading frame to read.
    ImGuiWindow* screen = uitest::windowDrawnLastFrame("Loading screen");
    ImGuiWindow* logo = uitest::childWindowDrawnLastFrame("##child");
    if (!screen || !logo)
        return std::nullopt;
    LoadingFrame frame{uitest::drawnText(*screen->DrawList)};
    // The filled logo's progress is the largest horizontal texture coordinate among its vertices.
    // For example, a quad spanning u 0 to 0.35 reads as 0.35. Shapes with any other texture are
    // ignored.
    for (const uitest::DrawnShape& shape : uitest::drawnShapes(*logo->DrawList)) {
        for (const uitest::DrawnVertex& vertex : shape.vertices) {
            if (shape.texture == filledLogo)
                frame.fraction = std::max(frame.fraction, vertex.uv.x);
        }
    }
    return frame;
}

class SetupSequence : public uitest::InterfaceTest {};

TEST_F(SetupSequence, ClosedOnTheLicenceThenReadyThenSilent)
{
    AppState& app = getAppState();
    const fs::path root = apptest::makeTestRoot({.eulaAccepted = false});
    // Letters off, through the preferences the set-up reads.
    bringUpPaths(root);
    bringUpParameters(true);
    guiParameterManager->showLetters->value = false;
    savePreferences();

    // The licence screen is closed: set-up fails and comes back to it.
    ui.input().setScript([](int) {
        if (uitest::windowDrawnLastFrame("EULA-Accept"))
            apptest::pushQuitEvent();
    });
    size_t before = getMessages().size();
    EXPECT_FALSE(runSetup(root.string()));
    EXPECT_EQ(apptest::messagesSince(before).back(), (Sent{ErrorPopup, "Setup", "The EULA needs to be accepted!"}));
    EXPECT_FALSE(app.setupDone);
    EXPECT_TRUE(windowHidden());
    EXPECT_EQ(app.frameCallback, &eulaFrame);
    const std::string logName = app.logFileName;
    // Version 1.1.0, then the date and time, each field with a unit letter.
    EXPECT_TRUE(std::regex_match(logName, std::regex(R"(Glimmerdrome_log_1\.1\.0_\d{4}y-\d\dm-\d\dd_\d\dh-\d\dm-\d\ds\.txt)")))
        << logName;
    EXPECT_TRUE(fs::is_regular_file(root / "log" / logName));

    // Accepted this time; every loading frame is read back.
    const ImTextureID filledLogo = getMinimalResources().loadingLogoFilledImage->getImGuiTextureId();
    std::vector<LoadingFrame> loading;
    // stage counts frames in which the licence window was drawn. Each such frame moves the mouse
    // to the button, stage 1 presses and stage 2 releases, so the click spans separate frames.
    ui.input().setScript([&, stage = 0](int) mutable {
        if (auto frame = lastLoadingFrame(filledLogo))
            loading.push_back(*frame);
        ImGuiWindow* eula = uitest::windowDrawnLastFrame("EULA-Accept");
        if (!eula)
            return;
        // Horizontally centred, and half a frame height above the bottom padding, which is the
        // middle of the bottom row.
        ui.mouseMove(ImVec2(eula->Pos.x + 0.5f * eula->Size.x,
            eula->Pos.y + eula->Size.y - ImGui::GetStyle().WindowPadding.y - 0.5f * ImGui::GetFrameHeight()));
        if (stage == 1)
            ui.mouseDown();
        else if (stage == 2)
            ui.mouseUp();
        ++stage;
    });
    before = getMessages().size();
    EXPECT_TRUE(runSetup(root.string()));
    ui.input().setScript({});
    // The script only reads the previous frame, so the last frame drawn before runSetup returned
    // is read here.
    if (auto frame = lastLoadingFrame(filledLogo))
        loading.push_back(*frame);

    std::vector<Sent> sequence;
    for (const Sent& sent : apptest::messagesSince(before)) {
        // Only these titles are compared; messages from asset loading under other titles are left
        // out.
        if (sent.title == "Setup" || sent.title == "Letter" || sent.title == "Glimmerdrome")
            sequence.push_back(sent);
    }
    ASSERT_EQ(sequence.size(), 5u);
    EXPECT_EQ(sequence[0], (Sent{Success, "Setup", "EULA accepted!"}));
    EXPECT_EQ(sequence[1], (Sent{Info, "Letter", "Letters are disabled!"}));
    EXPECT_EQ(sequence[2], (Sent{Success, "Setup", "Letter read successfully!"}));
    EXPECT_EQ(sequence[3].level, Info);
    EXPECT_TRUE(std::regex_match(sequence[3].text, std::regex(R"(All assets loaded in \d+ms\.)"))) << sequence[3].text;
    EXPECT_EQ(sequence[4], (Sent{Success, "Glimmerdrome", "Setup successful!"}));

    // Each asset stage shows its name and the filled share reached while it is drawn, ending at
    // 1.0 for the templates.
    const std::vector<std::pair<std::string, float>> expected = {{"InterfaceBackgrounds", 0.25f},
        {"InterfaceElements", 0.3f}, {"LensTextures", 0.35f}, {"SmudgeTextures", 0.65f}, {"LoadingTemplates", 1.0f}};
    ASSERT_EQ(loading.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(loading[i].text, expected[i].first);
        EXPECT_NEAR(loading[i].fraction, expected[i].second, 1e-6f) << expected[i].first;
    }
    EXPECT_TRUE(app.setupDone);
    EXPECT_TRUE(windowHidden());
    EXPECT_TRUE(fs::exists(root / "config" / "EULA_accepted.txt"));
    EXPECT_EQ(app.logFileName, logName) << "one log file per process";
    std::ifstream log(root / "log" / logName);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("[Glimmerdrome] Setup successful!"), std::string::npos);

    // Ready: the next call returns at once, says nothing and shows nothing.
    before = getMessages().size();
    // The frame count is kept so the next call can be shown to draw no frame at all.
    const int frames = ui.input().frames();
    EXPECT_TRUE(runSetup(root.string()));
    EXPECT_TRUE(apptest::messagesSince(before).empty());
    EXPECT_EQ(ui.input().frames(), frames);
    EXPECT_TRUE(windowHidden());
}

} // namespace
