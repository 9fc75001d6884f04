/*
 * Tests sendMessage by its visible effects: the coloured, timestamped line on standard output, the
 * stored message, log-file lines, boxes reaching the recording sink or a popup route, the
 * 200-message cap with its closing warning, and the highest-level tracker. Most tests use
 * MessageTest, which empties the list and the recorded boxes first. LogFileTest also points the
 * paths at a scratch root and names a log file there, which is only written once createLogFile has
 * made it. Standard output is captured through gtest's internal capture so whole printed lines can
 * be matched.
 */
#include "CoreTestSupport.h"

#include "core/NativeWindow.h"
#include "core/Time.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// This warning takes the 201st place in a full list.
const std::string tooMany = "Too Many Messages, the program will no longer send messages";
// A day, a month, a space-padded day of the month, a time, a four-digit year, then a
// one-to-three-digit number without leading zeros, all in brackets and followed by one space.
const std::string timestampPattern =
    R"(\[(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123]\d )"
    R"(\d\d:\d\d:\d\d \d{4} (0|[1-9]\d{0,2})\] )";

std::string regexEscape(const std::string& text)
{
    // Puts a backslash before each regex metacharacter ($& is the match), so titles with
    // parentheses and the brackets of escape sequences match literally.
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counts newline characters, so a last line without a newline is not counted.
size_t countLines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// The C library's own ctime text, to hold our formatting against.
std::string libraryCtime(int64_t ticks)
{
    // Ticks are truncated to whole seconds. The ctime text ends in a newline, which callers either
    // strip or keep.
    time_t seconds = static_cast<time_t>(ticks / ticksPerSecond);
    return std::ctime(&seconds);
}

// A log file in a scratch root, named as the start-up sequence would.
class LogFileTest : public MessageTest {
protected:
    // The base SetUp runs first, so the AppState fields and paths it saves are the ones from
    // before this fixture changes them.
    void SetUp() override
    {
        MessageTest::SetUp();
        std::filesystem::create_directories(root.path() / "log");
        setupPaths(root.path());
        getAppState().logFileName = "Glimmerdrome_log_test.txt";
        logFile = logDirectory / getAppState().logFileName;
    }
    void createLogFile() { std::ofstream(logFile).close(); }

    ScratchFolder root;
    std::filesystem::path logFile;
};

} // namespace

TEST_F(MessageTest, EachLevelPrintsOneColouredLineAndIsStored)
{
    struct Case {
        int level;
        std::string color;
    };
    // Each level's colour sequence. The unknown levels 9 and -2 fall back to the plain reset
    // sequence.
    const Case cases[] = {{Info, "\x1b[36m"},    {Success, "\x1b[32m"}, {Warning, "\x1b[33m"},
                          {WarningPopup, "\x1b[33m"}, {Error, "\x1b[31m"},   {ErrorPopup, "\x1b[1;31m"},
                          {9, "\x1b[0m"},          {-2, "\x1b[0m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::string title = "Console " + std::to_string(c.level);
        std::string text = "line of level " + std::to_string(c.level);
        // before and after bracket the stored time of the message.
        int64_t before = currentTimeTicks();
        testing::internal::CaptureStdout();
        sendMessage(c.level, title, text);
        std::string out = testing::internal::GetCapturedStdout();
        int64_t after = currentTimeTicks();

        // The whole output must be one line: timestamp, colour, "(title) text", reset, newline,
        // and nothing else.
        std::regex line("^" + timestampPattern + regexEscape(c.color) + regexEscape("(" + title + ") " + text) +
                        regexEscape("\x1b[0m") + "\n$");
        EXPECT_TRUE(std::regex_match(out, line)) << out;

        auto messages = getMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back()->getLevel(), c.level);
        EXPECT_EQ(messages.back()->getTitle(), title);
        EXPECT_EQ(messages.back()->getText(), text);
        EXPECT_GE(messages.back()->getTime(), before);
        EXPECT_LE(messages.back()->getTime(), after);
    }
    EXPECT_EQ(messageCount(), std::size(cases));
    // Only the two popup levels reach a box, each once.
    auto boxes = recordedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Kind 2 comes from ErrorPopup and kind 1 from WarningPopup, in the order they were sent.
    EXPECT_EQ(boxes[0].kind, 1);
    EXPECT_EQ(boxes[1].kind, 2);
}

