// Deleting the log files: only the program's own logs go, whatever else the
// log folder holds stays, and the outcome is reported once.

#include "app/LogFiles.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

using apptest::Sent;

const std::string prefix = "Glimmerdrome_log_";

// The default text keeps each file non-empty.
void writeFile(const fs::path& path, const std::string& text = "line\n")
{
    std::ofstream(path) << text;
}

// Names of the folder's direct entries, kept in a set so listing order does not matter.
std::set<std::string> namesIn(const fs::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// The files and folders are made in a fresh folder. left holds the names expected after deletion,
// and report holds the one message expected.
struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::set<std::string> left;
    Sent report;
};

TEST(LogFiles, RemovesOnlyLogNamesAndSaysWhetherAllWent)
{
    const Sent done{Info, "Automated Logging", "All Logging Files have been deleted."};
    const Sent incomplete{Warning, "Automated Logging", "At least 1 log file could not be deleted!"};
    // Only names that start with the prefix and end in lowercase .txt go. Glimmerdrome_log.txt
    // lacks the prefix's underscore, and the .bak, the my-prefixed and the .TXT names each miss
    // one end, so they all stay.
    const std::vector<Case> cases = {
        {"an empty folder", {}, {}, {}, done},
        {"logs among other files",
            {prefix + "1.1.0_2026.txt", prefix + "x.txt", "notes.txt", "Glimmerdrome_log.txt", prefix + "old.txt.bak",
                "my" + prefix + "a.txt", prefix + ".TXT"},
            {},
            {"notes.txt", "Glimmerdrome_log.txt", prefix + "old.txt.bak", "my" + prefix + "a.txt", prefix + ".TXT"},
            done},
        // Folders named like logs are no logs: kept, contents and all, and
        // the user hears that not everything named like a log went.
        {"sub-folders named like logs", {prefix + "a.txt"}, {prefix + "empty.txt", prefix + "full.txt"},
            {prefix + "empty.txt", prefix + "full.txt"}, incomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, named by its text.
        const fs::path directory = apptest::makeTestRoot() / "logs" / c.what;
        fs::create_directories(directory);
        for (const std::string& file : c.files)
            writeFile(directory / file);
        for (const std::string& folder : c.folders) {
            fs::create_directories(directory / folder);
            // Only the full folder gets a file inside, to show that a non-empty folder is kept
            // whole.
            if (folder.find("full") != std::string::npos)
                writeFile(directory / folder / "kept.txt");
        }

        const size_t before = getMessages().size();
        deleteLogFiles(directory, prefix);
        EXPECT_EQ(namesIn(directory), c.left);
        // Each call makes exactly one report, whatever the outcome.
        EXPECT_EQ(apptest::messagesSince(before), std::vector<Sent>{c.report});
        if (std::find(c.folders.begin(), c.folders.end(), prefix + "full.txt") != c.folders.end()) {
            EXPECT_TRUE(fs::exists(directory / (prefix + "full.txt") / "kept.txt"));
        }
    }
}

TEST(LogFiles, TheRunningProgramsLogGoesTooAndIsNotWrittenAgain)
{
    const fs::path root = apptest::makeTestRoot();
    setupPaths(root);
    AppState& app = getAppState();
    const std::string savedName = app.logFileName;
    // The running log takes a name with the test prefix, and the old name is restored at the end.
    app.logFileName = prefix + "running.txt";
    const fs::path log = logDirectory / app.logFileName;
    writeFile(log, "");
    sendMessage(Info, "Test", "written");
    // sendMessage writes to the log file while it exists.
    EXPECT_GT(fs::file_size(log), 0u) << "the log is written while it exists";

    deleteLogFiles(logDirectory, app.logFilePrefix);
    EXPECT_FALSE(fs::exists(log));
    const size_t before = getMessages().size();
    sendMessage(Info, "Test", "after the deletion");
    // After the deletion, sendMessage does not recreate the log but still adds to the message
    // list.
    EXPECT_FALSE(fs::exists(log)) << "a deleted log is not made again";
    EXPECT_EQ(getMessages().size(), before + 1) << "messages still reach the list";
    app.logFileName = savedName;
}

TEST(LogFiles, AMissingFolderIsReportedNotThrown)
{
    const fs::path missing = apptest::makeTestRoot() / "no such folder";
    const size_t before = getMessages().size();
    // A folder that does not exist gives one Warning naming the path, and no exception leaves the
    // call.
    deleteLogFiles(missing, prefix);
    const std::vector<Sent> sent = apptest::messagesSince(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].level, Warning);
    EXPECT_EQ(sent[0].title, "Automated Logging");
    EXPECT_NE(sent[0].text.find(missing.string()), std::string::npos);
}

} // namespace
