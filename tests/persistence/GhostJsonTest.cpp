/*
 * Exercises the JSON form of ghosts and ghost groups in three shapes: files in the preset folders,
 * compact one-line strings and in-memory Json objects. Each test gets its own TemporaryRoot and a
 * cleared history and message list. Each checks the returned flag together with the exact level,
 * title and text of every message drained through takeMessages. Recurring rules are checked
 * throughout. Text that does not parse leaves its target untouched. A group read always builds new
 * ghosts. A missing parameter is warned about while the others still load. Content errors in a
 * group object may empty the group even when its name is kept.
 */
#include "parameters/TestSupport.h"
#include "persistence/GhostJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

class GhostJsonTest : public ::testing::Test {
protected:
    // The TemporaryRoot member is constructed before SetUp, so the paths already point at the
    // fresh root here.
    void SetUp() override { resetParameterState(); }

    // Hand-written group files that tests copy into the preset folder before loading.
    static std::filesystem::path fixture(const std::string& name)
    {
        return std::filesystem::path(GLIMMERDROME_TEST_FIXTURES) / "params" / "ghostGroups" / name;
    }

    TemporaryRoot root;
};

// A minimal accepted group object. Passing null omits the "ghosts" key entirely, which reaches the
// "no ghosts" branch rather than an empty array.
Json groupObject(Json ghosts)
{
    Json data = {{"Version", "Alpha"}, {"Group Name", "Group"}};
    if (!ghosts.is_null())
        data["ghosts"] = std::move(ghosts);
    return data;
}

} // namespace

TEST_F(GhostJsonTest, AHandWrittenGroupFileReadsAndWritesBackByteForByte)
{
    // The loaders take a bare file name and look it up in the preset folder, so the fixture is
    // copied there first.
    std::filesystem::copy_file(fixture("Halo Ring.json"), ghostGroupsPresetsDirectory / "Halo Ring.json");
    auto group = std::make_shared<GhostGroup>("before");
    // The id is recorded to show that loading keeps the group object's identity and only replaces
    // its contents.
    const int id = group->getId();
    ASSERT_TRUE(loadGhostGroupFromFile(group, "Halo Ring.json"));
    auto messages = takeMessages();
    EXPECT_TRUE(messages.empty()) << describe(messages);
    EXPECT_EQ(getAppState().lastFileOperation, FileLoaded);

    EXPECT_EQ(group->getId(), id);
    EXPECT_EQ(group->getName(), "Halo & Ring");
    ASSERT_EQ(group->size(), 1u);
    const auto ghost = group->getGhost(0);
    EXPECT_EQ(ghost->name->value, "Lichtkranz – Å");
    EXPECT_EQ(ghost->multiCount->value, 12);
    EXPECT_EQ(ghost->dispersionType->value, AngledCross);
    EXPECT_EQ(ghost->multiMirrorAxis->value, MirrorAxisHorizontal);
    EXPECT_EQ(ghost->selectedTab->value, TabDispersion);
    EXPECT_EQ(ghost->centerLinesDistance->value, 0.33f);
    EXPECT_TRUE(ghost->color->value == Color(0.4f, 1.0f, 0.75f, 1.0f));
    EXPECT_TRUE(ghost->offset->value == LinkedPair<float>(-0.5f, 0.125f));
    EXPECT_TRUE(ghost->dimensions->value == LinkedPair<float>(0.25f, 0.25f, true));
    // A favorited flag in the file also registers the parameter in favoriteParameters.
    EXPECT_TRUE(ghost->visibility->favorited);
    EXPECT_EQ(favoriteParameters.size(), 1u);

    // The given name gets ".json" appended, as the next check on "Halo Ring copy.json" shows.
    saveGhostGroupToFile(*group, "Halo Ring copy");
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Success);
    EXPECT_EQ(messages[0].title, "Ghost Group Serialization");
    EXPECT_EQ(messages[0].text, "Ghost Group saved to file: Halo Ring copy");
    // Byte equality with the hand-written fixture pins the writer's indentation, key order and
    // escaping.
    EXPECT_EQ(readWholeFile(ghostGroupsPresetsDirectory / "Halo Ring copy.json"),
              readWholeFile(fixture("Halo Ring.json")));

    // The compact text carries the same object without any layout.
    std::string text = "old";
    // The overload taking a string writes into it, replacing "old"; the one-argument form used
    // below returns the text instead.
    ghostGroupToString(*group, text);
    // rfind at position 0 is a starts-with test. The keys come out alphabetically, Group Name,
    // Version and then ghosts, not in any written order.
    EXPECT_EQ(text.rfind(R"({"Group Name":"Halo & Ring","Version":"Alpha","ghosts":[{"Ghost Apply Black Hole)", 0),
              0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Non-ASCII text stays raw UTF-8 rather than being escaped.
    EXPECT_NE(text.find("Lichtkranz – Å"), std::string::npos);
    GhostGroup fromText("other");
    EXPECT_TRUE(ghostGroupFromString(fromText, text));
    EXPECT_EQ(ghostGroupToString(fromText), text);
    // Reading the text creates a new ghost instead of sharing the loaded one.
    EXPECT_NE(fromText.getGhost(0), ghost);
}

