// Every input the fuzzers once broke a loader with, replayed through the
// loader entries. A case passes when the loader returns: the failures these
// inputs caused were crashes, hangs and sanitizer reports.

#include "LoaderEntries.h"
#include "PluginEntries.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/GhostJson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzRegressTest : public ::testing::TestWithParam<NamedLoaderEntry> {
protected:
    static void SetUpTestSuite() { preparePluginEntries(); }
};

} // namespace

TEST_P(FuzzRegressTest, KeptInputsLoadWithoutFault)
{
    const fs::path folder = fs::path(GLIMMERDROME_FUZZ_CASES) / GetParam().name;
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no kept inputs for " << GetParam().name;
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        SCOPED_TRACE(file.path().string());
        const std::vector<uint8_t> bytes = readBytes(file.path());
        GetParam().entry(bytes.data(), bytes.size());
    }
}

// Inputs no file should be able to break a loader with, whatever was kept.
TEST_P(FuzzRegressTest, EmptyAndTinyInputsLoadWithoutFault)
{
    const std::vector<std::string> inputs = {"", std::string(1, '\0'), "{", "[]", "null", "{\"Version\":\"Alpha\"}", "\xff\xfe"};
    for (const std::string& input : inputs)
        GetParam().entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string entryName(const ::testing::TestParamInfo<NamedLoaderEntry>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Loaders, FuzzRegressTest, ::testing::ValuesIn(loaderEntries()), entryName);
INSTANTIATE_TEST_SUITE_P(Plugin, FuzzRegressTest, ::testing::ValuesIn(pluginEntries()), entryName);

// What the program itself writes must reach the reader through each entry and
// load without an error: an entry that misses its file would fuzz nothing but
// the "file not found" path.
TEST(FuzzEntryTest, WrittenFilesLoadWithoutErrors)
{
    prepareLoaderEntries();
    saveGhostToFile(std::make_shared<Ghost>("written"));
    GhostGroup group("written");
    group.addGhost(std::make_shared<Ghost>("first"));
    saveGhostGroupToFile(group, "written.json");
    const std::string text = ghostGroupToString(group);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"ghost", readBytes(ghostsPresetsDirectory / "written.json")},
        {"ghostgroup", readBytes(ghostGroupsPresetsDirectory / "written.json")},
        {"ghostgrouptext", std::vector<uint8_t>(text.begin(), text.end())},
        {"mesh", {'v', ' ', '0', ' ', '0', ' ', '0', '\n', 'v', ' ', '1', ' ', '0', ' ', '0', '\n',
                  'v', ' ', '0', ' ', '1', ' ', '0', '\n', 'f', ' ', '1', ' ', '2', ' ', '3', '\n'}},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        findLoaderEntry(name)(bytes.data(), bytes.size());
        for (const auto& message : getMessages())
            EXPECT_LT(message->getLevel(), Error) << message->getTitle() << ": " << message->getText();
    }
}
