// The letter window with the test clock and scripted input, the letter step
// with its read markers, and the response sent to a loopback server.

#include "AppTestSupport.h"

#include "app/Feedback.h"
#include "app/Letters.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"
#include "support/LoopbackHttpsServer.h"

#include <SDL.h>
#include <curl/curl.h>
#include <imgui_internal.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using apptest::Sent;

// Each test starts from its own root and a fresh letter window state, with no letter text, letters
// switched on and a 120-second countdown. TearDown clears the input script, the frame callback and
// the same state.
class Letters : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        letterWindowState() = LetterWindowState{};
        AppState& app = getAppState();
        app.letterText.clear();
        app.letterDone = false;
        guiParameterManager->showLetters->value = true;
        // With 120 seconds, waiting 30 leaves the 90 that the stop test expects.
        guiParameterManager->letterCountdownDuration->value = 120;
    }

    void TearDown() override
    {
        // Cleared first, because a script may capture this fixture and must not run after the test
        // ends.
        ui.input().setScript({});
        AppState& app = getAppState();
        app.letterText.clear();
        app.letterDone = false;
        // runLetterStep sets letterFrame here, as the step test checks, so it is reset before the
        // next test.
        app.frameCallback = nullptr;
        letterWindowState() = LetterWindowState{};
        InterfaceTest::TearDown();
    }

    // One letter frame at the test's clock, which then moves on.
    void letterFrameAfter(double seconds)
    {
        ui.advance(seconds);
        letterFrame();
    }

    std::string shownLetter() const
    {
        ImGuiWindow* content = uitest::childWindowDrawnLastFrame("##ContentChild");
        return content ? uitest::drawnText(*content->DrawList) : "<no letter shown>";
    }

    std::string countdownLabel() const
    {
        ImGuiWindow* box = uitest::childWindowDrawnLastFrame("##LetterCountdown");
        const std::string text = box ? uitest::drawnText(*box->DrawList) : "";
        const std::string hint = "PressCTRL+Ptopause";
        // The drawn text comes without spaces, so the hint is matched packed. What follows the
        // hint is the label, such as 5s, and any other text is returned wrapped in a marker.
        return text.rfind(hint, 0) == 0 ? text.substr(hint.size()) : "<no countdown: " + text + ">";
    }

    // Centre of the continue button: R = 0.12 of the sheet's height, R / 2
    // from its right and bottom edges.
    ImVec2 continueButton() const
    {
        ImGuiWindow* sheet = uitest::childWindowDrawnLastFrame("##LetterChild");
        // For a sheet at (100, 50) sized 800 by 500, r is 60 and the point is (840, 490).
        const float r = 0.12f * sheet->Size.y;
        return ImVec2(sheet->Pos.x + sheet->Size.x - r, sheet->Pos.y + sheet->Size.y - r);
    }

    fs::path root;
};

TEST_F(Letters, TheLetterIsTypedAtTwoHundredCharactersASecondAndAClickSkipsAHundred)
{
    getAppState().letterText = std::string(1000, 'w');
    letterFrameAfter(0.0);
    EXPECT_EQ(shownLetter(), "");
    // At 200 characters a second, one second shows 200 of the 1000.
    letterFrameAfter(1.0);
    EXPECT_EQ(shownLetter(), std::string(200, 'w'));

    // The click is seen by the frame after the one it happened in.
    ui.mouseMove(ImVec2(5, 5));
    // Down in one frame, up in the next, then one frame more, since the click is seen a frame
    // later. It adds 100 to the 200 shown.
    ui.mouseDown();
    letterFrameAfter(0.0);
    ui.mouseUp();
    letterFrameAfter(0.0);
    letterFrameAfter(0.0);
    EXPECT_EQ(shownLetter(), std::string(300, 'w'));

    // The 300 already shown plus 3.5 seconds at 200 a second gives 1000, the whole letter, which
    // still leaves letterDone false.
    letterFrameAfter(3.5);
    EXPECT_EQ(shownLetter(), std::string(1000, 'w')) << "a thousand characters take five seconds";
    EXPECT_FALSE(getAppState().letterDone);
}

TEST_F(Letters, TheCountdownRunsDownAndEndsTheLetter)
{
    getAppState().letterText = "Short.";
    guiParameterManager->letterCountdownDuration->value = 5;
    letterFrameAfter(0.0);
    EXPECT_EQ(countdownLabel(), "5s");
    letterFrameAfter(2.5);
    // With 2.5 of 5 seconds left the label is 3s, so a part second counts as a whole one.
    EXPECT_EQ(countdownLabel(), "3s");
    EXPECT_FALSE(getAppState().letterDone);
    letterFrameAfter(2.5);
    EXPECT_EQ(letterWindowState().remainingSeconds, 0);
    EXPECT_TRUE(getAppState().letterDone) << "the window closes in the frame in which nothing remains";
}

