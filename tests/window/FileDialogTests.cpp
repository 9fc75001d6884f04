/*
 * Drives openFileDialog through a ScriptedFileDialog that plays the user: each type call queues
 * one typed name, with an optional answer to the overwrite question, and cancel queues a cancel,
 * and the dialog uses them in the order queued. The script records every request the dialog makes,
 * the names it refused and how often it asked about overwriting. Each test therefore checks both
 * the returned path and the exchange that led to it, and SetUp clears the message log so message
 * checks see only the current test.
 */
#include "TestEnvironment.h"

#include "interface/FileDialog.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One filter with one extension; SaveUnderANewName checks that exactly this one filter reaches the
// request.
const std::vector<FileFilter> projectFilter = {{"Glimmerdrome Project", {"json"}}};

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { clearMessages(); }
    ScratchFolder scratch;
};

} // namespace

TEST_F(FileDialogTest, UnknownModeIsReportedWithoutAsking)
{
    ScriptedFileDialog script;
    script.type("anything.json");
    fs::path result = "unchanged";
    // A mode value with no named enumerator: the call must fail before asking anything, so the
    // queued name stays unused, result keeps its old value and one Error message is logged.
    EXPECT_FALSE(openFileDialog(static_cast<FileDialogMode>(2), result, scratch.path(), "", projectFilter));
    EXPECT_EQ(result, "unchanged");
    EXPECT_TRUE(script.requests.empty());
    EXPECT_EQ(messageTexts("File Dialog"), std::vector<std::string>{"Unknown file dialog mode."});
    EXPECT_EQ(getMessages().back()->getLevel(), Error);
}

TEST_F(FileDialogTest, SaveUnderANewName)
{
    ScriptedFileDialog script;
    script.type("my flare.json");
    fs::path result;
    ASSERT_TRUE(openFileDialog(FileDialogMode::Save, result, scratch.path(), "Untitled.json", projectFilter));
    EXPECT_EQ(result, scratch.path() / "my flare.json");
    ASSERT_EQ(script.requests.size(), 1u);
    EXPECT_EQ(script.requests[0].mode, FileDialogMode::Save);
    EXPECT_EQ(script.requests[0].fileName, "Untitled.json");
    EXPECT_EQ(script.requests[0].filters.size(), 1u);
    // Nothing named my flare.json exists in scratch, so no overwrite question is expected.
    EXPECT_EQ(script.overwriteQuestions, 0);
}

TEST_F(FileDialogTest, OpenRefusesMissingFilesAndGoesOn)
{
    fs::path existing = scratch.file("flare.json");
    ScriptedFileDialog script;
    // The misspelt name comes first; within one call the dialog must refuse it, keep asking and
    // accept the second answer.
    script.type("flair.json");
    script.type("flare.json");
    fs::path result;
    ASSERT_TRUE(openFileDialog(FileDialogMode::Open, result, scratch.path(), "", projectFilter));
    EXPECT_EQ(result, existing);
    ASSERT_EQ(script.refusals.size(), 1u);
    EXPECT_NE(script.refusals[0].find("flair.json"), std::string::npos);
}

TEST_F(FileDialogTest, OverwriteQuestionDecides)
{
    fs::path existing = scratch.file("flare.json");
    ScriptedFileDialog script;
    script.type("flare.json", false); // "No": the dialog stays open
    script.type("flare.json", true);  // "Yes"
    fs::path result;
    ASSERT_TRUE(openFileDialog(FileDialogMode::Save, result, scratch.path(), "", projectFilter));
    EXPECT_EQ(result, existing);
    // Both answers count as questions, the refused No included.
    EXPECT_EQ(script.overwriteQuestions, 2);
}

TEST_F(FileDialogTest, CancelAndRunningOutLeaveTheResultAlone)
{
    ScriptedFileDialog script;
    script.cancel();
    script.type("missing.json");
    fs::path result = "unchanged";
    // Three calls share one script: the first uses the cancel, the second refuses missing.json and
    // then finds no answers left, and the third finds the script empty at once. All three must
    // leave result untouched while each still records its request.
    EXPECT_FALSE(openFileDialog(FileDialogMode::Open, result, scratch.path(), "", projectFilter));
    EXPECT_FALSE(openFileDialog(FileDialogMode::Open, result, scratch.path(), "", projectFilter));
    EXPECT_FALSE(openFileDialog(FileDialogMode::Save, result, scratch.path(), "", projectFilter));
    EXPECT_EQ(result, "unchanged");
    EXPECT_EQ(script.requests.size(), 3u);
}
