#include "CoreTestSupport.h"

#include "core/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <system_error>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& file, const std::string& text, mode_t mode)
{
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, static_cast<fs::perms>(mode));
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Modes read as octal in a failure.
std::string octal(mode_t mode)
{
    std::ostringstream text;
    text << std::oct << std::setw(4) << std::setfill('0') << (mode & 07777);
    return text.str();
}

// Temporary files are hidden; none may be left behind, whatever happened.
std::vector<std::string> hiddenEntries(const fs::path& folder)
{
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

// A folder with the set-group-id bit hands its group to what is made in it.
gid_t groupOfANewFile(const fs::path& folder)
{
    struct stat status {};
    EXPECT_EQ(stat(folder.c_str(), &status), 0) << folder;
    return (status.st_mode & S_ISGID) ? status.st_gid : getegid();
}

class AtomicFileTest : public MessageTest {
protected:
    ScratchFolder scratch;

    // Saves over a 0640 file given to `owner` and `group`; the new text must
    // come with both and the mode.
    void expectOwnershipKept(uid_t owner, gid_t group)
    {
        const fs::path file = scratch.path() / "owned.json";
        writeText(file, "old", 0640);
        ASSERT_EQ(chown(file.c_str(), owner, group), 0) << std::strerror(errno);

        std::string failure;
        EXPECT_TRUE(writeFileAtomically(file, "new", failure)) << failure;

        struct stat status {};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(octal(status.st_mode), "0640");
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, group);
        EXPECT_EQ(readText(file), "new");
        EXPECT_TRUE(hiddenEntries(scratch.path()).empty());
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    }
};

} // namespace

