// The device's pipeline cache and its kept file: a file that cannot be used
// is named once at Debug level and replaced by one the next process accepts;
// a folder that cannot be written is reported once.

#include "MessageCapture.h"
#include "OperationTestSupport.h"

#include "gpu/KeptPipelineFile.h"
#include "gpu/PipelineCacheVK.h"
#include "gpu/VulkanContext.h"
#include "core/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class PipelineCacheTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder, which TearDown removes whole.
        folder = std::filesystem::temp_directory_path() / ("glimmerdrome-pipeline-cache-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
        // Every case stamps its files with this identity, or with a copy of it that differs only
        // in driverVersion.
        device = pipelineCacheIdentity(properties);
    }
    void TearDown() override
    {
        closePipelineCache();
        std::filesystem::remove_all(folder);
        OperationTest::TearDown();
    }

    static void write(const std::filesystem::path& file, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of the statement, and trunc lets
        // an empty string leave an empty file, which the "empty" case needs.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder;
    PipelineCacheIdentity device;
};

TEST_F(PipelineCacheTest, AFileThatCannotBeUsedIsNamedOnceAndReplacedByAGoodOne)
{
    PipelineCacheIdentity otherDriver = device;
    otherDriver.driverVersion += 1;
    // A file this device should accept; the truncated case keeps all of it but its last 3 bytes.
    const std::string good = makeKeptPipelineFile(std::string(32, '\0'), device);
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"truncated", true, good.substr(0, good.size() - 3)},
        {"random bytes", true, std::string("\x13\x9a\xff\x00 not a cache at all \x7f", 25)},
        {"another driver's", true, makeKeptPipelineFile(std::string(32, '\0'), otherDriver)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = folder / keptPipelineFileName;
        // Clears the previous case's file; with no file present, remove returns false and does not
        // throw.
        std::filesystem::remove(file);
        if (c.present)
            write(file, c.bytes);

        // Each case starts from a closed cache, so the open below reads this case's file.
        closePipelineCache();
        {
            MessageCapture capture;
            openPipelineCache(file, writeFileAtomically);
            EXPECT_NE(getPipelineCache(), VK_NULL_HANDLE);
            EXPECT_EQ(capture.countDebug("Pipeline Cache", "The kept pipeline cache"), 1);
            keepPipelineCache();
            // Keeping the replacement must add no stored message; storedTexts prints any that
            // appear.
            EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
        }
        // The result views the bytes: they must outlive it.
        const std::string written = read(file);
        // Checked against the same identity the file was written for, so acceptance means this
        // device would take it.
        const KeptPipelineData kept = checkKeptPipelineFile(written, device);
        EXPECT_TRUE(kept.accepted()) << kept.refusal;

        // The next process takes the written file without a word.
        closePipelineCache();
        // A fresh capture, so the count covers only the second open.
        MessageCapture capture;
        openPipelineCache(file, writeFileAtomically);
        EXPECT_EQ(capture.countDebug("Pipeline Cache", "The kept pipeline cache"), 0);
        EXPECT_NE(getPipelineCache(), VK_NULL_HANDLE);
    }
}

TEST_F(PipelineCacheTest, AFolderThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn)
{
    // The folder "no such folder" is never created, so the file's parent directory is missing.
    const std::filesystem::path file = folder / "no such folder" / keptPipelineFileName;
    closePipelineCache();
    MessageCapture capture;
    openPipelineCache(file, writeFileAtomically);
    // The cache is still opened though its file cannot be written, and the run goes on.
    ASSERT_NE(getPipelineCache(), VK_NULL_HANDLE);
    keepPipelineCache();
    // Two keeps, and only one warning is expected between them.
    keepPipelineCache();
    int warnings = 0;
    // Counts over all stored messages, so any duplicate warning with this title is caught.
    for (const auto& message : getMessages())
        warnings += message->getLevel() == Warning && message->getTitle() == "Pipeline Cache";
    EXPECT_EQ(warnings, 1) << capture.storedTexts();
    EXPECT_TRUE(capture.has(Warning, "Pipeline Cache", "Could not keep the pipeline cache in"));
    // The failed keep leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
