// The presets that the build writes into the runtime tree.

#include "ProjectTestSupport.h"

#include "parameters/Ghost.h"
#include "persistence/GhostJson.h"
#include "persistence/Templates.h"

namespace {
// Unlike the other persistence tests, these read the tree the build filled rather than a temporary
// root.
const std::filesystem::path runtimeRoot = GLIMMERDROME_TEST_ROOT;

// Every ranged value of a ghost inside its parameter's range.
void expectInsideRanges(const Ghost& ghost)
{
    for (const ParameterVariant& variant : ghost.parameters) {
        std::visit(
            [&ghost](const auto& parameter) {
                using T = std::decay_t<decltype(parameter->value)>;
                // The branch is chosen per value type at compile time; any type other than int,
                // float or their linked pairs has no range check.
                if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>) {
                    EXPECT_GE(parameter->value, parameter->minimum) << ghost.getName() << ": " << parameter->name;
                    EXPECT_LE(parameter->value, parameter->maximum) << ghost.getName() << ": " << parameter->name;
                } else if constexpr (std::is_same_v<T, LinkedPair<int>> || std::is_same_v<T, LinkedPair<float>>) {
                    // Linked pairs are checked component by component against the matching
                    // component of the minimum and maximum.
                    EXPECT_GE(parameter->value.first, parameter->minimum.first) << parameter->name;
                    EXPECT_LE(parameter->value.first, parameter->maximum.first) << parameter->name;
                    EXPECT_GE(parameter->value.second, parameter->minimum.second) << parameter->name;
                    EXPECT_LE(parameter->value.second, parameter->maximum.second) << parameter->name;
                }
            },
            variant);
    }
}

class DefaultPresetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink is replaced so that no message box opens. The paths are pointed at the runtime
        // tree before anything loads from it.
        setMessageBoxSink([](const std::string&, const std::string&, int) {});
        setupPaths(runtimeRoot);
        createParameterManagers();
        clearMessages();
    }
};

TEST_F(DefaultPresetsTest, RuntimeTreeHoldsPresetsInTheCurrentFormat)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(ghostGroupsPresetsDirectory / "default.json"));

    // Fills ghostTemplates and ghostGroupTemplates from the preset folders set by setupPaths.
    loadTemplates();

    // A preset that lacked a parameter or held a refused value would report it.
    EXPECT_EQ(sentProblems(), std::vector<ReportedMessage>{});
    // Only lower bounds are checked, so these minimum counts hold whatever else the folders hold.
    EXPECT_GE(ghostTemplates.size(), 8u);
    EXPECT_GE(ghostGroupTemplates.size(), 3u);
    for (const auto& ghost : ghostTemplates) {
        expectInsideRanges(*ghost);
        // Each ghost template must come from a file named exactly after the ghost.
        EXPECT_TRUE(std::filesystem::is_regular_file(ghostsPresetsDirectory / (ghost->getName() + ".json")));
    }
    for (const auto& group : ghostGroupTemplates) {
        EXPECT_GT(group->size(), 0u) << group->getName();
        for (const auto& ghost : group->getGhosts())
            expectInsideRanges(*ghost);
    }

    auto group = std::make_shared<GhostGroup>("probe");
    // Loading into a group named "probe" renames it to the group name stored in the file.
    EXPECT_TRUE(loadGhostGroupFromFile(group, "default.json"));
    EXPECT_EQ(group->getName(), "default");
    EXPECT_GE(group->size(), 3u);
}
} // namespace
