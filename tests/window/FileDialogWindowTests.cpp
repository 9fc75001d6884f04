/*
 * Runs openFileDialog for real from inside an interface frame on the GPU test window while an
 * XdotoolDriver script moves the pointer, types, takes screenshots and waits on DialogSnapshots of
 * the dialog's state. frameWithDialog opens an ImGui frame, calls the dialog in its middle when
 * pendingDialog is set, and then records whether the interface's ImGui context is current again.
 * openWhileDriving points pendingDialog at a request, runs one such frame and turns the driver's
 * failures into test failures. moveAfterDialog, nestedFrames and AppState's frameCallback let a
 * test check that events pumped after the dialog do not start a frame inside the host frame, and
 * TearDown clears pendingDialog, moveAfterDialog and frameCallback between tests.
 */
#include "TestEnvironment.h"
#include "XdotoolDriver.h"

#include "core/AppState.h"
#include "interface/FileDialog.h"
#include "interface/FileDialogWindow.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceWindow.h"
#include "support/GpuTestEnvironment.h"

#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <functional>

namespace fs = std::filesystem;

namespace {

using windowtest::DialogSnapshot;
using windowtest::XdotoolDriver;

// The request a frame of the interface makes when a button in it is pressed.
struct PendingDialog {
    FileDialogMode mode = FileDialogMode::Open;
    fs::path directory;
    std::string fileName;
    std::vector<FileFilter> filters;
    std::string defaultExtension;
    // answered holds what openFileDialog returned and result the path it chose.
    bool answered = false;
    fs::path result;
    // Set after the call: whether the ImGui context that was current before the dialog is current
    // again.
    bool contextKept = false;
};

// Points at the request of the running openWhileDriving call for one frame and is null otherwise,
// so SetUp's warm-up frames open no dialog.
PendingDialog* pendingDialog = nullptr;
bool moveAfterDialog = false;
// Counted by countNestedFrame; FrameGoesOnUnnestedAfterTheDialog zeroes it itself, since TearDown
// does not.
int nestedFrames = 0;

void countNestedFrame()
{
    ++nestedFrames;
}

// A frame function of the interface that opens the dialog in the middle of its frame.
void frameWithDialog()
{
    beginUiFrame();
    // Remembered before the dialog so contextKept can tell whether the host's context was
    // restored.
    ImGuiContext* context = ImGui::GetCurrentContext();
    ImGui::Begin("Host panel");
    ImGui::TextUnformatted("The dialog opens from inside this frame.");
    if (pendingDialog) {
        // The call returns only once the dialog has an answer, a cancel or its timeout, all while
        // the host panel's Begin is still open around it.
        pendingDialog->answered = openFileDialog(pendingDialog->mode, pendingDialog->result, pendingDialog->directory,
                                                 pendingDialog->fileName, pendingDialog->filters,
                                                 pendingDialog->defaultExtension);
        pendingDialog->contextKept = ImGui::GetCurrentContext() == context;
        if (moveAfterDialog) {
            // As a message box would: events pumped later in the same frame.
            SDL_Event move{};
            move.type = SDL_WINDOWEVENT;
            move.window.event = SDL_WINDOWEVENT_MOVED;
            move.window.windowID = SDL_GetWindowID(getAppState().window);
            SDL_PushEvent(&move);
        }
    }
    // Drawing after the dialog checks that the host frame can still add widgets once the dialog
    // returns.
    ImGui::TextUnformatted("The frame goes on after it.");
    ImGui::End();
    endUiFrame();
}

class FileDialogWindowTest : public gputest::GpuTest {
protected:
    void SetUp() override
    {
        // Places the window at the screen origin, then shows, raises and focuses it so xdotool's
        // pointer and key events land on it. The 60 s timeout ends a dialog whose script failed
        // instead of leaving the test hanging. The scratch tree mixes a nested folder, an empty
        // folder, a png, a txt and a hidden json, so the listing and the two filters have
        // differing files to deal with.
        gputest::GpuTest::SetUp();
        clearMessages();
        SDL_Window* window = getAppState().window;
        SDL_SetWindowPosition(window, 0, 0);
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        setFileDialogTimeout(60.0);
        fs::create_directories(shots);
        project = scratch.file("flare.json", "{}");
        nested = scratch.file("looks/glow.json", "{}");
        scratch.file("looks/other.json", "{}");
        scratch.file("renders/shot.png");
        scratch.folder("presets");
        scratch.file("notes.txt");
        scratch.file(".hidden.json");
        // A few frames with the window shown, so that X has mapped it.
        for (int i = 0; i < 5; ++i) {
            SDL_Event event;
            // Drains the event queue before each frame; the loop ends when pollEvent reports type
            // 0.
            while (pollEvent(event).type != 0) {
            }
            frameWithDialog();
        }
    }