TEST_F(Letters, TheCountdownStopsAtASixthResponseCharacterOrCtrlP)
{
    // In each case stop alone leaves the countdown running and undo then stops it. On Dvorak the
    // printed letter decides: the P scancode printing l does nothing, and the R scancode printing
    // p stops it.
    const struct {
        const char* name;
        std::function<void(uitest::InterfaceHarness&)> stop;
        std::function<void(uitest::InterfaceHarness&)> undo;
    } cases[] = {
        {"five characters typed do not stop it, the sixth does",
         [](uitest::InterfaceHarness& ui) { ui.typeText("12345"); },
         [](uitest::InterfaceHarness& ui) { ui.typeText("6"); }},
        {"Ctrl+P", [](uitest::InterfaceHarness& ui) { ui.setModifiers(ImGuiKeyModFlags_Ctrl); },
         [](uitest::InterfaceHarness& ui) { ui.keyDown(SDL_SCANCODE_P); }},
        // The Dvorak layout prints L where a US keyboard has P, and P where it has R.
        {"Ctrl+P on a Dvorak keyboard",
         [](uitest::InterfaceHarness& ui) {
             ui.setModifiers(ImGuiKeyModFlags_Ctrl);
             ui.keyDown(SDL_SCANCODE_P, SDLK_l);
         },
         [](uitest::InterfaceHarness& ui) { ui.keyDown(SDL_SCANCODE_R, SDLK_p); }},
    };
    for (const auto& c : cases) {
        // Fresh window state and no active widget, so nothing from the previous case carries over.
        letterWindowState() = LetterWindowState{};
        ImGui::ClearActiveID();
        getAppState().letterText = "A letter.";
        letterFrameAfter(0.0);
        // The first frame starts the 120-second countdown, and 30 seconds later 90 remain.
        letterFrameAfter(30.0);
        c.stop(ui);
        // Two frames, as input reaches the letter a frame after it is given.
        letterFrameAfter(0.0);
        letterFrameAfter(0.0);
        EXPECT_TRUE(letterWindowState().countdownRunning) << c.name;
        c.undo(ui);
        letterFrameAfter(0.0);
        letterFrameAfter(0.0);
        EXPECT_FALSE(letterWindowState().countdownRunning) << c.name;
        const std::string stoppedAt = countdownLabel();
        EXPECT_EQ(stoppedAt, "90s") << c.name;
        // A minute later the label is unchanged, so the countdown stays stopped.
        letterFrameAfter(60.0);
        EXPECT_EQ(countdownLabel(), stoppedAt) << c.name << ": the label keeps its second";
        // Held keys and Ctrl are released so they do not reach the next case.
        ui.input().releaseAll();
    }
}

TEST_F(Letters, TheStepShowsALetterOnceAndKnowsItsMarker)
{
    const std::string letter = "Dear user, a new version is out.";
    std::ofstream(root / "letters" / "letter.txt", std::ios::binary) << letter;
    const fs::path marker = root / "letters" / letterMarkerName(letter);
    // A marker of that name in a sub-folder does not count.
    fs::create_directories(root / "letters" / "old");
    // This copy of the marker one level down must not count as read, so only the letters folder
    // itself is searched.
    std::ofstream(root / "letters" / "old" / letterMarkerName(letter)) << letter;

    ui.input().setScript([](int) {
        if (uitest::windowDrawnLastFrame("Letter"))
            apptest::pushQuitEvent();
    });
    // Quitting while the window is shown makes the step return false. It writes no marker and
    // leaves letterFrame as the frame callback.
    EXPECT_FALSE(runLetterStep()) << "closing the window fails the step";
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(getAppState().frameCallback, &letterFrame);
    SDL_ShowWindow(getAppState().window);

    // The continue button finishes the letter and writes the marker.
    ui.input().setScript([this, stage = 0](int) mutable {
        if (!uitest::windowDrawnLastFrame("Letter"))
            return;
        ui.mouseMove(continueButton());
        if (stage == 1)
            ui.mouseDown();
        else if (stage == 2)
            ui.mouseUp();
        ++stage;
    });
    EXPECT_TRUE(runLetterStep());
    std::ifstream file(marker, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), letter);

    ui.input().setScript({});
    const int frames = ui.input().frames();
    const size_t before = getMessages().size();
    // With its marker present, the letter is reported as read and the step returns without running
    // a frame.
    EXPECT_TRUE(runLetterStep());
    EXPECT_EQ(apptest::messagesSince(before), (std::vector<Sent>{{Info, "Letter", "Letter already read!"}}));
    EXPECT_EQ(ui.input().frames(), frames);
}