// What a save does to the file it replaces: permission bits stay, a new file
// gets what the umask allows and the group its folder gives, links stay while
// the file at the end of their chain gets the text, and any name the file
// system takes can be saved.
TEST_F(AtomicFileTest, ReplacesTheFileAndKeepsWhatItIs)
{
    const std::string text = "{\n    \"new\": true\n}\n";
    const std::string longName(255, 'n');
    struct Case {
        const char* name;
        mode_t umask;
        // Lays out the folders a and b; gives the path the save is asked for.
        std::function<fs::path(const fs::path& a, const fs::path& b)> arrange;
        fs::path written; // relative to the case's folder; empty: the save fails
        mode_t mode;
        std::vector<fs::path> links; // relative; still links afterwards
        std::string failure;         // a part of the failure's text
    };
    const std::vector<Case> cases = {
        {"0600 kept", 022,
         [](const fs::path& a, const fs::path&) {
             writeText(a / "flare.json", "old", 0600);
             return a / "flare.json";
         },
         "a/flare.json", 0600, {}, ""},
        {"new file under umask 077", 077, [](const fs::path& a, const fs::path&) { return a / "new.json"; },
         "a/new.json", 0600, {}, ""},
        {"new file under umask 022", 022, [](const fs::path& a, const fs::path&) { return a / "new.json"; },
         "a/new.json", 0644, {}, ""},
        {"absolute link into another folder", 022,
         [](const fs::path& a, const fs::path& b) {
             writeText(b / "target.json", "old", 0640);
             fs::create_symlink(b / "target.json", a / "link.json");
             return a / "link.json";
         },
         "b/target.json", 0640, {"a/link.json"}, ""},
        {"relative chain, each link from its own folder", 022,
         [](const fs::path& a, const fs::path& b) {
             writeText(b / "target.json", "old", 0600);
             fs::create_symlink("target.json", b / "hop.json");
             fs::create_symlink("../b/hop.json", a / "link.json");
             return a / "link.json";
         },
         "b/target.json", 0600, {"a/link.json", "b/hop.json"}, ""},
        {"link that points nowhere", 077,
         [](const fs::path& a, const fs::path&) {
             fs::create_symlink("../b/made.json", a / "link.json");
             return a / "link.json";
         },
         "b/made.json", 0600, {"a/link.json"}, ""},
        {"link loop", 022,
         [](const fs::path& a, const fs::path& b) {
             fs::create_symlink("../b/two.json", a / "one.json");
             fs::create_symlink("../a/one.json", b / "two.json");
             return a / "one.json";
         },
         "", 0, {"a/one.json", "b/two.json"}, "Too many levels of symbolic links"},
        {"255-byte name", 022,
         [&](const fs::path& a, const fs::path&) {
             writeText(a / longName, "old", 0644);
             return a / longName;
         },
         fs::path("a") / longName, 0644, {}, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        clearMessages();
        const fs::path root = scratch.path() / std::to_string(i);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        const mode_t savedMask = umask(c.umask);
        const fs::path path = c.arrange(root / "a", root / "b");
        std::vector<std::string> linkTexts;
        for (const fs::path& link : c.links)
            linkTexts.push_back(fs::read_symlink(root / link).string());

        std::string failure;
        const bool saved = writeFileAtomically(path, text, failure);
        umask(savedMask);

        if (c.written.empty()) {
            EXPECT_FALSE(saved);
            EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        } else {
            EXPECT_TRUE(saved) << failure;
            EXPECT_EQ(readText(path), text);
            struct stat status {};
            EXPECT_EQ(lstat((root / c.written).c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(octal(status.st_mode), octal(c.mode));
            EXPECT_EQ(status.st_uid, geteuid());
            EXPECT_EQ(status.st_gid, groupOfANewFile((root / c.written).parent_path()));
            EXPECT_EQ(readText(root / c.written), text);
        }
        for (size_t l = 0; l < c.links.size(); ++l) {
            std::error_code notALink;
            EXPECT_EQ(fs::read_symlink(root / c.links[l], notALink).string(), linkTexts[l]) << c.links[l];
        }
        EXPECT_TRUE(hiddenEntries(root / "a").empty());
        EXPECT_TRUE(hiddenEntries(root / "b").empty());
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});
    }
}

// Only a process that may give files away can lay out a file that belongs to
// someone else; the probe gives a scratch file to other ids.
TEST_F(AtomicFileTest, ReplacedFileKeepsItsOwnerAndGroup)
{
    const uid_t owner = 4321;
    const gid_t group = 8765;
    const fs::path probe = scratch.path() / "probe";
    writeText(probe, "", 0600);
    if (chown(probe.c_str(), owner, group) != 0)
        GTEST_SKIP() << "the owner part did not run: this process may not give a file away (chown to " << owner
                     << ":" << group << ": " << std::strerror(errno)
                     << "); it runs where the process may change owners, as root";
    fs::remove(probe);
    expectOwnershipKept(owner, group);
}

// What an ordinary user sees of the same: a file given to another of the
// user's groups keeps that group, not the one a new file would get.
TEST_F(AtomicFileTest, ReplacedFileKeepsAnotherOfTheUsersGroups)
{
    const gid_t usual = groupOfANewFile(scratch.path());
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    ASSERT_EQ(getgroups(static_cast<int>(groups.size()), groups.data()), static_cast<int>(groups.size()));
    groups.push_back(getegid());
    const auto other = std::find_if(groups.begin(), groups.end(), [&](gid_t group) { return group != usual; });
    if (other == groups.end())
        GTEST_SKIP() << "the group part did not run: the user is in no group besides " << usual
                     << ", the one a new file gets in " << scratch.path();
    expectOwnershipKept(geteuid(), *other);
}

// A replacement's temporary is made owner-only: one opened while it was wider
// could be read on after it gets the old file's mode. A new file's is made
// with what the umask allows, as the file itself.
TEST_F(AtomicFileTest, TemporaryIsNeverWiderThanTheFileAtItsCreation)
{
    static std::vector<std::string> createdModes;
    struct Case {
        const char* name;
        mode_t old; // 0: no file yet
        mode_t created;
        mode_t saved;
    };
    const Case cases[] = {
        {"0600 file replaced", 0600, 0600, 0600},
        {"0644 file replaced", 0644, 0600, 0644},
        {"new file", 0, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch.path() / "flare.json";
        fs::remove(file);
        if (c.old)
            writeText(file, "old", c.old);
        createdModes.clear();

        const mode_t savedMask = umask(022);
        temporaryFileCreated = [](int descriptor) {
            struct stat status {};
            EXPECT_EQ(fstat(descriptor, &status), 0);
            createdModes.push_back(octal(status.st_mode));
        };
        std::string failure;
        const bool saved = writeFileAtomically(file, "private", failure);
        temporaryFileCreated = nullptr;
        umask(savedMask);

        EXPECT_TRUE(saved) << failure;
        EXPECT_EQ(createdModes, std::vector<std::string>{octal(c.created)});
        struct stat status {};
        EXPECT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(octal(status.st_mode), octal(c.saved));
    }
}

// A folder the user may write and enter but not list (-wx) cannot be opened
// for the sync after the rename; the save is complete, so it says nothing.
// Root may open any folder: the case shows only for an ordinary user.
TEST_F(AtomicFileTest, SaveIntoAFolderThatCannotBeListedSendsNoMessage)
{
    const fs::path folder = scratch.path() / "write-only";
    fs::create_directory(folder);
    fs::permissions(folder, static_cast<fs::perms>(0300));
    std::string failure;
    const bool saved = writeFileAtomically(folder / "flare.json", "new", failure);
    fs::permissions(folder, fs::perms::owner_all); // so that the scratch folder can go

    EXPECT_TRUE(saved) << failure;
    EXPECT_EQ(readText(folder / "flare.json"), "new");
    EXPECT_EQ(messageTexts(), std::vector<std::string>{});
}

// A write that fails half-way leaves the old file as it was and nothing else.
TEST_F(AtomicFileTest, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    const fs::path file = scratch.path() / "flare.json";
    writeText(file, "old", 0600);

    // A file size limit fails the write after a few bytes, with EFBIG once
    // its signal is ignored.
    rlimit usual {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
    rlimit small = usual;
    small.rlim_cur = 8;
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string failure;
    const bool saved = writeFileAtomically(file, std::string(4096, 'x'), failure);
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_EQ(failure.rfind("write: ", 0), 0u) << failure;
    EXPECT_EQ(readText(file), "old");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(hiddenEntries(scratch.path()), std::vector<std::string>{});
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(scratch.path()), {}), std::vector<fs::path>{file});
}
