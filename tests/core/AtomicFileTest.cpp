#include "CoreTestSupport.h"

#include "core/AtomicFile.h"

#include <csignal>
#include <fstream>
#include <functional>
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

// Temporary files are hidden; none may be left behind, whatever happened.
std::vector<std::string> hiddenEntries(const fs::path& folder)
{
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

class AtomicFileTest : public MessageTest {
protected:
    ScratchFolder scratch;
};

} // namespace

// What a save does to the file it replaces: permission bits, owner and group
// stay, a new file gets what the umask allows, links stay while the file at
// the end of their chain gets the text, and any name the file system takes
// can be saved.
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
        uid_t owner = geteuid();
        gid_t group = getegid();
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
        {"owner and group kept", 022,
         [](const fs::path& a, const fs::path&) {
             writeText(a / "owned.json", "old", 0640);
             EXPECT_EQ(chown((a / "owned.json").c_str(), 4321, 8765), 0);
             return a / "owned.json";
         },
         "a/owned.json", 0640, {}, "", 4321, 8765},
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
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_EQ(status.st_uid, c.owner);
            EXPECT_EQ(status.st_gid, c.group);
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