    void TearDown() override
    {
        // The timeout goes back to 0.0 and the window is hidden before the GPU fixture tears down.
        pendingDialog = nullptr;
        moveAfterDialog = false;
        getAppState().frameCallback = nullptr;
        setFileDialogTimeout(0.0);
        SDL_HideWindow(getAppState().window);
        gputest::GpuTest::TearDown();
    }

    // Opens the dialog from inside an interface frame while the script plays.
    PendingDialog openWhileDriving(PendingDialog request, std::function<void(XdotoolDriver&)> script)
    {
        // request is a by-value copy and pendingDialog points at it only during the one frame, so
        // the returned copy carries answered, result and contextKept. The driver is started before
        // the frame because the frame does not return until the dialog ends; finish comes after
        // it, and each failure the script recorded becomes a test failure here.
        XdotoolDriver driver(shots);
        driver.start(std::move(script));
        pendingDialog = &request;
        frameWithDialog();
        pendingDialog = nullptr;
        driver.finish();
        for (const std::string& failure : driver.failures)
            ADD_FAILURE() << failure;
        EXPECT_TRUE(request.contextKept) << "the interface's context must be current again after the dialog";
        frameWithDialog(); // the interface carries on normally
        return request;
    }

    ScratchFolder scratch;
    // Screenshots named in the scripts are written under the window folder of the test output
    // directory.
    fs::path shots = fs::path(GLIMMERDROME_TEST_OUTPUT) / "window";
    fs::path project;
    fs::path nested;
    // Two filters, so the dialog has a choice of filters to show; flare.json matches the first and
    // shot.png the second.
    const std::vector<FileFilter> projectFilter = {{"Glimmerdrome Project", {"json"}}, {"All Images", {"png"}}};
};

// Builds a request with an empty defaultExtension; tests that need one set it afterwards.
PendingDialog dialog(FileDialogMode mode, fs::path directory, std::string fileName, std::vector<FileFilter> filters)
{
    PendingDialog request;
    request.mode = mode;
    request.directory = std::move(directory);
    request.fileName = std::move(fileName);
    request.filters = std::move(filters);
    return request;
}

bool inFolder(const DialogSnapshot& s, const fs::path& folder)
{
    return s.directory == folder;
}

// The virtual display's layout set back to US, as SDL sees it, when it ends.
struct UsLayoutAtTheEnd {
    ~UsLayoutAtTheEnd()
    {
        // timeout gives up on setxkbmap after 20 s, and its exit code must be 0.
        EXPECT_EQ(std::system("timeout 20 setxkbmap us"), 0);
        // Pumps SDL events for at most 100 × 50 ms = 5 s until SDL maps the S place to s again, so
        // later tests start with a US keymap.
        for (int wait = 0; wait < 100 && SDL_GetKeyFromScancode(SDL_SCANCODE_S) != SDLK_s; ++wait) {
            SDL_PumpEvents();
            SDL_Delay(50);
        }
    }
};

} // namespace

