/*
 * Checks the global directory paths in three parts. setupPaths only composes each directory from
 * the given root, with no disk access and no messages. verifyPaths walks the tree on disk and
 * reports only the first missing directory, as one error popup with a matching message box.
 * directoryExists answers false instead of throwing for files, broken links, over-long names and
 * the empty path. buildTree lays out a complete tree minus at most one folder, so each verify case
 * controls which directory is absent.
 */
#include "CoreTestSupport.h"

#include <fstream>

namespace {

// Every folder a complete tree holds, parents before children; create_directories would make
// missing parents anyway, and leaving out a child such as resources/meshes keeps its parent.
const char* const treeFolders[] = {"resources",
                                   "resources/textures",
                                   "resources/textures/lenses",
                                   "resources/textures/smudges",
                                   "resources/textures/custom",
                                   "resources/textures/backgrounds",
                                   "resources/meshes",
                                   "log",
                                   "output",
                                   "presets",
                                   "presets/ghosts",
                                   "presets/ghostGroups",
                                   "config",
                                   "license",
                                   "letters"};

// Skips only the entry equal to except, compared by content because a std::string is on one side;
// with no argument every folder is created.
void buildTree(const std::filesystem::path& root, const std::string& except = "")
{
    for (const char* folder : treeFolders)
        if (folder != except)
            std::filesystem::create_directories(root / folder);
}

// Only the resource directory's report carries this long tail; the other reports end at " does not
// exist.".
const std::string resourceEnding = " does not exist. The entire Glimmerdrome directory tree needs to be present for "
                                   "this application to work, apparently this is not the case!";

} // namespace

TEST(Paths, SetupComposesTheTreeWithoutTouchingTheDisk)
{
    PathsGuard guard;
    // A root that does not exist lets the later exists check show that setup created nothing.
    std::filesystem::path root = "/no/such/glimmerdrome/root";
    clearMessages();
    setupPaths(root);
    const std::pair<const std::filesystem::path*, std::string> expected[] = {
        {&rootPath, ""},
        {&resourceDirectory, "/resources"},
        {&logDirectory, "/log"},
        {&outputDirectory, "/output"},
        {&texturesDirectory, "/resources/textures"},
        {&meshesDirectory, "/resources/meshes"},
        {&lensTexturesDirectory, "/resources/textures/lenses"},
        {&smudgeTexturesDirectory, "/resources/textures/smudges"},
        {&customTexturesDirectory, "/resources/textures/custom"},
        {&guiBackgroundTexturesDirectory, "/resources/textures/backgrounds"},
        {&presetsDirectory, "/presets"},
        {&ghostsPresetsDirectory, "/presets/ghosts"},
        {&ghostGroupsPresetsDirectory, "/presets/ghostGroups"},
        {&configDirectory, "/config"},
        {&licenseDirectory, "/license"},
        {&lettersDirectory, "/letters"},
    };
    for (const auto& [path, suffix] : expected)
        EXPECT_EQ(path->string(), root.string() + suffix);
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_EQ(messageCount(), 0u);

    // Passing the global itself composes the same tree again.
    setupPaths(rootPath);
    // Passing rootPath aliases the global that setupPaths reassigns, yet the result still holds
    // the old root.
    EXPECT_EQ(rootPath, root);
    EXPECT_EQ(lettersDirectory, root / "letters");
}

class VerifyPaths : public MessageTest {};

TEST_F(VerifyPaths, ReportsTheFirstMissingDirectoryOnce)
{
    ScratchFolder scratch;
    struct Case {
        std::string name;
        std::filesystem::path root;
        std::string expected; // empty: the tree is complete
    };
    std::filesystem::path emptyRoot = scratch.path() / "empty";
    std::filesystem::path missingRoot = scratch.path() / "missing";
    std::filesystem::path noLetters = scratch.path() / "no-letters";
    std::filesystem::path letterFile = scratch.path() / "letters-is-a-file";
    std::filesystem::path noMeshes = scratch.path() / "no-meshes";
    std::filesystem::path complete = scratch.path() / "complete";
    // A single 300-character name, longer than the usual 255-byte name limit, must be reported as
    // a missing root rather than throw.
    std::filesystem::path tooLong = scratch.path() / std::string(300, 'x');
    std::filesystem::create_directories(emptyRoot);
    buildTree(noLetters, "letters");
    buildTree(letterFile, "letters");
    // letters exists here but as a plain file, so the check must test for a directory, not only
    // for existence.
    std::ofstream(letterFile / "letters").close();
    buildTree(noMeshes, "resources/meshes");
    // Both meshes and license are missing; the expected message names meshes, so meshes is checked
    // first and the check stops there.
    std::filesystem::remove(noMeshes / "license");
    buildTree(complete);

    // An empty but existing root fails at resources, the first directory below it, while a missing
    // root fails at the root itself.
    const Case cases[] = {
        {"empty root", emptyRoot, "Resource Directory: " + (emptyRoot / "resources").string() + resourceEnding},
        {"missing root", missingRoot, "Root Path: " + missingRoot.string() + " does not exist."},
        {"no letters", noLetters, "Letters Directory: " + (noLetters / "letters").string() + " does not exist."},
        {"letters is a file", letterFile,
         "Letters Directory: " + (letterFile / "letters").string() + " does not exist."},
        {"first of two missing", noMeshes,
         "Meshes Directory: " + (noMeshes / "resources/meshes").string() + " does not exist."},
        {"name too long", tooLong, "Root Path: " + tooLong.string() + " does not exist."},
        {"complete", complete, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        // The message queue and the recorded boxes are reset per case, so the counts below hold
        // for one verify call.
        forgetRecordedBoxes();
        setupPaths(c.root);
        bool ok = verifyPaths();
        auto messages = getMessages();
        if (c.expected.empty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(messages.empty());
            continue;
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0]->getLevel(), ErrorPopup);
        EXPECT_EQ(messages[0]->getTitle(), "Verifying Paths");
        EXPECT_EQ(messages[0]->getText(), c.expected);
        auto boxes = recordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.expected);
        EXPECT_EQ(boxes[0].kind, 2);
    }
}

TEST(Paths, DirectoryExistsNeverThrows)
{
    ScratchFolder scratch;
    std::filesystem::path file = scratch.path() / "plain.txt";
    std::ofstream(file).close();
    std::filesystem::path loop = scratch.path() / "loop";
    // A link that points to itself cannot be resolved; directoryExists must answer false for it.
    std::filesystem::create_symlink(loop, loop);
    std::filesystem::create_directory_symlink(scratch.path(), scratch.path() / "link");

    const std::pair<std::filesystem::path, bool> cases[] = {
        {scratch.path(), true},
        {scratch.path() / "link", true},
        {file, false},
        {scratch.path() / "absent", false},
        {file / "below-a-file", false},
        {loop, false},
        {scratch.path() / std::string(300, 'y'), false},
        {"", false},
    };
    for (const auto& [path, exists] : cases) {
        // Starts true so that a throw, which leaves it unset, also fails the cases expected to be
        // false.
        bool result = true;
        EXPECT_NO_THROW(result = directoryExists(path)) << path;
        EXPECT_EQ(result, exists) << path;
    }
}
