/*
 * Drives loadTemplates against preset folders that are either filled from fixture files or written
 * on the spot, then checks the ghost and ghost group template lists, the selected-template
 * parameter, the undo stack and the messages sent. Each test starts from the ProjectTest fixture's
 * preset directories. copyFixtures fills them; tests that write their own files skip it, so only
 * those files are read. The helpers read the shared parameter manager and the template lists that
 * loadTemplates fills, so they give meaningful results only after the load they check.
 */
#include "ProjectTestSupport.h"

#include "parameters/Ghost.h"
#include "parameters/ParameterChange.h"
#include "persistence/Templates.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {
// Root of the template fixtures. Its ghosts and ghostGroups subfolders are copied by copyFixtures,
// and the bad-preset test reads them to build edited copies.
const std::filesystem::path templateFixtures =
    std::filesystem::path(GLIMMERDROME_TEST_FIXTURES) / "projects" / "templates";

// Returned as the shared parameter, so tests can set it without recording and can also read what
// loadTemplates left in it.
std::shared_ptr<Parameter<int>> selectedTemplate()
{
    return pipelineParameterManager->ghosts->general->currentlySelectedGhostTemplate;
}

// Names come in the order the list holds them, so comparing against a vector also pins down the
// load order.
std::vector<std::string> templateNames()
{
    std::vector<std::string> names;
    for (const auto& ghost : ghostTemplates)
        names.push_back(ghost->getName());
    return names;
}

class TemplatesTest : public ProjectTest {
protected:
    // Two ghost presets, a README.txt and a Ring.JSON; a group preset and one
    // without a name.
    void copyFixtures() const
    {
        // With no copy options, std::filesystem::copy copies the entries directly inside each
        // fixture folder into the preset directory.
        std::filesystem::copy(templateFixtures / "ghosts", ghostsPresetsDirectory);
        std::filesystem::copy(templateFixtures / "ghostGroups", ghostGroupsPresetsDirectory);
    }
};

TEST_F(TemplatesTest, OnlyJsonPresetsBecomeTemplates)
{
    copyFixtures();
    // Selection and undo history are reset first, so the single undo entry checked below can only
    // come from the load.
    selectedTemplate()->setValueUnrecorded(0);
    undoStack.clear();

    loadTemplates();

    EXPECT_EQ(templateNames(), (std::vector<std::string>{"Halo", "Streak"}));
    EXPECT_TRUE(wasSent({Success, "Ghost templates", "Loaded 2 ghost templates."}));
    for (const auto& ghost : ghostTemplates)
        EXPECT_TRUE(ghost->visibility->value) << ghost->getName();
    // Halo was stored hidden; making it visible is a recorded edit.
    ASSERT_EQ(undoStack.size(), 1u);
    // Compared as a ParameterVariant, so the entry must point at the first template's own
    // visibility parameter object.
    EXPECT_EQ(undoStack.back()->getParameter(), ParameterVariant(ghostTemplates[0]->visibility));
    // README.txt and Ring.JSON are skipped without any message, so a file with an upper-case
    // extension does not count as a JSON preset.
    for (const ReportedMessage& message : sentMessages()) {
        EXPECT_EQ(message.text.find("README"), std::string::npos) << message;
        EXPECT_EQ(message.text.find("Ring"), std::string::npos) << message;
    }

    ASSERT_EQ(ghostGroupTemplates.size(), 2u);
    EXPECT_TRUE(wasSent({Success, "Ghost group templates", "Loaded 2 Ghost Group templates."}));
    // A group preset without "Group Name" still becomes an empty template.
    EXPECT_EQ(ghostGroupTemplates[0]->getName(), "Ghost Group Template");
    EXPECT_EQ(ghostGroupTemplates[0]->size(), 0u);
    EXPECT_TRUE(wasSent({Error, "Ghost Group Deserialization", "Could not find group name."}));
    EXPECT_EQ(ghostGroupTemplates[1]->getName(), "Pair");
    ASSERT_EQ(ghostGroupTemplates[1]->size(), 2u);
    // A ghost inside a group keeps its stored hidden state; only top-level templates are made
    // visible.
    EXPECT_FALSE(ghostGroupTemplates[1]->getGhost(1)->visibility->value);
}

