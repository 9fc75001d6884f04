/*
 * Tests openFileExplorer by putting a shell script named xdg-open first on PATH and reading what
 * it writes. SetUp clears the messages and saves PATH, and TearDown restores it. useOpener writes
 * the script, makes it executable and points PATH at its folder. The opener's output shows up some
 * time after the call, so tests poll for it with waitFor. Failures are checked through
 * messageTexts under the title "Open File Explorer".
 */
#include "TestEnvironment.h"

#include "core/FileExplorer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Puts a stand-in opener first on PATH for the length of a test.
class FileExplorerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearMessages();
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        bin = scratch.folder("bin");
    }
    // Restores PATH even when a test left it pointing at a folder with no opener.
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    void useOpener(const std::string& script)
    {
        fs::path opener = bin / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n" << script;
        // owner_all gives the owner read, write and execute, so the shell can run the script.
        fs::permissions(opener, fs::perms::owner_all);
        // bin comes first so this script is found before any system opener. /usr/bin and /bin stay
        // on PATH for sh and mv.
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    }

    template <typename Done>
    static bool waitFor(Done done)
    {
        // Polls every 10 ms and returns false after 10 seconds, so the caller's ASSERT fails
        // instead of hanging.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    ScratchFolder scratch;
    fs::path bin;
    std::string savedPath;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(FileExplorerTest, FolderArrivesAsOneArgument)
{
    fs::path record = scratch.path() / "arguments.txt";
    // One line per argument, with the count first.
    useOpener("{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + record.string() + ".part'\n" +
              "mv '" + record.string() + ".part' '" + record.string() + "'\n");

    // The name holds quotes, a semicolon, command substitution, backticks, an ampersand and an
    // option-like tail. The checks below expect it to arrive as exactly one unchanged argument,
    // with no pwned file created.
    fs::path odd = scratch.folder("it's a \"flare\"; $(touch pwned) `x` & -rf");
    openFileExplorer(odd);
    ASSERT_TRUE(waitFor([&] { return fs::exists(record); }));
    EXPECT_EQ(readFile(record), "1\n" + odd.string() + "\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

    // A relative name that looks like an option goes out as an absolute path.
    fs::remove(record);
    fs::path cwd = fs::current_path();
    // The relative name resolves against the working directory, so the directory is switched only
    // for the call and restored before waiting.
    fs::current_path(scratch.path());
    fs::create_directory("-n");
    openFileExplorer("-n");
    fs::current_path(cwd);
    ASSERT_TRUE(waitFor([&] { return fs::exists(record); }));
    EXPECT_EQ(readFile(record), "1\n" + (scratch.path() / "-n").string() + "\n");
    EXPECT_TRUE(messageTexts("Open File Explorer").empty());
}

TEST_F(FileExplorerTest, MissingOpenerIsReportedNotFatal)
{
    setenv("PATH", bin.string().c_str(), 1); // an empty folder: no opener anywhere
    openFileExplorer(scratch.path());
    auto texts = messageTexts("Open File Explorer");
    ASSERT_EQ(texts.size(), 1u);
    // With no opener found, errno 2 is reported with its strerror text at Error level.
    EXPECT_EQ(texts[0], "Error opening File Explorer: 2 (No such file or directory)");
    EXPECT_EQ(getMessages().back()->getLevel(), Error);

    clearMessages();
    // An empty path is expected to be reported as errno 22.
    openFileExplorer("");
    EXPECT_EQ(messageTexts("Open File Explorer"),
              std::vector<std::string>{"Error opening File Explorer: 22 (Invalid argument)"});
}

TEST_F(FileExplorerTest, OpenerThatFailsIsReported)
{
    useOpener("exit 4\n");
    openFileExplorer(scratch.path());
    ASSERT_TRUE(waitFor([] { return !messageTexts("Open File Explorer").empty(); }));
    // The script's exit status 4 takes the place of an errno in the message.
    EXPECT_EQ(messageTexts("Open File Explorer")[0], "Error opening File Explorer: 4 (xdg-open could not open the folder)");
}
