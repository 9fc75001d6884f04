/*
 * Tests TextureFolder against a scratch directory under the test output path, which SetUp and
 * TearDown delete so each test starts without it. Images are written as solid 8-bit files and a
 * folder is built from a title, the directory and a flag. After load the tests check loaded,
 * textures and the posted messages, including a second load once the directory is usable. The last
 * test checks the count and mip levels of the runtime resource folders.
 */
#include "StagesTestSupport.h"

#include "core/Messages.h"
#include "gpu/ImageFile.h"
#include "gpu/TextureVK.h"
#include "pipeline/TextureFolder.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using gputest::hasMessage;

class TextureFolderTest : public StagesTest {
protected:
    void SetUp() override
    {
        StagesTest::SetUp();
        directory = std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) / "texture-folder";
        // Removed after the fixture's setup so a folder left by an earlier run cannot leak into
        // this test.
        std::filesystem::remove_all(directory);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(directory);
        StagesTest::TearDown();
    }

    static void writeImage(const std::filesystem::path& file, int width, int height)
    {
        // Every byte is 200 over four channels; only each image's size matters to the tests.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 200);
        ASSERT_TRUE(writeTextureFile(file, width, height, 4, pixels.data(), pixels.size()));
    }

    std::filesystem::path directory;
};

TEST_F(TextureFolderTest, ReadsRegularFilesSortedByPathAndSkipsFolders)
{
    std::filesystem::create_directories(directory / "sub");
    writeImage(directory / "b.png", 4, 8);
    writeImage(directory / "a.jpg", 8, 4);
    writeImage(directory / "sub" / "c.png", 2, 2);

    // With the flag true every loaded texture is expected as 8-bit RGBA with more than one mip
    // level.
    TextureFolder folder("Test Folder", &directory, true);
    folder.load();
    ASSERT_TRUE(folder.loaded);
    ASSERT_EQ(folder.textures.size(), 2u);
    // Sorted by path, a.jpg (8 wide) comes before b.png (4 wide); sub/c.png is not counted because
    // it lies inside a folder.
    EXPECT_EQ(folder.textures[0]->getWidth(), 8u);
    EXPECT_EQ(folder.textures[1]->getWidth(), 4u);
    for (const auto& texture : folder.textures) {
        EXPECT_EQ(texture->getFormat(), VK_FORMAT_R8G8B8A8_UNORM);
        EXPECT_GT(texture->getMipLevels(), 1u);
    }

    // Loaded once: a file added later is not seen.
    writeImage(directory / "0.png", 2, 2);
    // 0.png would sort first, yet the count stays 2 because a loaded folder does not read the
    // directory again.
    folder.load();
    EXPECT_EQ(folder.textures.size(), 2u);
}

TEST_F(TextureFolderTest, MissingDirectoryIsReportedAndTriedAgain)
{
    TextureFolder folder("Test Folder", &directory, false);
    folder.load();
    EXPECT_FALSE(folder.loaded);
    EXPECT_TRUE(folder.textures.empty());
    // A missing directory posts the same error text as an empty one and leaves loaded false, so a
    // later load tries again.
    EXPECT_TRUE(hasMessage(ErrorPopup, "Test Folder", "Test Folder directory is empty."));

    std::filesystem::create_directories(directory);
    clearMessages();
    // An existing but empty directory counts as loaded, with no textures and no message.
    folder.load();
    EXPECT_TRUE(folder.loaded);
    EXPECT_TRUE(folder.textures.empty());
    EXPECT_EQ(messageCount(), 0u);
}

// A folder that cannot be listed is reported under its name like a missing
// one, without an exception, and is read once it can be.
TEST_F(TextureFolderTest, UnlistableDirectoryIsReportedAndTriedAgain)
{
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"a file in its place", [](const std::filesystem::path& path) { std::ofstream(path) << "not a folder"; }},
        {"a link to itself", [](const std::filesystem::path& path) { std::filesystem::create_symlink(path, path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(directory);
        c.make(directory);
        clearMessages();
        TextureFolder folder("Test Folder", &directory, false);
        EXPECT_NO_THROW(folder.load());
        EXPECT_FALSE(folder.loaded);
        EXPECT_TRUE(folder.textures.empty());
        ASSERT_EQ(messageCount(), 1u);
        const auto message = getMessages().front();
        EXPECT_EQ(message->getLevel(), ErrorPopup);
        EXPECT_EQ(message->getTitle(), "Test Folder");
        // rfind from position 0 only matches at the start, so this checks that the text begins
        // with the title and "directory", whatever reason follows.
        EXPECT_EQ(message->getText().rfind("Test Folder directory", 0), 0u) << message->getText();

        std::filesystem::remove(directory);
        std::filesystem::create_directories(directory);
        writeImage(directory / "a.png", 2, 2);
        folder.load();
        EXPECT_TRUE(folder.loaded);
        EXPECT_EQ(folder.textures.size(), 1u);
    }
}

TEST_F(TextureFolderTest, TheResourceFoldersHoldTheRuntimeImages)
{
    EXPECT_EQ(getLensTextures().size(), 9u);
    EXPECT_EQ(getSmudgeTextures().size(), 8u);
    EXPECT_EQ(getGuiBackgrounds().size(), 8u);
    EXPECT_GT(getLensTextures().front()->getMipLevels(), 1u);
    // Lens images are expected with mip chains while smudge images have a single level.
    EXPECT_EQ(getSmudgeTextures().front()->getMipLevels(), 1u);
}

} // namespace
