#include "ProjectTestSupport.h"

#include "parameters/Ghost.h"
#include "parameters/ParameterChange.h"
#include "persistence/Templates.h"

#include <set>

namespace {
const std::filesystem::path templateFixtures =
    std::filesystem::path(GLIMMERDROME_TEST_FIXTURES) / "projects" / "templates";

std::shared_ptr<Parameter<int>> selectedTemplate()
{
    return pipelineParameterManager->ghosts->general->currentlySelectedGhostTemplate;
}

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
        std::filesystem::copy(templateFixtures / "ghosts", ghostsPresetsDirectory);
        std::filesystem::copy(templateFixtures / "ghostGroups", ghostGroupsPresetsDirectory);
    }
};

TEST_F(TemplatesTest, OnlyJsonPresetsBecomeTemplates)
{
    copyFixtures();
    selectedTemplate()->setValueUnrecorded(0);
    undoStack.clear();

    loadTemplates();

    EXPECT_EQ(templateNames(), (std::vector<std::string>{"Halo", "Streak"}));
    EXPECT_TRUE(wasSent({Success, "Ghost templates", "Loaded 2 ghost templates."}));
    for (const auto& ghost : ghostTemplates)
        EXPECT_TRUE(ghost->visibility->value) << ghost->getName();
    // Halo was stored hidden; making it visible is a recorded edit.
    ASSERT_EQ(undoStack.size(), 1u);
    EXPECT_EQ(undoStack.back()->getParameter(), ParameterVariant(ghostTemplates[0]->visibility));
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
    EXPECT_FALSE(ghostGroupTemplates[1]->getGhost(1)->visibility->value);
}

TEST_F(TemplatesTest, SelectedTemplateIsKeptInsideTheList)
{
    copyFixtures();
    struct Case {
        int before;
        int after;
    };
    for (const Case c : {Case{7, 1}, Case{2, 1}, Case{1, 1}, Case{0, 0}, Case{-3, 0}}) {
        selectedTemplate()->setValueUnrecorded(c.before);
        loadTemplates();
        EXPECT_EQ(selectedTemplate()->value, c.after) << c.before;
    }
}

TEST_F(TemplatesTest, EmptyFoldersAreReported)
{
    selectedTemplate()->setValueUnrecorded(5);

    loadTemplates();

    EXPECT_TRUE(ghostTemplates.empty());
    EXPECT_TRUE(ghostGroupTemplates.empty());
    EXPECT_EQ(selectedTemplate()->value, 0);
    std::vector<ReportedMessage> expected = {
        {Warning, "Ghost templates", "No ghost templates found, are they in the presets folder?"},
        {Warning, "Ghost group templates", "No ghost group templates found, are they in the presets folder?"},
    };
    EXPECT_EQ(sentMessages(), expected);
}

TEST_F(TemplatesTest, ReloadingMakesNewObjects)
{
    copyFixtures();
    loadTemplates();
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
    std::filesystem::remove_all(ghostsPresetsDirectory);
    clearMessages();

    loadTemplates();

    EXPECT_TRUE(ghostTemplates.empty());
    EXPECT_EQ(ghostGroupTemplates.size(), 2u);
    std::vector<ReportedMessage> problems = sentProblems();
    ASSERT_GE(problems.size(), 2u);
    EXPECT_EQ(problems[0].level, Error);
    EXPECT_EQ(problems[0].title, "Ghost templates");
    EXPECT_NE(problems[0].text.find(ghostsPresetsDirectory.string()), std::string::npos);
    EXPECT_EQ(problems[1],
              (ReportedMessage{Warning, "Ghost templates", "No ghost templates found, are they in the presets folder?"}));
}
} // namespace
