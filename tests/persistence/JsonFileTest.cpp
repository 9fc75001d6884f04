/*
 * Tests for the JSON file helpers, run against a fresh temporary root and the ghosts presets
 * folder. Writing is checked for naming, pretty sorted output, refusal of names that are not plain
 * file names, and failures that leave an existing file whole with no leftover temporary file.
 * Reading is checked for broken, NUL-holding, missing and unreadable files; each case must yield
 * exactly the expected reports, taken through takeMessages, and must leave the target as it was
 * where an error is raised. The asset-type and version checks are tested last, with their exact
 * report texts.
 */
#include "parameters/TestSupport.h"
#include "persistence/JsonFile.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace {

class JsonFileTest : public ::testing::Test {
protected:
    // Each test starts from reset parameter state, so no report, undo entry or app-state flag
    // carries over from another test.
    void SetUp() override { resetParameterState(); }

    // Names of everything in the folder, temporary files included.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        // The directory iterator yields entries in no set order, so the names are sorted before
        // tests compare them with an expected list.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Its path is used below as the temporary root, and the folder under test is compared against
    // it.
    TemporaryRoot root;
    std::filesystem::path folder = ghostsPresetsDirectory;
    Json sample = Json{{"Asset Type", "Ghost"}, {"Version", "Alpha"}};
};

} // namespace

TEST_F(JsonFileTest, WriterNamesFilesByTheJsonRule)
{
    // ".json" is added unless the name already ends in exactly ".json": "x.jsonl" and "my.JSON"
    // get the suffix (the check is case-sensitive), while "preset.json" is kept as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"preset", "preset.json"},
        {"preset.json", "preset.json"},
        {"preset.json.json", "preset.json.json"},
        {"x.jsonl", "x.jsonl.json"},
        {"my.JSON", "my.JSON.json"},
        {"myflare.json.bak", "myflare.json.bak.json"},
        {"Lens Ring", "Lens Ring.json"},
    };
    for (const auto& [name, file] : cases) {
        // The folder is emptied and made again for each case, so entries() sees only the one file
        // that case wrote.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(jsonToFile(sample, folder, name)) << name;
        EXPECT_EQ(entries(), std::vector<std::string>{file}) << name;
    }
}

// Only a name that could leave its folder is refused; dots inside a name are
// part of it.
TEST_F(JsonFileTest, NamesThatLeaveTheFolderAreRefusedAndOtherNamesWork)
{
    std::filesystem::create_directories(folder / "sub");
    struct Case {
        std::string name;
        bool plain;
    };
    // "." and ".." are refused, but runs of dots inside or around a longer name, even "...", count
    // as plain names.
    const Case cases[] = {
        {"", false},
        {"../escape", false},
        {"sub/inner", false},
        {"/tmp/absolute", false},
        {"back\\slash", false},
        {"..", false},
        {".", false},
        {"sub/../x", false},
        {std::string("line\nbreak"), false},
        {std::string("nul\0byte", 8), false},
        {"bell\a", false},
        {"del\x7f", false},
        {"Wide..Arc", true},
        {"v1..2", true},
        {"a..b", true},
        {"..note", true},
        {"ends..", true},
        {"...", true},
    };
    // The subfolder shows up in entries(), so it starts the list of expected names.
    std::vector<std::string> written = {"sub"};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(isPlainFileName(item.name), item.plain);
        // Saving must succeed exactly when the name is plain; a refused name must not touch the
        // disk.
        EXPECT_EQ(saveJsonFile(sample, folder, item.name), item.plain);
        Json target;
        if (item.plain) {
            EXPECT_EQ(getAppState().lastFileOperation, FileSaved);
            EXPECT_TRUE(takeMessages().empty());
            written.push_back(item.name + ".json");
            EXPECT_TRUE(std::filesystem::is_regular_file(folder / written.back()));
            // What was written must read back equal to the sample, with no report on either step.
            EXPECT_TRUE(readJsonFile(folder, written.back(), target));
            EXPECT_EQ(target, sample);
            EXPECT_TRUE(takeMessages().empty());
            continue;
        }
        // A refused save is reported once as an Error titled "JSON to File", and the later read of
        // the same name once as a Warning; both carry the same refusal text.
        EXPECT_EQ(getAppState().lastFileOperation, FileSaveFailed);
        auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].level, Error);
        EXPECT_EQ(messages[0].title, "JSON to File");
        EXPECT_EQ(messages[0].text, "Refusing a file name that is not a plain file name: " + item.name);
        EXPECT_FALSE(readJsonFile(folder, item.name, target));
        messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].level, Warning);
        EXPECT_EQ(messages[0].title, "JSON from File");
        EXPECT_EQ(messages[0].text, "Refusing a file name that is not a plain file name: " + item.name);
    }
    std::sort(written.begin(), written.end());
    // Only the plain names' files, plus "sub", may exist, so no refused name wrote anything under
    // another spelling.
    EXPECT_EQ(entries(), written);
    // "sub/inner" and "sub/../x" must not have put any file inside the subfolder.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
    EXPECT_FALSE(std::filesystem::exists(root.path / "presets" / "escape.json"));
}