TEST_F(TemplatesTest, BadPresetsAreReportedAndNeverStopTheLoad)
{
    using nlohmann::json;
    // Every bad preset is derived from the valid Streak fixture, so each one differs in a single
    // field. No fixtures are copied, so the folders hold only these files.
    json streak = json::parse(readWholeFile(templateFixtures / "ghosts" / "Streak.json"));
    json future = streak;
    future["Version"] = "Bravo";
    future["Ghost Name"]["value"]["string"] = "Future";
    json wild = streak;
    wild["Ghost Name"]["value"]["string"] = "Wild";
    wild["Ghost Distance"]["value"]["float"] = 7.5;
    json project = streak;
    project["Asset Type"] = "Project";
    // Cut off after the first member, so the text is not valid JSON.
    writeWholeFile(ghostsPresetsDirectory / "Broken.json", "{\"Asset Type\": \"Ghost\",");
    writeWholeFile(ghostsPresetsDirectory / "Future.json", future.dump(4));
    writeWholeFile(ghostsPresetsDirectory / "Project.json", project.dump(4));
    writeWholeFile(ghostsPresetsDirectory / "Wild.json", wild.dump(4));
    json futureGroup = json::parse(readWholeFile(templateFixtures / "ghostGroups" / "Pair.json"));
    futureGroup["Version"] = "Bravo";
    writeWholeFile(ghostGroupsPresetsDirectory / "Future group.json", futureGroup.dump(4));

    loadTemplates();

    // A preset of another version is refused inside: a default ghost remains.
    ASSERT_EQ(templateNames(), (std::vector<std::string>{"Ghost Template", "Wild"}));
    // Files load in name order. Broken and Project are dropped, Future stays as a default ghost
    // named Ghost Template, and Wild keeps its place with its stored 7.5 distance brought to 1.0.
    EXPECT_EQ(ghostTemplates[0]->distance->value, 1.0f);
    EXPECT_EQ(ghostTemplates[1]->distance->value, 1.0f);
    EXPECT_TRUE(wasSent({Error, "Ghost Deserialization", "Could not load ghost from file: Broken.json"}));
    EXPECT_TRUE(wasSent({Error, "Ghost Deserialization", "Ghost seems to be from the future."}));
    EXPECT_TRUE(wasSent({Error, "Ghost Deserialization", "File 'Project.json' does not seem to contain Ghost data."}));
    // The count includes the default ghost left by the refused version, so two are reported even
    // though only Wild came through intact.
    EXPECT_TRUE(wasSent({Success, "Ghost templates", "Loaded 2 ghost templates."}));
    // Exactly one warning naming Ghost Distance is expected: the clamp on Wild, reported once.
    int clamped = 0;
    for (const ReportedMessage& message : sentProblems())
        clamped += message.level == Warning && message.text.find("Ghost Distance") != std::string::npos;
    EXPECT_EQ(clamped, 1);

    // The group preset of another version still yields one template, which is left with no ghosts.
    ASSERT_EQ(ghostGroupTemplates.size(), 1u);
    EXPECT_EQ(ghostGroupTemplates[0]->size(), 0u);
    EXPECT_TRUE(wasSent({Error, "Ghost Group Deserialization", "Ghost Group seems to be from the future."}));
}

TEST_F(TemplatesTest, SelectedTemplateIsKeptInsideTheList)
{
    copyFixtures();
    struct Case {
        int before;
        int after;
    };
    // Two fixture ghosts give valid indices 0 and 1. A start of 7 or 2 falls back to 1, -3 rises
    // to 0, and in-range values stay. Each round reloads without clearing, so it also checks that
    // repeated loads give the same result.
    for (const Case c : {Case{7, 1}, Case{2, 1}, Case{1, 1}, Case{0, 0}, Case{-3, 0}}) {
        selectedTemplate()->setValueUnrecorded(c.before);
        loadTemplates();
        EXPECT_EQ(selectedTemplate()->value, c.after) << c.before;
    }
}

TEST_F(TemplatesTest, EmptyFoldersAreReported)
{
    // Out of range for any list, and the folders are empty here; the load must bring it back to 0.
    selectedTemplate()->setValueUnrecorded(5);

    loadTemplates();

    EXPECT_TRUE(ghostTemplates.empty());
    EXPECT_TRUE(ghostGroupTemplates.empty());
    EXPECT_EQ(selectedTemplate()->value, 0);
    std::vector<ReportedMessage> expected = {
        {Warning, "Ghost templates", "No ghost templates found, are they in the presets folder?"},
        {Warning, "Ghost group templates", "No ghost group templates found, are they in the presets folder?"},
    };
    // The whole message list is compared, so no other message may be sent.
    EXPECT_EQ(sentMessages(), expected);
}

TEST_F(TemplatesTest, ReloadingMakesNewObjects)
{
    copyFixtures();
    loadTemplates();
    // Ghost and group ids share one set, so the test fails if a new object of either kind reuses
    // any earlier id.
    std::set<int> firstIds;
    for (const auto& ghost : ghostTemplates)
        firstIds.insert(ghost->getId());
    for (const auto& group : ghostGroupTemplates)
        firstIds.insert(group->getId());

    loadTemplates();

    EXPECT_EQ(ghostTemplates.size(), 2u);
    EXPECT_EQ(ghostGroupTemplates.size(), 2u);
    for (const auto& ghost : ghostTemplates)
        EXPECT_FALSE(firstIds.count(ghost->getId()));
    for (const auto& group : ghostGroupTemplates)
        EXPECT_FALSE(firstIds.count(group->getId()));
}

TEST_F(TemplatesTest, VanishedFolderIsReportedAndLeavesTheListEmpty)
{
    copyFixtures();
    loadTemplates();
    // Only the ghost folder is removed. The group folder stays, so the group list reloads as
    // before.
    std::filesystem::remove_all(ghostsPresetsDirectory);
    // Drops the first load's messages, so problems[0] belongs to the reload.
    clearMessages();

    loadTemplates();

    EXPECT_TRUE(ghostTemplates.empty());
    EXPECT_EQ(ghostGroupTemplates.size(), 2u);
    std::vector<ReportedMessage> problems = sentProblems();
    ASSERT_GE(problems.size(), 2u);
    EXPECT_EQ(problems[0].level, Error);
    EXPECT_EQ(problems[0].title, "Ghost templates");
    // The error must name the removed folder's path; the rest of its wording is left open.
    EXPECT_NE(problems[0].text.find(ghostsPresetsDirectory.string()), std::string::npos);
    EXPECT_EQ(problems[1],
              (ReportedMessage{Warning, "Ghost templates", "No ghost templates found, are they in the presets folder?"}));
}
} // namespace
