/*
 * Builds the real pipeline catalogue, interface catalogue and Ghost, and checks them against the
 * fixture tables and the global state that construction touches. That state is the parameter id
 * counter, the favourites list, the undo stack, queued messages, and the app state's render and
 * file-operation fields. Ids come from parameterIdCounter in creation order, so each row's order
 * column is compared as an offset from the counter's value before construction. Building a
 * PipelineParameterManager also tries to load the "default" ghost group preset. Each test
 * therefore either expects the missing-file error or writes a preset first.
 */
#include "parameters/CatalogueTable.h"
#include "parameters/Ghost.h"
#include "parameters/ParameterManagers.h"
#include "parameters/TestSupport.h"
#include "persistence/GhostJson.h"

#include <gtest/gtest.h>

namespace {

class CatalogueTest : public ::testing::Test {
protected:
    // Clears the shared globals so counts, ids and stacks start fresh in every test.
    void SetUp() override { resetParameterState(); }
    // Being a fixture member, it is constructed before SetUp and lives until the test ends.
    // Whether it holds a default.json decides what the ghosts list loads.
    TemporaryRoot root;
};

// Counts the group itself plus every nested group, so a root with two childless children gives 3.
int countGroups(const ParameterManager& group)
{
    int count = 1;
    for (const auto& child : group.subManagers)
        count += countGroups(*child);
    return count;
}

} // namespace

TEST_F(CatalogueTest, ProjectCatalogueMatchesTheTablesInCreationOrder)
{
    // Read before construction, so row.order 0 maps to firstId.
    const int firstId = parameterIdCounter;
    auto catalogue = std::make_shared<PipelineParameterManager>();
    const auto rows = readCatalogue("project-catalogue.txt");
    ASSERT_EQ(rows.size(), 86u);

    const auto all = catalogue->collectParameters();
    ASSERT_EQ(all.size(), 86u);
    EXPECT_EQ(countGroups(*catalogue), 25);
    // The counter ends exactly 86 past its start, so building the catalogue creates no parameters
    // beyond the table's.
    EXPECT_EQ(parameterIdCounter, firstId + 86);

    for (const CatalogueRow& row : rows) {
        auto found = catalogue->findParameter(row.name);
        ASSERT_TRUE(found.has_value()) << row.name;
        expectMatchesRow(*found, row);
        EXPECT_EQ(getParameterId(*found), firstId + row.order) << row.name;
        // Checks that the found parameter sits directly in its row's group, not merely somewhere
        // in the tree.
        const ParameterManager* group = groupAt(*catalogue, row.group);
        ASSERT_NE(group, nullptr) << row.group;
        bool ownParameter = false;
        for (const auto& parameter : group->parameters)
            ownParameter = ownParameter || parameter == *found;
        EXPECT_TRUE(ownParameter) << row.name << " in " << row.group;
        // Construction replaces the Ghosts List value with the loaded or fallback group, so that
        // parameter is not at its default.
        if (row.name != "Ghosts List")
            std::visit([&](const auto& held) { EXPECT_TRUE(held->isDefault()) << row.name; }, *found);
    }
}

TEST_F(CatalogueTest, NewProjectCatalogueMarksFavouritesDescribesAndLoadsTheInitialGroup)
{
    // A favourite already in the global list. Construction appends its three marks after it,
    // giving 4 entries with the earlier one still first, and records none of them.
    favoriteParameters.push_back(ParameterVariant(makeParameter("Earlier Favourite", 1, 0, 2)));
    auto catalogue = std::make_shared<PipelineParameterManager>();

    ASSERT_EQ(favoriteParameters.size(), 4u);
    EXPECT_EQ(getParameterName(favoriteParameters[1]), "Flaremap Position");
    EXPECT_EQ(getParameterName(favoriteParameters[2]), "Glow Precision");
    EXPECT_EQ(getParameterName(favoriteParameters[3]), "Ghosts Precision");
    EXPECT_TRUE(catalogue->glow->glowPrecision->favorited);
    EXPECT_TRUE(undoStack.empty());

    int described = 0;
    for (const auto& parameter : catalogue->collectParameters())
        described += getParameterDescription(parameter).empty() ? 0 : 1;
    // 22 of the 86 parameters carry a description.
    EXPECT_EQ(described, 22);
    EXPECT_EQ(catalogue->camera->lens->lensTextureMaskSize->description,
              "A circular mask is applied onto the lens texture This value decides how big this mask will be.");
    EXPECT_EQ(catalogue->ghosts->texture->ghostTexturePrecision->description,
              "Determines how the images resolution is reduced before further processing. 'FULL' means no "
              "reduction, 'MINIMUM' results in a resolution 1/16th of the original image.");
    EXPECT_EQ(catalogue->advancedDeflicker->description, "Small light sources require additional deflickering");

    // No default.json in this root: an empty group named "default".
    auto messages = takeMessages();
    EXPECT_TRUE(containsMessage(messages, Error, "Ghost Group Deserialization",
                                "Could not load Ghost Group from file: default.json"))
        << describe(messages);
    // A missing file still ends with a render request, and lastFileOperation records the failure.
    EXPECT_EQ(getAppState().lastFileOperation, FileLoadFailed);
    const GhostGroup& list = catalogue->ghosts->general->ghostsList->value;
    EXPECT_EQ(list.getName(), "default");
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(getAppState().renderRequested);

    // Only the current value came from the load attempt. The default still carries the name
    // "Active Ghosts", so a reset brings that name back.
    resetParameterToDefault(catalogue->ghosts->general->ghostsList);
    EXPECT_EQ(catalogue->ghosts->general->ghostsList->value.getName(), "Active Ghosts");
}