TEST_F(JsonFileTest, WritesThePrettySortedFormWithANewline)
{
    // The keys are given out of order and mix cases, to show the sort is by byte: upper-case
    // "Group Name" and "Version" come before the lower-case keys.
    Json value = {{"ghosts", Json::array()}, {"Version", "Alpha"}, {"Group Name", "Ähre"},
                  {"nested", {{"b", 1.0}, {"a", {1, 2}}}}, {"empty", Json::object()}};
    const int64_t before = getAppState().lastFileOperationTime;
    ASSERT_TRUE(saveJsonFile(value, folder, "format"));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaved);
    // GE and not GT, since a save can land within the same clock tick as the earlier reading.
    EXPECT_GE(getAppState().lastFileOperationTime, before);
    // Four-space indent, non-ASCII text written as is, the float 1.0 kept as "1.0", empty
    // containers on one line, and a final newline.
    const std::string expected = "{\n"
                                 "    \"Group Name\": \"Ähre\",\n"
                                 "    \"Version\": \"Alpha\",\n"
                                 "    \"empty\": {},\n"
                                 "    \"ghosts\": [],\n"
                                 "    \"nested\": {\n"
                                 "        \"a\": [\n"
                                 "            1,\n"
                                 "            2\n"
                                 "        ],\n"
                                 "        \"b\": 1.0\n"
                                 "    }\n"
                                 "}\n";
    EXPECT_EQ(readWholeFile(folder / "format.json"), expected);

    // Overwriting replaces the whole content.
    ASSERT_TRUE(jsonToFile(Json::object(), folder, "format"));
    EXPECT_EQ(readWholeFile(folder / "format.json"), "{}\n");
}

TEST_F(JsonFileTest, AFailedWriteLeavesTheOldFileIntact)
{
    ASSERT_TRUE(jsonToFile(sample, folder, "kept"));
    const std::string old = readWholeFile(folder / "kept.json");

    // Text that is not UTF-8 cannot be written: the old file survives whole.
    Json broken = {{"Asset Type", "Ghost"}, {"Ghost Name", std::string("bad \xff\xfe name")}};
    EXPECT_FALSE(saveJsonFile(broken, folder, "kept"));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaveFailed);
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "JSON to File");
    // rfind(prefix, 0) == 0 tests that the text starts with the prefix; the rest of the text is
    // not pinned.
    EXPECT_EQ(messages[0].text.rfind("Could not serialize JSON for file: " + (folder / "kept.json").string(), 0), 0u);
    EXPECT_EQ(readWholeFile(folder / "kept.json"), old);

    // A target that cannot be replaced (here a folder of that name) leaves
    // no temporary file behind.
    std::filesystem::create_directories(folder / "taken.json" / "inside");
    EXPECT_FALSE(jsonToFile(sample, folder, "taken"));
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.rfind("Could not write file: " + (folder / "taken.json").string(), 0), 0u);
    // Only these two names are present, so the failed write removed any temporary file it had
    // made.
    EXPECT_EQ(entries(), (std::vector<std::string>{"kept.json", "taken.json"}));
    EXPECT_EQ(readWholeFile(folder / "kept.json"), old);
}