TEST_F(GhostJsonTest, TextThatIsNotJsonLeavesTheGroupAlone)
{
    GhostGroup group("Kept");
    group.addGhost(std::make_shared<Ghost>("Ghost"));
    EXPECT_FALSE(ghostGroupFromString(group, "{\"Group Name\": "));
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, Error);
    EXPECT_EQ(messages[0].title, "Ghost Group Deserialization");
    // Only the prefix is compared, because the rest is the JSON library's own parse message.
    EXPECT_EQ(messages[0].text.rfind("Could not parse string into JSON: [json.exception.parse_error", 0), 0u);
    EXPECT_EQ(group.size(), 1u);
    EXPECT_EQ(group.getName(), "Kept");

    // A name that is not UTF-8 cannot be written as text: the text stays.
    group.setName("bad \xc3");
    std::string text = "previous";
    ghostGroupToString(group, text);
    EXPECT_EQ(text, "previous");
    // The failed write reports exactly one message.
    EXPECT_EQ(takeMessages().size(), 1u);
}

// The whole byte sequence is the text: a NUL byte anywhere, or anything but
// whitespace after the value, makes it no JSON, and every reader then reports
// and leaves its target exactly as it was.
TEST_F(GhostJsonTest, TextsWithANulByteAreNotJsonForAnyReader)
{
    using namespace std::string_literals;
    auto saved = std::make_shared<Ghost>("Saved");
    saved->brightness->setValueUnrecorded(0.25f);
    GhostGroup savedGroup("Saved");
    savedGroup.addGhost(saved);
    // "Asset Type" is set before serializing, as the file loaders expect it; the good texts are
    // these objects dumped with four-space indent.
    Json ghostFile = {{"Asset Type", "Ghost"}};
    ghostToJson(*saved, ghostFile);
    Json groupFile = {{"Asset Type", "Ghost Group"}};
    ghostGroupToJson(savedGroup, groupFile);

    // The damaged forms of one good text.
    const auto damaged = [](const std::string& good) {
        std::string inString = good;
        // Puts the NUL two bytes into the first "Saved", inside a string value.
        inString.insert(inString.find("Saved") + 2, 1, '\0');
        return std::vector<std::pair<std::string, std::string>>{
            {"NUL at the start", "\0"s + good},
            {"NUL inside a string", inString},
            {"NUL after the value", good + "\0"s + "{\"Group Name\": \"Other\"}"},
            {"NUL and whitespace after the value", good + "\0\n"s},
            {"text after the value", good + " x"},
            {"number then NUL", "123\0 and more"s},
        };
    };

    struct Reader {
        std::string name;
        std::string good;
        // Reads the text into a target that starts as "Kept" with one ghost
        // at brightness 1; gives the reader's result and whether the target
        // is still exactly that.
        std::function<std::pair<bool, bool>(const std::string& text)> read;
        std::vector<std::pair<int, std::string>> messages; // title and text start
    };
    // Each reader call gets a fresh target, so one damaged text cannot affect the next check.
    const auto keptGroup = [] {
        auto group = std::make_shared<GhostGroup>("Kept");
        group->addGhost(std::make_shared<Ghost>("Kept"));
        return group;
    };
    // The ghost is compared by pointer, so swapping in an equal new ghost still counts as a
    // change.
    const auto unchanged = [](const GhostGroup& group, const std::shared_ptr<Ghost>& ghost) {
        return group.getName() == "Kept" && group.size() == 1 && group.getGhost(0) == ghost &&
               ghost->name->value == "Kept" && ghost->brightness->value == 1.0f;
    };
    const std::vector<Reader> readers = {
        {"ghost file", ghostFile.dump(4),
         [&](const std::string& text) {
             // The file readers expect two messages, the parse error followed by the
             // could-not-load report; the string reader expects only the parse error.
             writeWholeFile(ghostsPresetsDirectory / "damaged.json", text);
             auto ghost = std::make_shared<Ghost>("Kept");
             const bool read = loadGhostFromFile(ghost, "damaged.json");
             return std::pair(read, ghost->name->value == "Kept" && ghost->brightness->value == 1.0f);
         },
         {{Error, "Error: [json.exception.parse_error"}, {Error, "Could not load ghost from file: damaged.json"}}},
        {"ghost group file", groupFile.dump(4),
         [&](const std::string& text) {
             writeWholeFile(ghostGroupsPresetsDirectory / "damaged.json", text);
             auto group = keptGroup();
             const auto ghost = group->getGhost(0);
             const bool read = loadGhostGroupFromFile(group, "damaged.json");
             return std::pair(read, unchanged(*group, ghost));
         },
         {{Error, "Error: [json.exception.parse_error"},
          {Error, "Could not load Ghost Group from file: damaged.json"}}},
        {"compact group text", ghostGroupToString(savedGroup),
         [&](const std::string& text) {
             auto group = keptGroup();
             const auto ghost = group->getGhost(0);
             const bool read = ghostGroupFromString(*group, text);
             return std::pair(read, unchanged(*group, ghost));
         },
         {{Error, "Could not parse string into JSON: [json.exception.parse_error"}}},
    };
    // Each reader faces every damaged form of its own good text, then the good text itself.
    for (const Reader& reader : readers) {
        for (const auto& [label, text] : damaged(reader.good)) {
            SCOPED_TRACE(reader.name + ": " + label);
            const auto [read, untouched] = reader.read(text);
            EXPECT_FALSE(read);
            EXPECT_TRUE(untouched);
            const auto messages = takeMessages();
            EXPECT_EQ(messages.size(), reader.messages.size()) << describe(messages);
            // Bounded by the shorter list, so a count mismatch is reported once and never indexes
            // past either list.
            for (size_t i = 0; i < std::min(messages.size(), reader.messages.size()); ++i) {
                EXPECT_EQ(messages[i].level, reader.messages[i].first);
                EXPECT_EQ(messages[i].text.rfind(reader.messages[i].second, 0), 0u) << messages[i].text;
            }
        }
        // The good text itself is read.
        const auto [read, untouched] = reader.read(reader.good);
        EXPECT_TRUE(read) << reader.name;
        // Reading the good text must change the target to "Saved" with brightness 0.25, so
        // "untouched" is expected false.
        EXPECT_FALSE(untouched) << reader.name;
        const auto messages = takeMessages();
        EXPECT_TRUE(messages.empty()) << describe(messages);
    }
}

