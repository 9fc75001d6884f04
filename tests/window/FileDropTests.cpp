#include "TestEnvironment.h"

#include "core/FileDrop.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct DropCall {
    PreDropAction action;
    int32_t x;
    int32_t y;
    std::vector<fs::path> files;
};

class FileDropTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }

    void SetUp() override
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        target = FileDropTarget(nullptr, [this](SDL_Window*, PreDropAction action, int32_t x, int32_t y,
                                                std::vector<fs::path> files) {
            calls.push_back({action, x, y, std::move(files)});
        });
    }

    static void push(Uint32 type, const std::string& file = {})
    {
        SDL_Event event{};
        event.type = type;
        event.drop.file = file.empty() ? nullptr : SDL_strdup(file.c_str());
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Runs the queue through the target as the event loop does.
    void pump()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            bool wasDrop = event.type >= SDL_DROPFILE && event.type <= SDL_DROPCOMPLETE;
            EXPECT_EQ(target.handleEvent(event), wasDrop);
            EXPECT_TRUE(!wasDrop || event.drop.file == nullptr);
        }
    }

    FileDropTarget target;
    std::vector<DropCall> calls;
};

} // namespace

TEST_F(FileDropTest, DropDeliversEnterWithFullPathsThenDrop)
{
    // Deeper than any fixed 260-character buffer would hold.
    std::string longPath = "/tmp";
    while (longPath.size() < 700)
        longPath += "/a folder with a rather long name " + std::to_string(longPath.size());
    longPath += "/flare.png";
    const std::vector<std::string> dropped = {longPath, "/tmp/second file.json", "/tmp/third-ärger.hdr"};

    push(SDL_DROPBEGIN);
    for (const std::string& file : dropped)
        push(SDL_DROPFILE, file);
    push(SDL_DROPCOMPLETE);
    pump();

    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].action, PreDropAction::Enter);
    ASSERT_EQ(calls[0].files.size(), 3u);
    for (size_t i = 0; i < dropped.size(); ++i)
        EXPECT_EQ(calls[0].files[i].string(), dropped[i]);
    EXPECT_GT(calls[0].files[0].string().size(), 700u);
    EXPECT_EQ(calls[1].action, PreDropAction::Drop);
    EXPECT_TRUE(calls[1].files.empty());
    EXPECT_EQ(calls[1].x, calls[0].x);
    EXPECT_EQ(calls[1].y, calls[0].y);
}

TEST_F(FileDropTest, FileWithoutBeginIsDeliveredAtOnce)
{
    push(SDL_DROPFILE, "/tmp/lonely.png");
    pump();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].files, std::vector<fs::path>{"/tmp/lonely.png"});
    EXPECT_EQ(calls[1].action, PreDropAction::Drop);
}

TEST_F(FileDropTest, EmptyDropsAndOtherEventsCallNothing)
{
    push(SDL_DROPBEGIN);
    push(SDL_DROPCOMPLETE);
    push(SDL_DROPTEXT, "some dragged text");
    push(SDL_USEREVENT);
    pump();
    EXPECT_TRUE(calls.empty());
}

TEST(FileDropRegistrationTest, NoWindowIsReported)
{
    clearMessages();
    setFilePreDropCallback(nullptr, [](SDL_Window*, PreDropAction, int32_t, int32_t, std::vector<fs::path>) {});
    auto texts = messageTexts("Drag and Drop");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("Failed to register drop target: ", 0), 0u);
    EXPECT_EQ(getMessages().back()->getLevel(), ErrorPopup);
}