TEST_F(FileDialogWindowTest, OpenByClicks)
{
    fs::path looks = scratch.path() / "looks";
    PendingDialog request = dialog(FileDialogMode::Open, scratch.path(), "", projectFilter);
    // The steps are joined by &&, so the first step that fails or times out skips the rest and
    // leaves the dialog to its timeout.
    PendingDialog answer = openWhileDriving(request, [&](XdotoolDriver& d) {
        d.waitFor("the listing", [](const DialogSnapshot& s) { return s.items.count("entry:looks"); }) &&
            d.screenshot("dialog-open-listing") && d.click("entry:looks", 2) &&
            d.waitFor("the looks folder", [&](const DialogSnapshot& s) { return inFolder(s, looks); }) &&
            d.pause() && d.click("entry:glow.json") &&
            d.waitFor("the clicked name, dialog still open", [](const DialogSnapshot& s) {
                return s.fileName == "glow.json" && s.state == FileDialogView::State::Open;
            }) &&
            d.screenshot("dialog-open-file-clicked") && d.click("button:Open");
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, nested);
}

TEST_F(FileDialogWindowTest, OpenByTypingTheName)
{
    PendingDialog request = dialog(FileDialogMode::Open, scratch.path(), "", projectFilter);
    PendingDialog answer = openWhileDriving(request, [&](XdotoolDriver& d) {
        d.waitFor("the dialog", [](const DialogSnapshot& s) { return s.items.count("field:fileName"); }) &&
            d.type("flair.json") && d.key("Return") &&
            d.screenshot("dialog-open-typo-refused") && d.key("ctrl+a") && d.type("flare.json") &&
            d.waitFor("the typed name", [](const DialogSnapshot& s) { return s.fileName == "flare.json"; }) &&
            d.key("Return");
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, project);
}

TEST_F(FileDialogWindowTest, SaveUnderANewName)
{
    PendingDialog request = dialog(FileDialogMode::Save, scratch.path(), "Untitled.json", projectFilter);
    PendingDialog answer = openWhileDriving(request, [&](XdotoolDriver& d) {
        d.waitFor("the dialog", [](const DialogSnapshot& s) { return s.items.count("button:Save"); }) &&
            d.screenshot("dialog-save-suggested") && d.key("ctrl+a") && d.type("brand new flare.json") &&
            d.waitFor("the new name", [](const DialogSnapshot& s) { return s.fileName == "brand new flare.json"; }) &&
            d.screenshot("dialog-save-new-name") && d.click("button:Save");
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, scratch.path() / "brand new flare.json");
    EXPECT_FALSE(fs::exists(answer.result)); // the dialog only names the file
}

TEST_F(FileDialogWindowTest, SaveOverAnExistingFileAsksFirst)
{
    PendingDialog request = dialog(FileDialogMode::Save, scratch.path(), "Untitled.json", projectFilter);
    PendingDialog answer = openWhileDriving(request, [&](XdotoolDriver& d) {
        // Clicking the existing entry puts flare.json in the field in place of the suggested
        // Untitled.json, so Save asks.
        d.waitFor("the dialog", [](const DialogSnapshot& s) { return s.items.count("entry:flare.json"); }) &&
            d.click("entry:flare.json") && d.pause() && d.click("button:Save") &&
            d.waitFor("the question", [](const DialogSnapshot& s) { return s.askingOverwrite; }) &&
            d.screenshot("dialog-save-overwrite-question") && d.click("button:No") &&
            d.waitFor("the question to close", [](const DialogSnapshot& s) { return !s.askingOverwrite; }) &&
            d.key("Return") &&
            d.waitFor("the question again", [](const DialogSnapshot& s) { return s.askingOverwrite; }) &&
            d.click("button:Yes");
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, project);
}

// A name typed without the extension the file will get: the question names
// the file that would be replaced, not the name as typed.
TEST_F(FileDialogWindowTest, SaveAsksAboutTheFileWithItsExtension)
{
    const fs::path sunset = scratch.file("Sunset.json", "{}");
    PendingDialog request = dialog(FileDialogMode::Save, scratch.path(), "Untitled.json", projectFilter);
    // With a default extension set, the typed Sunset is expected to resolve to Sunset.json, and
    // the snapshot's chosen shows the path the question is about.
    request.defaultExtension = "json";
    PendingDialog answer = openWhileDriving(request, [&](XdotoolDriver& d) {
        d.waitFor("the dialog", [](const DialogSnapshot& s) { return s.items.count("button:Save"); }) &&
            d.key("ctrl+a") && d.type("Sunset") &&
            d.waitFor("the typed name", [](const DialogSnapshot& s) { return s.fileName == "Sunset"; }) &&
            d.key("Return") &&
            d.waitFor("the question about Sunset.json",
                      [&](const DialogSnapshot& s) { return s.askingOverwrite && s.chosen == sunset; }) &&
            d.pause() && d.screenshot("dialog-save-as-replaces-sunset") && d.click("button:Yes");
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, sunset);
}

TEST_F(FileDialogWindowTest, UnansweredDialogEndsAtTheTimeout)
{
    // One second keeps the test short; the script does nothing, so only the timeout ends the
    // dialog, and the message states the seconds.
    setFileDialogTimeout(1.0);
    PendingDialog request = dialog(FileDialogMode::Open, scratch.path(), "", projectFilter);
    PendingDialog answer = openWhileDriving(request, [](XdotoolDriver&) {});
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(messageTexts("File Dialog"),
              std::vector<std::string>{"The file dialog was closed after 1 seconds without an answer."});
}

TEST_F(FileDialogWindowTest, ClosingTheWindowCancelsAndReachesTheInterface)
{
    // The frame is driven by hand instead of through openWhileDriving, because the script answers
    // nothing and the quit event must be read from the queue afterwards.
    PendingDialog request = dialog(FileDialogMode::Open, scratch.path(), "", projectFilter);
    XdotoolDriver driver(shots);
    driver.start([](XdotoolDriver& d) {
        // Once the dialog has had a few frames, the script pushes SDL_QUIT; the dialog must end
        // unanswered and still leave the event for the interface.
        if (d.settle(3)) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    });
    pendingDialog = &request;
    frameWithDialog();
    pendingDialog = nullptr;
    driver.finish();
    EXPECT_FALSE(request.answered);
    SDL_Event event;
    bool quitSeen = false;
    // Drains the whole queue, so other events queued around the quit cannot hide it.
    while (pollEvent(event).type != 0)
        quitSeen = quitSeen || event.type == SDL_QUIT;
    EXPECT_TRUE(quitSeen) << "the interface loop must still learn that the window was closed";
}

TEST_F(FileDialogWindowTest, FrameGoesOnUnnestedAfterTheDialog)
{
    // Set so that a frame started by the move event the host pushes after the dialog would be
    // counted.
    getAppState().frameCallback = countNestedFrame;
    moveAfterDialog = true;
    nestedFrames = 0;
    PendingDialog request = dialog(FileDialogMode::Open, scratch.path(), "", projectFilter);
    PendingDialog answer = openWhileDriving(request, [](XdotoolDriver& d) {
        d.waitFor("the dialog", [](const DialogSnapshot& s) { return s.items.count("button:Cancel"); }) &&
            d.key("Escape");
    });
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(nestedFrames, 0) << "a window event during the rest of the frame must not start a frame inside it";
    EXPECT_EQ(getAppState().frameCallback, countNestedFrame) << "the dialog gives the frame function back";
}

// A Russian layout set on the display has no key that prints Y: the key where
// a US keyboard has it answers the question.
TEST_F(FileDialogWindowTest, OnARussianLayoutTheKeyAtTheUsPlaceOfYReplaces)
{
    // Declared first, so its destructor runs last, after openWhileDriving, and restores the
    // display layout even when an ASSERT ends the test early.
    UsLayoutAtTheEnd usLayoutAtTheEnd;
    PendingDialog request = dialog(FileDialogMode::Save, scratch.path(), "flare.json", projectFilter);
    PendingDialog answer = openWhileDriving(request, [&](XdotoolDriver& d) {
        d.waitFor("the dialog", [](const DialogSnapshot& s) { return s.items.count("button:Save"); }) &&
            d.key("Return") && d.waitFor("the question", [](const DialogSnapshot& s) { return s.askingOverwrite; }) &&
            d.run({"setxkbmap", "ru"}) && d.settle() && d.screenshot("dialog-russian-layout-question") &&
            d.key("Cyrillic_en");
    });
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(answer.result, project);
    // What SDL made of the layout: no key prints s, the one at S's place prints ы.
    EXPECT_EQ(SDL_GetScancodeFromKey(SDLK_s), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(SDL_GetKeyFromScancode(SDL_SCANCODE_S), 0x44b);
    // ImGui::GetScancodeFromKeycode is expected to find the S place for SDLK_s where SDL finds
    // none.
    EXPECT_EQ(ImGui::GetScancodeFromKeycode(SDLK_s), SDL_SCANCODE_S);
}