TEST_F(MessageTest, ControlCharactersNeverReachTheConsole)
{
    testing::internal::CaptureStdout();
    sendMessage(Warning, "evil\x1b]0;owned\x07title", "clear\x1b[2J\r\x7f\x01 keeps\nnew lines\tand tabs");
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_NE(out.find("(evil?]0;owned?title) clear?[2J??? keeps\nnew lines\tand tabs\x1b[0m\n"), std::string::npos)
        << out;
    // The only escapes left are our own colour and reset.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x1b'), 2);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    // The stored message keeps the text as it was given.
    EXPECT_EQ(getMessages().back()->getTitle(), "evil\x1b]0;owned\x07title");
}

TEST_F(MessageTest, DebugIsPrintedOnlyWithTheConsoleFlagAndNeverStored)
{
    // Debug prints with the reset sequence only while debugConsole is set. It is never stored and
    // never raises the highest level.
    getAppState().debugConsole = false;
    testing::internal::CaptureStdout();
    sendMessage(Debug, "Quiet", "not shown");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    getAppState().debugConsole = true;
    testing::internal::CaptureStdout();
    sendMessage(Debug, "Loud", "shown");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex("^" + timestampPattern + regexEscape("\x1b[0m(Loud) shown\x1b[0m") +
                                                 "\n$")))
        << out;

    EXPECT_EQ(messageCount(), 0u);
    EXPECT_EQ(getHighestMessageLevel(), 1);
}

TEST_F(LogFileTest, EntriesAreAppendedOnlyWhenTheFileExists)
{
    // Sending does not create a missing log file.
    sendMessage(Info, "Before", "no file yet");
    EXPECT_FALSE(std::filesystem::exists(logFile));

    createLogFile();
    getAppState().debugConsole = true;
    const int levels[] = {Info, Success, Warning, WarningPopup, Error, ErrorPopup};
    for (int level : levels) {
        sendMessage(level, "Log " + std::to_string(level), "entry of level " + std::to_string(level));
        sendMessage(Debug, "Log", "debug is never logged");
    }

    auto messages = getMessages();
    // "Before" plus the six levels are stored; none of the interleaved Debug sends are.
    ASSERT_EQ(messages.size(), 1u + std::size(levels));
    auto lines = readLines(logFile);
    // Each entry takes two lines: the ctime text without its newline, then " [title] text".
    ASSERT_EQ(lines.size(), 2 * std::size(levels));
    for (size_t i = 0; i < std::size(levels); ++i) {
        const auto& message = messages[i + 1];
        std::string ctimeLine = libraryCtime(message->getTime());
        ctimeLine.pop_back();
        EXPECT_EQ(lines[2 * i], ctimeLine);
        EXPECT_EQ(lines[2 * i + 1], " [" + message->getTitle() + "] " + message->getText());
        // getLogLine keeps the ctime newline, so it is the two file lines joined.
        EXPECT_EQ(message->getLogLine(), libraryCtime(message->getTime()) + " [" + message->getTitle() + "] " +
                                             message->getText());
    }
}

TEST_F(LogFileTest, NoLogWithoutALogDirectory)
{
    createLogFile();
    std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory is the log folder, so an empty logDirectory resolved relative to it
    // would land on logFile. Its size staying 0 shows that nothing is written without a log
    // directory, while the message is still stored.
    std::filesystem::current_path(logDirectory);
    logDirectory.clear();
    sendMessage(Info, "No paths", "goes to no file");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(std::filesystem::file_size(logFile), 0u);
    EXPECT_EQ(messageCount(), 1u);
}

TEST_F(MessageTest, ConcurrentSendersStopAtTheCap)
{
    constexpr int threadCount = 4;
    constexpr int perThread = 1000;
    // While senders run, the main thread keeps taking snapshots. No snapshot may hold a null entry
    // or exceed 201.
    std::atomic<int> running = threadCount;
    size_t largestSeen = 0;

    testing::internal::CaptureStdout();
    std::vector<std::thread> senders;
    for (int t = 0; t < threadCount; ++t)
        senders.emplace_back([t, &running] {
            for (int i = 0; i < perThread; ++i)
                sendMessage(i % 2 ? Info : Error, "Sender " + std::to_string(t), "message " + std::to_string(i));
            --running;
        });
    while (running > 0) {
        auto copy = getMessages();
        largestSeen = std::max(largestSeen, copy.size());
        for (const auto& message : copy)
            ASSERT_TRUE(message);
    }
    for (auto& sender : senders)
        sender.join();
    std::string out = testing::internal::GetCapturedStdout();

    // Of 4000 sends only 201 are kept: 200 of them, then the warning.
    EXPECT_LE(largestSeen, 201u);
    auto messages = getMessages();
    ASSERT_EQ(messages.size(), 201u);
    EXPECT_EQ(messages.back()->getLevel(), Warning);
    EXPECT_EQ(messages.back()->getTitle(), "Glimmerdrome");
    EXPECT_EQ(messages.back()->getText(), tooMany);
    for (size_t i = 0; i < 200; ++i)
        EXPECT_NE(messages[i]->getText(), tooMany);
    // Only stored messages are printed.
    EXPECT_EQ(countLines(out), 201u);
    // The warning is printed exactly once.
    EXPECT_EQ(out.find(tooMany), out.rfind(tooMany));
}

