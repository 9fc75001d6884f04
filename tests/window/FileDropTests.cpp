/*
 * Tests how file drops reach the window's drop hook and the application state. A hook installed
 * with setFileDropHook takes the place of onFileDrop and appends each call to a function-local
 * static list. The fixture empties that list before each test, and TearDown puts onFileDrop back.
 * Drops are queued with uitest::pushFileDrop and delivered by runFrames, which drains pending
 * events before each UI frame.
 */
#include "TestEnvironment.h"

#include "core/AppState.h"
#include "interface/InterfaceWindow.h"
#include "support/GpuTestEnvironment.h"
#include "support/InterfaceHarness.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One recorded hook call: its action and the paths it carried.
struct DropCall {
    PreDropAction action;
    std::vector<fs::path> files;
};

std::vector<DropCall>& dropCalls()
{
    // A function-local static, so the list exists before the first hook call and lasts across
    // tests; SetUp clears it.
    static std::vector<DropCall> calls;
    return calls;
}

// Matches the hook's signature. The two long arguments are ignored, and files is moved into the
// record.
void recordDrop(SDL_Window*, PreDropAction action, long, long, std::vector<fs::path> files)
{
    dropCalls().push_back({action, std::move(files)});
}

// Deeper than any fixed 260-character name buffer would hold.
std::string longPath()
{
    std::string path = "/tmp";
    // Each segment ends with the current length, so no two segments are alike. The loop stops at
    // 700 characters or more, and the file name is added after that.
    while (path.size() < 700)
        path += "/a folder with a rather long name " + std::to_string(path.size());
    return path + "/flare.png";
}

class FileDropTest : public gputest::GpuTest {
protected:
    void SetUp() override
    {
        gputest::GpuTest::SetUp();
        dropCalls().clear();
    }

    void TearDown() override
    {
        // Without this, the recording hook would stay on the shared window for later tests in the
        // process.
        setFileDropHook(getAppState().window, onFileDrop);
        gputest::GpuTest::TearDown();
    }

    // The interface loop: every pending event, then a frame.
    static void runFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            SDL_Event event;
            // pollEvent gives type 0 once nothing is pending, which ends the drain.
            while (pollEvent(event).type != 0) {
            }
            beginUiFrame();
            endUiFrame();
        }
    }
};

} // namespace

TEST_F(FileDropTest, EnterCarriesTheFullPathsThenDrop)
{
    setFileDropHook(getAppState().window, recordDrop);
    const std::vector<std::string> dropped = {longPath(), "/tmp/second file.json", "/tmp/third-\xc3\xa4rger.hdr"};
    uitest::pushFileDrop(dropped);
    runFrames(4);

    // Enter carries every path in order and Drop carries none, so exactly two calls are expected.
    ASSERT_EQ(dropCalls().size(), 2u);
    EXPECT_EQ(dropCalls()[0].action, DropEnter);
    ASSERT_EQ(dropCalls()[0].files.size(), dropped.size());
    for (size_t i = 0; i < dropped.size(); ++i)
        EXPECT_EQ(dropCalls()[0].files[i].string(), dropped[i]);
    EXPECT_GT(dropCalls()[0].files[0].string().size(), 700u);
    EXPECT_EQ(dropCalls()[1].action, DropDrop);
    EXPECT_TRUE(dropCalls()[1].files.empty());
}

TEST_F(FileDropTest, EmptyDropCallsNothing)
{
    setFileDropHook(getAppState().window, recordDrop);
    // An empty list yields neither an Enter call nor a Drop call.
    uitest::pushFileDrop({});
    runFrames(3);
    EXPECT_TRUE(dropCalls().empty());
}

TEST_F(FileDropTest, InterfaceKeepsTheDroppedFiles)
{
    AppState& app = getAppState();
    int64_t before = currentTimeTicks();
    std::string dropped = longPath();
    uitest::pushFileDrop({dropped});
    runFrames(4);
    ASSERT_EQ(app.droppedFiles.size(), 1u);
    EXPECT_EQ(app.droppedFiles[0].string(), dropped);
    // Both times are taken after before, and the end time is no earlier than the enter time.
    EXPECT_GE(app.fileDragEnterTime, before);
    EXPECT_GE(app.fileDragEndTime, app.fileDragEnterTime);
}