TEST_F(CatalogueTest, GroupsKeepTheirMixedItemOrder)
{
    auto catalogue = std::make_shared<PipelineParameterManager>();
    using Items = std::vector<ParameterManagerItem>;
    const auto P = ManagerItemParameter;
    const auto G = ManagerItemSubManager;
    // items records the kind of each entry in the order it was added, separately from the
    // parameters and subManagers lists. The root added seven groups before its five parameters.
    EXPECT_EQ(catalogue->items, (Items{G, G, G, G, G, G, G, P, P, P, P, P}));
    EXPECT_EQ(catalogue->lensDirt->generator->items, (Items{P, P, G, G, P}));
    EXPECT_EQ(catalogue->composite->items, (Items{P, P, G, P}));
    EXPECT_EQ(catalogue->camera->items, (Items{P, P, P, G, G, G}));

    // Collecting follows the lists: own parameters before nested groups'.
    const auto all = catalogue->collectParameters();
    // Although the root's groups came first in items, its five own parameters fill indices 0 to 4,
    // and index 5 is the first parameter of a nested group.
    EXPECT_EQ(getParameterName(all[0]), "Override Background Texture Name");
    EXPECT_EQ(getParameterName(all[4]), "Prevent Tiling");
    EXPECT_EQ(getParameterName(all[5]), "Override Lens Texture");
    const auto composite = catalogue->composite->collectParameters();
    // The composite group's items run P,P,G,P, so its third own parameter still comes before the
    // nested group's parameters, at index 2.
    EXPECT_EQ(getParameterName(composite[2]), "Combine with Background");
    EXPECT_EQ(getParameterName(composite[3]), "ACES a");
    const auto generator = catalogue->lensDirt->generator->collectParameters();
    EXPECT_EQ(getParameterName(generator[2]), "Lens Dirt Bending");

    // Two groups share the name "Effects"; each is its parent's member.
    EXPECT_EQ(catalogue->camera->effects->name, "Effects");
    EXPECT_EQ(catalogue->flareGeneration->effects->name, "Effects");
    // Both sides are cast to ParameterManager pointers, so the check is about object identity
    // whatever each member's declared type.
    EXPECT_NE(static_cast<ParameterManager*>(catalogue->camera->effects.get()),
              static_cast<ParameterManager*>(catalogue->flareGeneration->effects.get()));
}

TEST_F(CatalogueTest, InterfaceCatalogueMatchesItsTable)
{
    const int firstId = parameterIdCounter;
    auto catalogue = std::make_shared<GuiParameterManager>();
    const auto rows = readCatalogue("interface-catalogue.txt");
    ASSERT_EQ(rows.size(), 20u);
    ASSERT_EQ(catalogue->parameters.size(), 20u);
    EXPECT_EQ(catalogue->name, "Interface Parameters");
    // A flat group, so row.order indexes parameters directly.
    EXPECT_EQ(catalogue->items, std::vector<ParameterManagerItem>(20, ManagerItemParameter));
    EXPECT_TRUE(catalogue->subManagers.empty());
    for (const CatalogueRow& row : rows) {
        expectMatchesRow(catalogue->parameters[static_cast<size_t>(row.order)], row);
        EXPECT_EQ(getParameterId(catalogue->parameters[static_cast<size_t>(row.order)]), firstId + row.order);
    }
    int described = 0;
    for (const auto& parameter : catalogue->parameters)
        described += getParameterDescription(parameter).empty() ? 0 : 1;
    EXPECT_EQ(described, 11);
    // Unlike the pipeline catalogue, this one marks no favourites.
    EXPECT_TRUE(favoriteParameters.empty());
}

