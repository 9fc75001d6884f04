// Set-up in a process whose window system can make no Vulkan window (SDL's
// dummy driver), with a log folder in which the log file cannot be made.
// Nothing here needs a display.

#include "app/Setup.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;

using apptest::messagesSince;
using apptest::Sent;

// Counts the messages carrying the given title.
size_t countTitled(const std::vector<Sent>& sent, const std::string& title)
{
    size_t n = 0;
    for (const Sent& s : sent)
        n += s.title == title ? 1 : 0;
    return n;
}

TEST(SetupWithoutWindow, FailsAtTheGraphicsOnEveryCallWithoutDrawingAScreen)
{
    // The dummy video driver offers no Vulkan window, so creating the window fails.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Message boxes are swallowed so popups cannot block the test.
    setMessageBoxSink([](const std::string&, const std::string&, int) {});
    const fs::path root = apptest::makeTestRoot({.eulaAccepted = false});

    // With the clock stopped the log file's name is known beforehand; a
    // folder of that name leaves no room for the file.
    setManualTime(currentTimeTicks());
    const std::string logName = makeLogFileName();
    // A directory with the log file's own name, so the file itself cannot be created.
    fs::create_directories(root / "log" / logName);

    AppState& app = getAppState();
    const size_t before = getMessages().size();
    EXPECT_FALSE(runSetup(root.string()));
    const std::vector<Sent> first = messagesSince(before);

    EXPECT_EQ(app.logFileName, logName);
    ASSERT_EQ(countTitled(first, "Log File"), 1u);
    for (const Sent& s : first) {
        if (s.title == "Log File") {
            EXPECT_EQ(s.level, WarningPopup);
            EXPECT_EQ(s.text, "It appears that Glimmerdrome does not have file writing permissions. The software needs "
                              "permissions to read and write files from its own directory: "
                                  + rootPath.string()
                                  + ",  please make sure that the user running Glimmerdrome can read and write in "
                                    "this folder!");
        }
    }
    EXPECT_GE(countTitled(first, "SDL"), 1u) << "the window failure is reported";
    EXPECT_EQ(countTitled(first, "EULA") + countTitled(first, "Setup"), 0u) << "no screen step ran";
    EXPECT_FALSE(app.setupDone);
    EXPECT_EQ(app.window, nullptr);
    EXPECT_EQ(app.frameCallback, nullptr);
    // No Dear ImGui context remains after the failure.
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);

    const size_t between = getMessages().size();
    // Five seconds later a freshly made name would differ, so the unchanged logFileName below
    // shows the name was not made again.
    advanceManualTime(5 * ticksPerSecond);
    EXPECT_FALSE(runSetup(root.string())) << "the graphics are tried again and fail again";
    const std::vector<Sent> second = messagesSince(between);
    EXPECT_EQ(countTitled(second, "Log File"), 0u) << "the log file is made once per process";
    EXPECT_EQ(app.logFileName, logName);
    EXPECT_GE(countTitled(second, "SDL"), 1u);
    EXPECT_EQ(app.frameCallback, nullptr);
    useSystemTime();
}

TEST(LogFileName, NamesVersionAndLocalStartTime)
{
    // With the zone set to UTC, local start time equals UTC, which makes the expected name fixed.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-05-17 09:03:41 UTC.
    setManualTime(1715936621LL * ticksPerSecond + 1234567);
    // Each field is padded to two digits with its unit letter, for example 05m, 09h and 03m.
    EXPECT_EQ(makeLogFileName(), "Glimmerdrome_log_1.1.0_2024y-05m-17d_09h-03m-41s.txt");
    useSystemTime();
}

} // namespace
