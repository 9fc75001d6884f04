/*
 * Backs the shared test support. A global gtest environment installs a message-box sink before any
 * test runs. The sink only appends each box's text, caption and kind to a mutex-guarded list,
 * which recordedBoxes copies out and forgetRecordedBoxes empties. ScratchFolder makes a uniquely
 * named folder under the temp directory and removes it on destruction. PathsGuard copies the
 * sixteen path globals in and writes them back. MessageTest saves the AppState log name and debug
 * flag in SetUp, and restores them in TearDown along with the popup route, the message list and
 * the highest level.
 */
#include "CoreTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// The sink can be called from several sending threads at once, as the concurrent-sender test does.
std::mutex boxMutex;
std::vector<RecordedBox> boxes;

class RecordingSinkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setMessageBoxSink([](const std::string& text, const std::string& caption, int kind) {
            std::lock_guard lock(boxMutex);
            boxes.push_back({text, caption, kind});
        });
    }
};

[[maybe_unused]] ::testing::Environment* const sinkEnvironment =
    ::testing::AddGlobalTestEnvironment(new RecordingSinkEnvironment);

// The constructor and destructor of PathsGuard both index saved_ by this order.
std::array<std::filesystem::path*, 16> pathGlobals()
{
    return {&rootPath,
            &resourceDirectory,
            &logDirectory,
            &outputDirectory,
            &texturesDirectory,
            &meshesDirectory,
            &lensTexturesDirectory,
            &smudgeTexturesDirectory,
            &customTexturesDirectory,
            &guiBackgroundTexturesDirectory,
            &presetsDirectory,
            &ghostsPresetsDirectory,
            &ghostGroupsPresetsDirectory,
            &configDirectory,
            &licenseDirectory,
            &lettersDirectory};
}

} // namespace

std::vector<RecordedBox> recordedBoxes()
{
    std::lock_guard lock(boxMutex);
    return boxes;
}

void forgetRecordedBoxes()
{
    std::lock_guard lock(boxMutex);
    boxes.clear();
}

ScratchFolder::ScratchFolder()
{
    // Process id plus counter keeps names apart between processes and between objects in one
    // process.
    static std::atomic<int> counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("glimmerdrome-core-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code error;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, error);
}

PathsGuard::PathsGuard()
{
    auto globals = pathGlobals();
    for (size_t i = 0; i < globals.size(); ++i)
        saved_[i] = *globals[i];
}

PathsGuard::~PathsGuard()
{
    auto globals = pathGlobals();
    for (size_t i = 0; i < globals.size(); ++i)
        *globals[i] = saved_[i];
}

void MessageTest::SetUp()
{
    logFileName_ = getAppState().logFileName;
    debugConsole_ = getAppState().debugConsole;
    clearMessages();
    setHighestMessageLevel(1);
    forgetRecordedBoxes();
}

void MessageTest::TearDown()
{
    getAppState().logFileName = logFileName_;
    getAppState().debugConsole = debugConsole_;
    setPopupRoute(nullptr);
    clearMessages();
    setHighestMessageLevel(1);
}

std::vector<std::string> MessageTest::messageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& message : getMessages())
        texts.push_back(message->getText());
    return texts;
}