TEST_F(LogFileTest, AFullListIsSilentUntilCleared)
{
    createLogFile();
    testing::internal::CaptureStdout();
    // 199 fillers plus the next send fill all 200 places.
    for (int i = 0; i < 199; ++i)
        sendMessage(Info, "Fill", "filler " + std::to_string(i));
    testing::internal::GetCapturedStdout();

    sendMessage(Info, "Own", "the 200th is still our own");
    EXPECT_EQ(getMessages().back()->getText(), "the 200th is still our own");

    // The 201st is replaced, even at a popup level: no box, and the highest
    // level rises only to that of the warning.
    sendMessage(ErrorPopup, "Popup", "replaced before it can pop up");
    auto messages = getMessages();
    ASSERT_EQ(messages.size(), 201u);
    EXPECT_EQ(messages.back()->getLevel(), Warning);
    EXPECT_EQ(messages.back()->getText(), tooMany);
    EXPECT_TRUE(recordedBoxes().empty());
    EXPECT_EQ(getHighestMessageLevel(), Warning);

    size_t logLines = readLines(logFile).size();
    // The file holds 201 entries of two lines each, the warning included.
    EXPECT_EQ(logLines, 2 * 201u);
    testing::internal::CaptureStdout();
    // Once full, sends at any level print, log, store and box nothing, and leave the highest level
    // alone.
    sendMessage(ErrorPopup, "Dropped", "dropped while full");
    sendMessage(Info, "Dropped", "also dropped");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(messageCount(), 201u);
    EXPECT_EQ(readLines(logFile).size(), logLines);
    EXPECT_TRUE(recordedBoxes().empty());
    EXPECT_EQ(getHighestMessageLevel(), Warning);

    // Clearing reopens the list.
    clearMessages();
    sendMessage(Info, "Again", "stored after the clear");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"stored after the clear"});
}

TEST_F(MessageTest, OneBoxPerDistinctPopupText)
{
    // Boxes are deduplicated by exact text, across titles and popup levels, and the first send
    // decides the kind. "popup text a" differs in case, so it opens its own box. An Error is no
    // popup.
    sendMessage(ErrorPopup, "First title", "popup text A");
    sendMessage(ErrorPopup, "Second title", "popup text A");
    sendMessage(WarningPopup, "Third title", "popup text A");
    sendMessage(WarningPopup, "Fourth title", "popup text B");
    sendMessage(Error, "Not a popup", "popup text C");
    sendMessage(ErrorPopup, "Fifth title", "popup text a");

    auto boxes = recordedBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "popup text A");
    EXPECT_EQ(boxes[0].kind, 2);
    EXPECT_EQ(boxes[1].text, "popup text B");
    EXPECT_EQ(boxes[1].kind, 1);
    EXPECT_EQ(boxes[2].text, "popup text a");
    for (const auto& box : boxes)
        EXPECT_EQ(box.caption, "Glimmerdrome 1.1.0");
    EXPECT_EQ(messageCount(), 6u);

    // Shown texts are remembered across a clear.
    clearMessages();
    forgetRecordedBoxes();
    // "popup text B" was shown before the clear, so it is stored but opens no box.
    sendMessage(ErrorPopup, "After clear", "popup text B");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"popup text B"});
    EXPECT_TRUE(recordedBoxes().empty());
}