TEST_F(GhostJsonTest, GroupObjectsAreCheckedMemberByMember)
{
    Json ghostData;
    // A valid ghost object used to fill the arrays in the cases below.
    ghostToJson(Ghost("Inner"), ghostData);
    struct Case {
        const char* label;
        Json data;
        bool result;
        int level;
        std::string text;
        size_t ghosts;
        std::string name;
    };
    // In "no ghosts" the read succeeds with Info and the group is emptied and renamed. In "future"
    // it fails, the name is kept and the old ghost is still dropped. A number among the ghosts
    // only skips that entry, so two ghosts load and the read still succeeds.
    const std::vector<Case> cases = {
        {"no ghosts", groupObject(nullptr), true, Info, "JSON appears to contain no ghosts.", 0, "Group"},
        {"future", Json{{"Version", "Beta"}, {"Group Name", "G"}}, false, Error,
         "Ghost Group seems to be from the future.", 0, "Start"},
        {"no version", Json{{"Group Name", "G"}}, false, Error, "Ghost Group does not have a version key.", 0,
         "Start"},
        {"no name", Json{{"Version", "Alpha"}}, false, Error, "Could not find group name.", 0, "Start"},
        {"name a number", Json{{"Version", "Alpha"}, {"Group Name", 4}}, false, Error, "Group name is not a string.", 0,
         "Start"},
        {"ghosts an object", groupObject(Json::object()), false, Error, "Ghosts are not an array!", 0, "Group"},
        {"a number among ghosts", groupObject(Json::array({ghostData, 5, ghostData})), true, Error,
         "Ghost is not an object!", 2, "Group"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.label);
        GhostGroup group("Start");
        group.addGhost(std::make_shared<Ghost>("Old"));
        // Drains messages from building the group so only ghostGroupFromJson's reports are
        // searched.
        takeMessages();
        EXPECT_EQ(ghostGroupFromJson(group, item.data), item.result);
        EXPECT_EQ(group.size(), item.ghosts);
        EXPECT_EQ(group.getName(), item.name);
        bool found = false;
        // Other messages may also be sent; the case only needs one matching message.
        for (const auto& message : takeMessages())
            found = found || (message.level == item.level && message.text == item.text &&
                              message.title == "Ghost Group Deserialization");
        EXPECT_TRUE(found) << item.text;
    }
}