TEST_F(CatalogueTest, ResettingPreferencesRequestsARenderOnlyForHighBitDepth)
{
    auto catalogue = std::make_shared<GuiParameterManager>();
    catalogue->interfaceScale->setValue(1.5f);
    catalogue->selectedStage->setValue(StageGlow);
    // Cleared after the edits, so only the reset's own effect is observed: resetting these two
    // parameters asks for no render.
    getAppState().renderRequested = false;
    catalogue->resetToDefault();
    EXPECT_EQ(catalogue->interfaceScale->value, 1.0f);
    EXPECT_EQ(catalogue->selectedStage->value, StageCamera);
    EXPECT_FALSE(getAppState().renderRequested);

    catalogue->highBitDepth->setValue(true);
    getAppState().renderRequested = false;
    // Resetting highBitDepth from true does request a render.
    catalogue->resetToDefault();
    EXPECT_FALSE(catalogue->highBitDepth->value);
    EXPECT_TRUE(getAppState().renderRequested);
}

TEST_F(CatalogueTest, GhostParametersMatchTheirTable)
{
    const int firstId = parameterIdCounter;
    auto ghost = std::make_shared<Ghost>("Untitled Ghost");
    const auto rows = readCatalogue("ghost-parameters.txt");
    ASSERT_EQ(rows.size(), 52u);
    ASSERT_EQ(ghost->parameters.size(), 52u);
    for (const CatalogueRow& row : rows) {
        const ParameterVariant& parameter = ghost->parameters[static_cast<size_t>(row.order)];
        expectMatchesRow(parameter, row);
        EXPECT_EQ(getParameterId(parameter), firstId + row.order);
        EXPECT_TRUE(getParameterDescription(parameter).empty());
    }
    // The parameters list holds the same shared pointers as the named members. color sits at index
    // 39 and selectedTab is last.
    EXPECT_EQ(ghost->parameters[39], ParameterVariant(ghost->color));
    EXPECT_EQ(ghost->parameters[51], ParameterVariant(ghost->selectedTab));
}

TEST_F(CatalogueTest, CreatingTheManagersTwiceMakesNothingNew)
{
    createParameterManagers();
    auto pipeline = pipelineParameterManager;
    auto gui = guiParameterManager;
    ASSERT_TRUE(pipeline && gui);
    // The pipeline manager is created first, so its ids are lower than the interface manager's.
    EXPECT_LT(pipeline->preventTiling->id, gui->preferredGpu->id);
    const int counter = parameterIdCounter;
    const size_t favourites = favoriteParameters.size();
    // A second call keeps both managers, takes no ids, adds no favourites and resets no values.
    createParameterManagers();
    EXPECT_EQ(pipelineParameterManager, pipeline);
    EXPECT_EQ(guiParameterManager, gui);
    EXPECT_EQ(parameterIdCounter, counter);
    EXPECT_EQ(favoriteParameters.size(), favourites);
    EXPECT_EQ(pipelineParameterManager->outputSelection->value, OutputComposite);
    EXPECT_FALSE(guiParameterManager->highBitDepth->value);
}

TEST_F(CatalogueTest, GhostsListStartsFromTheDefaultPreset)
{
    GhostGroup preset("Starter");
    preset.addGhost(std::make_shared<Ghost>("Halo"));
    preset.addGhost(std::make_shared<Ghost>("Ring"));
    saveGhostGroupToFile(preset, "default");
    // Discards the save's messages and render request, so only construction's effects are checked.
    takeMessages();
    getAppState().renderRequested = false;

    auto catalogue = std::make_shared<PipelineParameterManager>();
    const auto& list = catalogue->ghosts->general->ghostsList;
    EXPECT_EQ(list->value.getName(), "Starter");
    ASSERT_EQ(list->value.size(), 2u);
    EXPECT_EQ(list->value.getGhost(1)->name->value, "Ring");
    // The loaded ghosts are new objects read from the file, not the saved group's pointers.
    EXPECT_NE(list->value.getGhost(0), preset.getGhost(0));
    // The loaded preset replaces only the current value; the default keeps its own name.
    EXPECT_EQ(list->defaultValue.getName(), "Active Ghosts");
    EXPECT_EQ(getAppState().lastFileOperation, FileLoaded);
    EXPECT_TRUE(getAppState().renderRequested);
    EXPECT_TRUE(undoStack.empty());
    auto messages = takeMessages();
    EXPECT_TRUE(messages.empty()) << describe(messages);

    // A file of another kind leaves an empty group named "default".
    writeWholeFile(ghostGroupsPresetsDirectory / "default.json", R"({"Asset Type": "Ghost", "Version": "Alpha"})");
    auto other = std::make_shared<PipelineParameterManager>();
    EXPECT_EQ(other->ghosts->general->ghostsList->value.getName(), "default");
    EXPECT_EQ(other->ghosts->general->ghostsList->value.size(), 0u);
    // The file was read, so the operation counts as loaded even though its content was rejected.
    EXPECT_EQ(getAppState().lastFileOperation, FileLoaded);
    EXPECT_TRUE(containsMessage(takeMessages(), Error, "Ghost Group Deserialization",
                                "File 'default.json' does not seem to contain GhostGroup data."));
}