// A popup route (the return message of a host command) sees every popup,
// the same text again and a full list included; the list keeps its own
// rules, and a text the route took opened no box, so it may open one later.
TEST_F(MessageTest, APopupRouteSeesEveryPopup)
{
    struct Routed {
        std::string text;
        int kind;
    };
    std::vector<Routed> routed;
    bool take = true;
    // The route's return value tells whether it took the popup. A taken popup opens no box.
    setPopupRoute([&](const std::string& text, int kind) {
        routed.push_back({text, kind});
        return take;
    });
    // All three identical popups reach the route, with no deduplication.
    for (int i = 0; i < 3; ++i)
        sendMessage(ErrorPopup, "Routed", "the same popup");
    sendMessage(WarningPopup, "Routed", "a warning popup");
    sendMessage(Error, "Not a popup", "an error that is no popup");
    ASSERT_EQ(routed.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(routed[i].text, "the same popup");
    EXPECT_EQ(routed[0].kind, 2);
    EXPECT_EQ(routed[3].kind, 1);
    EXPECT_TRUE(recordedBoxes().empty());
    EXPECT_EQ(messageCount(), 5u);

    // Declined: the list's box, once per text.
    take = false;
    // The text was routed before but never opened a box, so the first declined send opens one and
    // the second is a duplicate.
    sendMessage(ErrorPopup, "Declined", "the same popup");
    sendMessage(ErrorPopup, "Declined", "the same popup");
    ASSERT_EQ(recordedBoxes().size(), 1u);
    EXPECT_EQ(recordedBoxes()[0].text, "the same popup");

    // A full list stores nothing more, and the route still hears of it.
    testing::internal::CaptureStdout();
    // Fills up to 201 so the list is full and ends with the warning.
    while (messageCount() < 201)
        sendMessage(Info, "Fill", "filler");
    testing::internal::GetCapturedStdout();
    take = true;
    routed.clear();
    sendMessage(ErrorPopup, "Full", "a popup on a full list");
    sendMessage(ErrorPopup, "Full", "a popup on a full list");
    setPopupRoute(nullptr);
    EXPECT_EQ(routed.size(), 2u);
    EXPECT_EQ(messageCount(), 201u);
    EXPECT_EQ(getMessages().back()->getText(), tooMany);
    // The one box is still the one from the declined step.
    EXPECT_EQ(recordedBoxes().size(), 1u);
}

TEST_F(MessageTest, HighestLevelOnlyRises)
{
    getAppState().debugConsole = true;
    struct Step {
        int level;
        int highest;
    };
    // The highest level is the maximum so far: Success and Info never lower it, and Debug never
    // counts.
    const Step steps[] = {{Info, 1}, {Warning, 3}, {Success, 3}, {Debug, 3}, {Error, 5}, {Info, 5}, {ErrorPopup, 6}};
    testing::internal::CaptureStdout();
    for (const Step& step : steps) {
        sendMessage(step.level, "Level", "highest level step " + std::to_string(step.level));
        EXPECT_EQ(getHighestMessageLevel(), step.highest) << step.level;
    }
    testing::internal::GetCapturedStdout();
    // Clearing the list keeps the highest level; only setHighestMessageLevel resets it.
    clearMessages();
    EXPECT_EQ(getHighestMessageLevel(), 6);
    setHighestMessageLevel(1);
    EXPECT_EQ(getHighestMessageLevel(), 1);
}

TEST_F(MessageTest, GetMessagesHandsOutASnapshot)
{
    sendMessage(Info, "Snapshot", "one");
    auto copy = getMessages();
    sendMessage(Info, "Snapshot", "two");
    EXPECT_EQ(copy.size(), 1u);
    clearMessages();
    // A message held elsewhere outlives the clear.
    EXPECT_EQ(copy[0]->getText(), "one");
}

TEST_F(MessageTest, NoWindowMeansNoOwnerAndNoReport)
{
    // Without a window the handle is 0, and no message is sent about it.
    ASSERT_EQ(getAppState().window, nullptr);
    EXPECT_EQ(nativeWindowHandle(), 0u);
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(MessageTest, AFailingOwnerLookupOpensItsOwnBoxOnce)
{
    // The dummy video driver has windows but no window-system handles.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("owner", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    getAppState().window = window;

    testing::internal::CaptureStdout();
    sendMessage(ErrorPopup, "Owner", "box whose owner cannot be found");
    testing::internal::GetCapturedStdout();

    getAppState().window = nullptr;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    // The popup is stored first, then two Debug reports with the same text. Only one box opens for
    // the report, and it comes before the popup's own box.
    auto messages = getMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0]->getText(), "box whose owner cannot be found");
    for (int i : {1, 2}) {
        EXPECT_EQ(messages[i]->getLevel(), ErrorPopup);
        EXPECT_EQ(messages[i]->getTitle(), "Debug");
        EXPECT_EQ(messages[i]->getText().rfind("SDL_GetWindowWMInfo failed: ", 0), 0u) << messages[i]->getText();
    }
    EXPECT_EQ(messages[1]->getText(), messages[2]->getText());
    auto boxes = recordedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, messages[1]->getText());
    EXPECT_EQ(boxes[1].text, "box whose owner cannot be found");
}