TEST_F(GhostJsonTest, GhostsReadFromAGroupAreAlwaysNew)
{
    GhostGroup source("Source");
    source.addGhost(std::make_shared<Ghost>("One"));
    Json data;
    ghostGroupToJson(source, data);
    GhostGroup first("a");
    GhostGroup second("b");
    ghostGroupFromJson(first, data);
    ghostGroupFromJson(second, data);
    // Two reads of the same data give ghosts with distinct ids, neither being the source's ghost.
    EXPECT_NE(first.getGhost(0)->getId(), second.getGhost(0)->getId());
    EXPECT_NE(first.getGhost(0), source.getGhost(0));

    Json empty;
    ghostGroupToJson(GhostGroup("Nothing"), empty);
    // An empty group is written without a "ghosts" key, not with an empty array.
    EXPECT_FALSE(empty.contains("ghosts"));
}

TEST_F(GhostJsonTest, AGhostObjectWithAMissingParameterLoadsTheRest)
{
    Ghost source("Source");
    source.brightness->setValueUnrecorded(1.5f);
    source.color->setValueUnrecorded(Color(1, 0, 0, 1));
    Json data;
    ghostToJson(source, data);
    // One parameter is removed, one is replaced by a plain number, and an unknown member is added,
    // to test three kinds of damage at once.
    data.erase("Ghost Color");
    data["Ghost Size"] = 3;
    data["Unknown Member"] = {{"x", 1}};

    Ghost target("Target");
    target.color->setValueUnrecorded(Color(0, 0, 1, 1));
    ghostFromJson(target, data);
    EXPECT_EQ(target.brightness->value, 1.5f);
    EXPECT_EQ(target.name->value, "Source");
    // The missing colour leaves the target's own blue in place, while the name is taken from the
    // data.
    EXPECT_TRUE(target.color->value == Color(0, 0, 1, 1));
    auto messages = takeMessages();
    // The unknown member sends no message, so only the two damaged parameters are reported.
    ASSERT_EQ(messages.size(), 2u) << describe(messages);
    EXPECT_EQ(messages[0].text, "Could not find parameter: Ghost Color");
    EXPECT_EQ(messages[0].level, Warning);
    EXPECT_EQ(messages[0].title, "Ghost Deserialization");
    EXPECT_EQ(messages[1].text, "Parameter is not a JSON object: Ghost Size");
}