TEST_F(JsonFileTest, WritingIntoAMissingFolderIsReported)
{
    const auto missing = root.path / "nowhere";
    // The folder is not created for the save, and the call fails with an Error that names the
    // folder.
    EXPECT_FALSE(saveJsonFile(sample, missing, "x"));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaveFailed);
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Error);
    EXPECT_EQ(messages[0].text, "File path does not exist or is not a directory: " + missing.string());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(JsonFileTest, BrokenFilesAreReportedWithoutThrowing)
{
    struct Case {
        const char* label;
        std::string content;
        int level;
        std::string textStart;
    };
    const std::string parseError = "Error: [json.exception.parse_error";
    // 200000 opening brackets followed by as many closing ones make one validly nested array.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    // Every case fails to read; "null" parses but is refused as a Warning, while the others are
    // parse or range errors reported as Error.
    const std::vector<Case> cases = {
        {"empty", "", Error, parseError},
        {"trailing comma", "{\"a\": 1,}", Error, parseError},
        {"line comment", "{\"a\": 1} // note", Error, parseError},
        {"block comment", "/* c */ {\"a\": 1}", Error, parseError},
        {"text after the object", "{\"a\": 1} x", Error, parseError},
        {"two objects", "{}{}", Error, parseError},
        {"invalid utf-8", "{\"a\": \"\xc3\x28\"}", Error, parseError},
        {"huge number", "{\"a\": 1e999}", Error, "Error: [json.exception.out_of_range.406"},
        {"null", "null", Warning, "Could not parse JSON data from file (is null): "},
        // The whole file is the text: a NUL byte ends nothing.
        {"NUL at the start", std::string("\0{\"a\": 1}", 9), Error, parseError},
        {"NUL inside a string", std::string("{\"a\": \"x\0y\"}", 12), Error, parseError},
        {"NUL after the object", std::string("{\"a\": 1}\0{\"b\": 2}", 17), Error, parseError},
        {"NUL after the object, then whitespace", std::string("{\"a\": 1}\0\n", 10), Error, parseError},
        {"number then NUL", std::string("123\0abc", 7), Error, parseError},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        writeWholeFile(folder / "broken.json", item.content);
        Json target = {{"kept", 1}};
        EXPECT_FALSE(readJsonFile(folder, "broken.json", target));
        auto messages = takeMessages();
        // Checked by hand rather than with ASSERT so that one bad case reports and the loop goes
        // on to the rest instead of ending the test.
        if (messages.size() != 1u) {
            ADD_FAILURE() << "one report expected, got: " << describe(messages);
            continue;
        }
        EXPECT_EQ(messages[0].level, item.level);
        EXPECT_EQ(messages[0].title, "JSON from File");
        EXPECT_EQ(messages[0].text.rfind(item.textStart, 0), 0u) << messages[0].text;
        // Only Error reports are checked for the file name and an unchanged target; the "null"
        // warning case is not.
        if (item.level == Error) {
            EXPECT_NE(messages[0].text.find(" in file: broken.json"), std::string::npos);
            // A text that is not JSON leaves the target as it was.
            EXPECT_EQ(target, (Json{{"kept", 1}}));
        }
    }

    // Deep nesting parses (the library keeps its own stack) and is simply
    // not an object.
    writeWholeFile(folder / "deep.json", deep);
    Json target;
    // The read succeeds and fills the target with the array; the asset-type check then fails
    // because the value is not an object.
    EXPECT_TRUE(readJsonFile(folder, "deep.json", target));
    EXPECT_FALSE(matchesAssetType("Ghost", target));

    // A byte-order mark is skipped.
    writeWholeFile(folder / "bom.json", "\xef\xbb\xbf{\"Asset Type\": \"Ghost\"}");
    // The same target is reused; the read replaces the deep array with the new object.
    EXPECT_TRUE(readJsonFile(folder, "bom.json", target));
    EXPECT_TRUE(matchesAssetType("Ghost", target));
}