TEST_F(Letters, ALettersFolderThatCannotBeListedIsReportedAndTheLetterStillShown)
{
    // The letter was read before the folder went away; a plain file stands
    // where the folder was looked for.
    getAppState().letterText = "Dear user, this letter cannot be marked.";
    // A plain file where the letters folder is expected makes the search for markers fail.
    lettersDirectory = root / "letters-file";
    std::ofstream(lettersDirectory) << "not a folder";
    ui.input().setScript([](int) {
        if (uitest::windowDrawnLastFrame("Letter"))
            apptest::pushQuitEvent();
    });
    const size_t before = getMessages().size();
    EXPECT_FALSE(runLetterStep()) << "the letter is shown, and closing the window fails the step";
    const std::vector<Sent> sent = apptest::messagesSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].level, Warning);
    EXPECT_EQ(sent[0].title, "Letter");
    // Only the start of the text is pinned, because the reason after the colon comes from the
    // system.
    EXPECT_EQ(sent[0].text.rfind("Could not look for read letters in " + lettersDirectory.string() + ": ", 0), 0u)
        << sent[0].text;
    // Sets the paths from the root again, undoing the changed lettersDirectory for later tests.
    setupPaths(root);
}

TEST_F(Letters, WithoutALetterOrWithLettersOffNothingIsShown)
{
    const struct {
        const char* name;
        bool showLetters;
        const char* letter;
        const char* message;
    } cases[] = {
        {"letters off", false, "A letter.", "Letters are disabled!"},
        {"no letter", true, nullptr, "No letter today!"},
    };
    // Letters off wins even with a letter on disk. Both cases return true, report one Info message
    // and run no frame.
    for (const auto& c : cases) {
        guiParameterManager->showLetters->value = c.showLetters;
        fs::remove(root / "letters" / "letter.txt");
        if (c.letter)
            std::ofstream(root / "letters" / "letter.txt") << c.letter;
        // Emptied so the step takes the letter from the file, not from the previous case.
        getAppState().letterText.clear();
        const int frames = ui.input().frames();
        const size_t before = getMessages().size();
        EXPECT_TRUE(runLetterStep()) << c.name;
        EXPECT_EQ(apptest::messagesSince(before), (std::vector<Sent>{{Info, "Letter", c.message}})) << c.name;
        EXPECT_EQ(ui.input().frames(), frames) << c.name;
    }
}

TEST_F(Letters, AResponseIsSentOnceWithTheLetter)
{
    // A local HTTPS server with its own CA file serves as the feedback endpoint.
    nettest::LoopbackHttpsServer server(root / "server");
    server.setReply({.body = "Thanks for writing back"});
    FeedbackConnection connection;
    connection.endpoint = server.endpoint();
    connection.caFile = server.caFile().string();
    setFeedbackConnection(connection);

    const std::string letter = "How do you like it?";
    getAppState().letterText = letter;
    letterFrameAfter(0.0);
    letterFrameAfter(0.0);
    ui.typeText("Very much");
    letterFrameAfter(0.0);
    ui.click(continueButton(), [this] { letterFrameAfter(0.0); });
    EXPECT_TRUE(getAppState().letterDone);
    letterFrameAfter(0.0);

    ASSERT_TRUE(server.waitForRequests(1));
    CURL* curl = curl_easy_init();
    // The expected target is the response text plus the feedback suffix, URL-escaped by curl.
    // curl_easy_escape needs an easy handle, and its result is freed with curl_free.
    const std::string text = letterResponseText(letter, "Very much") + feedbackSuffix();
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(server.requestTargets(), std::vector<std::string>{"/feedback?" + std::string(escaped)});
    curl_free(escaped);
    curl_easy_cleanup(curl);

    // The thread reports when it is done.
    for (int i = 0; i < 3000 && !gputest::hasMessage(Info, "Letter Response", "Your letter response has been sent successfully!"); ++i)
        SDL_Delay(10);
    EXPECT_TRUE(gputest::hasMessage(Info, "Letter Response", "Your letter response has been sent successfully!"));
    // Still a single request, so the response is sent once.
    EXPECT_EQ(server.requestTargets().size(), 1u);
    setFeedbackConnection({});
}

} // namespace