TEST_F(GhostJsonTest, GhostPresetsAreNamedByTheGhostAndStayInTheirFolder)
{
    auto ghost = std::make_shared<Ghost>("Lens Ring");
    ghost->brightness->setValueUnrecorded(0.25f);
    // The file name comes from the ghost's name value, not from a parameter.
    saveGhostToFile(ghost);
    EXPECT_TRUE(std::filesystem::exists(ghostsPresetsDirectory / "Lens Ring.json"));
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Ghost saved to file: Lens Ring");
    EXPECT_EQ(messages[0].title, "Ghost Serialization");

    auto loaded = std::make_shared<Ghost>("Placeholder");
    EXPECT_TRUE(loadGhostFromFile(loaded, "Lens Ring.json"));
    EXPECT_EQ(loaded->brightness->value, 0.25f);
    EXPECT_EQ(loaded->name->value, "Lens Ring");

    // Names with a parent step, a subfolder or an absolute path are refused; the second of the two
    // messages is the warning.
    for (const std::string name : {"../Escaped", "sub/Ghost", "/tmp/Absolute"}) {
        ghost->name->setValueUnrecorded(name);
        takeMessages();
        saveGhostToFile(ghost);
        messages = takeMessages();
        ASSERT_EQ(messages.size(), 2u) << name;
        EXPECT_EQ(messages[1].level, Warning);
        EXPECT_EQ(messages[1].text, "Could not save ghost to file: " + name);
    }
    // No file may appear outside the ghost preset folder.
    EXPECT_FALSE(std::filesystem::exists(root.path / "presets" / "Escaped.json"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/Absolute.json"));
}

TEST_F(GhostJsonTest, LoadersReportWrongKindsAndVersions)
{
    writeWholeFile(ghostsPresetsDirectory / "future.json",
                   R"({"Asset Type": "Ghost", "Version": "Beta", "Ghost Brightness": {}})");
    auto ghost = std::make_shared<Ghost>("Ghost");
    // A newer version still returns true but applies nothing, so brightness keeps its default 1.0,
    // with one message.
    EXPECT_TRUE(loadGhostFromFile(ghost, "future.json"));
    EXPECT_EQ(ghost->brightness->value, 1.0f);
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Ghost seems to be from the future.");

    writeWholeFile(ghostGroupsPresetsDirectory / "project.json", R"({"Asset Type": "Project", "Version": "Alpha"})");
    auto group = std::make_shared<GhostGroup>("Untouched");
    group->addGhost(ghost);
    // A file of another asset type is refused and leaves the group alone. lastFileOperation stays
    // FileLoaded because the file itself was read.
    EXPECT_FALSE(loadGhostGroupFromFile(group, "project.json"));
    EXPECT_EQ(getAppState().lastFileOperation, FileLoaded);
    EXPECT_EQ(group->size(), 1u);
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Filetype Matching");
    EXPECT_EQ(messages[1].level, Error);
    EXPECT_EQ(messages[1].title, "Ghost Group Deserialization");
    EXPECT_EQ(messages[1].text, "File 'project.json' does not seem to contain GhostGroup data.");

    writeWholeFile(ghostGroupsPresetsDirectory / "future.json",
                   R"({"Asset Type": "Ghost Group", "Version": "Beta", "Group Name": "Later"})");
    // A future group file succeeds but clears the ghosts and keeps the existing name.
    EXPECT_TRUE(loadGhostGroupFromFile(group, "future.json"));
    EXPECT_EQ(group->size(), 0u);
    EXPECT_EQ(group->getName(), "Untouched");

    EXPECT_FALSE(loadGhostGroupFromFile(group, "absent.json"));
    // Only a file that cannot be opened sets FileLoadFailed.
    EXPECT_EQ(getAppState().lastFileOperation, FileLoadFailed);
    messages = takeMessages();
    EXPECT_TRUE(containsMessage(messages, Error, "Ghost Group Deserialization",
                                "Could not load Ghost Group from file: absent.json"));
}