TEST_F(JsonFileTest, MissingFilesAndFoldersAreReported)
{
    Json target;
    // fileExists stays silent for a missing path: four calls here give only the two reports from
    // the reads.
    EXPECT_FALSE(fileExists(folder, "missing.json"));
    EXPECT_FALSE(readJsonFile(folder, "missing.json", target));
    std::filesystem::create_directories(folder / "folder.json");
    // A directory with a .json name counts as missing for both calls.
    EXPECT_FALSE(fileExists(folder, "folder.json"));
    EXPECT_FALSE(readJsonFile(folder, "folder.json", target));
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].level, Warning);
    EXPECT_EQ(messages[0].text, "File does not exist (or is a directory): " + (folder / "missing.json").string());
    EXPECT_EQ(messages[1].text, "File does not exist (or is a directory): " + (folder / "folder.json").string());
}

// A path that cannot be examined is not called missing: the reader reports
// it with the system's reason and goes on as for a missing file.
TEST_F(JsonFileTest, UnreadableFilesAreReportedWithTheirReason)
{
    // Each link points at itself, so resolving it fails with a symbolic link loop instead of a
    // not-found error.
    std::filesystem::create_symlink(folder / "loop.json", folder / "loop.json");
    std::filesystem::create_symlink(folder / "looped folder", folder / "looped folder");
    // The expected reasons come from the platform's own error texts, so the test holds on any
    // system.
    const std::string loop = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();
    const std::string tooLong = std::make_error_code(std::errc::filename_too_long).message();
    // 300 characters in one path component is longer than common filesystems allow, which gives
    // the name-too-long error.
    const std::string longName(300, 'n');
    struct Case {
        std::filesystem::path directory;
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {folder, "loop.json", loop},
        {folder / "looped folder", "preset.json", loop},
        {folder / longName, "preset.json", tooLong},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = c.directory / c.name;
        SCOPED_TRACE(path.string());
        Json target = {{"kept", 1}};
        EXPECT_FALSE(fileExists(c.directory, c.name));
        EXPECT_FALSE(readJsonFile(c.directory, c.name, target));
        EXPECT_EQ(target, (Json{{"kept", 1}}));
        auto messages = takeMessages();
        // Unlike the missing-file case, fileExists reports here too: one Warning from it and one
        // from the read, with the same text.
        ASSERT_EQ(messages.size(), 2u) << describe(messages);
        for (const auto& message : messages) {
            EXPECT_EQ(message.level, Warning);
            EXPECT_EQ(message.title, "JSON from File");
            EXPECT_EQ(message.text, "Could not read " + path.string() + ": " + c.reason);
        }
    }
}

TEST_F(JsonFileTest, KindAndVersionChecks)
{
    struct Case {
        Json data;
        bool matches;
        std::string text;
    };
    // The asset-type match is exact and case-sensitive; data that is not an object is reported as
    // having no key.
    const std::vector<Case> assetCases = {
        {Json{{"Asset Type", "Project"}}, true, ""},
        {Json::array(), false, "JSON data has no key: 'Asset Type'."},
        {Json(3), false, "JSON data has no key: 'Asset Type'."},
        {Json{{"Asset Type", 5}}, false, "JSON data has a key: 'Asset Type' that is not a string."},
        {Json{{"Asset Type", "project"}}, false,
         "JSON data has a key: 'Asset Type', but its value 'project' doesnt match the required value 'Project'."},
    };
    for (const Case& item : assetCases) {
        EXPECT_EQ(matchesAssetType("Project", item.data), item.matches) << item.data.dump();
        auto messages = takeMessages();
        if (item.matches) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Filetype Matching");
            EXPECT_EQ(messages[0].text, item.text);
        }
    }
    // hasVersionKey only checks that the key is there and holds a string; "alpha" passes here
    // though the parameter reader below refuses it.
    const std::vector<Case> versionCases = {
        {Json{{"Version", "alpha"}}, true, ""},
        {Json::object(), false, "JSON data has no key: 'Version'."},
        {Json{{"Version", 1}}, false, "JSON data has a key: 'Version' that is not a string."},
    };
    for (const Case& item : versionCases) {
        EXPECT_EQ(hasVersionKey(item.data), item.matches);
        auto messages = takeMessages();
        if (!item.matches) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Version Key");
            EXPECT_EQ(messages[0].text, item.text);
        }
    }
}
