/*
 * Exercises saving and loading whole projects through saveProject, loadProject and the version
 * update functions, in a scratch projects directory that ProjectFileTest sets up for each test.
 * Each test first puts the shared parameter catalogue into a known state and writes or copies a
 * project file. It then checks the file text, the reported messages, the parameter values, the
 * undo and redo stacks and the app state. The golden fixture pins the exact file layout, and
 * edited copies of it drive the update, fault, clamping and refusal cases.
 */
#include "ProjectTestSupport.h"
#include "ProjectValues.h"

#include "parameters/ParameterChange.h"
#include "persistence/ParameterJson.h"
#include "persistence/ProjectFile.h"

#include "support/FileSizeLimit.h"

#include <nlohmann/json.hpp>

#include <regex>

namespace {
using nlohmann::json;

// Golden fixture: several tests load it, and GoldenProjectIsReadAndRewrittenByteForByte requires a
// fresh save to equal it byte for byte, so it has to change whenever the saved layout changes.
const std::filesystem::path goldenProject = std::filesystem::path(GLIMMERDROME_TEST_FIXTURES) / "projects" / "golden.json";

// Serialises one parameter with parameterVariantToJson into a fresh object, so values can be
// compared as JSON independent of which objects hold them.
json parameterJson(const ParameterVariant& parameter)
{
    json object;
    parameterVariantToJson(parameter, object);
    return object;
}

// Looks a parameter up by its display name in the global pipeline manager; a failed lookup is
// recorded as a test failure naming the parameter.
ParameterVariant projectParameter(const std::string& name)
{
    std::optional<ParameterVariant> parameter = pipelineParameterManager->findParameter(name);
    EXPECT_TRUE(parameter.has_value()) << name;
    return *parameter;
}

// std::get throws std::bad_variant_access when T does not match the type the variant holds, so a
// wrong type argument fails the test with an exception.
template <class T>
std::shared_ptr<Parameter<T>> projectParameterOf(const std::string& name)
{
    return std::get<std::shared_ptr<Parameter<T>>>(projectParameter(name));
}

// The top-level keys in the order the file lists them.
std::vector<std::string> topLevelKeys(const std::string& text)
{
    std::vector<std::string> keys;
    // Matches only a quoted key that starts exactly four spaces in, as dump(4) places top-level
    // members; nested members sit eight or more spaces deep and are skipped.
    std::regex member("^    \"([^\"]+)\": ");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, member))
            keys.push_back(match[1]);
    }
    return keys;
}

// Leaves one record on each history stack, as editing and undoing would.
void leaveHistory()
{
    // Uses Aperture Blades with values 5 and 6; tests then check that a successful load empties
    // both stacks and a refused one leaves their sizes unchanged.
    ParameterVariant blades = projectParameter("Aperture Blades");
    undoStack.push_back(std::make_shared<ParameterChange>(blades, std::any(5), std::any(6), false, false));
    redoStack.push_back(std::make_shared<ParameterChange>(blades, std::any(6), std::any(5), false, false));
}

std::size_t filesIn(const std::filesystem::path& directory)
{
    // Counts every entry in the directory, so a stray temporary or partial file left by a save
    // shows up as one extra.
    return std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator());
}

class ProjectFileTest : public ProjectTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it creates the scratch tree that
        // projectsDirectory() points into.
        ProjectTest::SetUp();
        AppState& state = getAppState();
        state.projectDirectory = projectsDirectory();
        // Already ends in .json; the first test checks that saving does not append a second
        // extension to it.
        state.projectName = "Untitled.json";
    }

    // Parses the fixture afresh on each call, so a test may edit its copy freely.
    json goldenJson() const { return json::parse(readWholeFile(goldenProject)); }

    void writeProject(const std::string& fileName, const json& project) const
    {
        // Writes with four-space indentation and a final newline, the same layout the first test
        // expects saveProject to produce.
        writeWholeFile(projectsDirectory() / fileName, project.dump(4) + "\n");
    }
};

TEST_F(ProjectFileTest, SavedFileHolds88SortedMembersInTheFileLayout)
{
    // Defaults first, then four edits that put an enumeration, a favourite mark, a linked integer
    // pair and a ghost group into the saved text.
    giveDefaultValues(pipelineParameterManager->collectParameters());
    projectParameterOf<OutputSelection>("Output Selection")->setValueUnrecorded(OutputGlow);
    projectParameterOf<PrecisionType>("Glow Precision")->setFavoriteUnrecorded(true);
    projectParameterOf<LinkedPair<int>>("Project Resolution")->setValueUnrecorded(LinkedPair<int>(800, 600, true));
    auto ghostsList = projectParameterOf<GhostGroup>("Ghosts List");
    GhostGroup group("Layout Group");
    group.addGhost(std::make_shared<Ghost>("Layout Ghost"));
    ghostsList->setValueUnrecorded(group);

    saveProject();

    EXPECT_TRUE(wasSent({Info, "Saving Project", "Project saved."}));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaved);
    // Guards against a save adding .json to a name that already carries it.
    EXPECT_FALSE(std::filesystem::exists(projectsDirectory() / "Untitled.json.json"));
    std::string text = readWholeFile(projectsDirectory() / "Untitled.json");
    ASSERT_FALSE(text.empty());
    // rfind at position 0 is a prefix test: the file must open with the first parameter in sort
    // order, with its members sorted and indented four and eight spaces.
    EXPECT_EQ(text.rfind("{\n    \"ACES a\": {\n        \"Version\": \"Alpha\",\n        \"favorited\": ", 0), 0u);
    // The closing brace sits on its own line, followed by exactly one newline.
    EXPECT_EQ(text.substr(text.size() - 3), "\n}\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);

    std::vector<std::string> keys = topLevelKeys(text);
    // 86 parameters, a count asserted in the round-trip test, plus the Asset Type and Version
    // members give 88.
    ASSERT_EQ(keys.size(), 88u);
    // Keys are compared as bytes, so the two metadata members are sorted in among the parameters
    // rather than placed first; the neighbours of Asset Type pin that down.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    auto assetType = std::find(keys.begin(), keys.end(), "Asset Type");
    ASSERT_NE(assetType, keys.end());
    EXPECT_EQ(*(assetType - 1), "Apply Flare Mask");
    EXPECT_EQ(*(assetType + 1), "Camera Curvature");
    // Version sorts after every parameter name in byte order, so it closes the file.
    EXPECT_EQ(keys.back(), "Version");

    json project = json::parse(text);
    ASSERT_EQ(project.size(), 88u);
    EXPECT_EQ(project["Asset Type"], "Project");
    EXPECT_EQ(project["Version"], "Alpha");
    for (const ParameterVariant& parameter : pipelineParameterManager->collectParameters()) {
        const json& member = project[getParameterName(parameter)];
        ASSERT_TRUE(member.is_object()) << getParameterName(parameter);
        // Each parameter object holds exactly Version, favorited and value; any extra member
        // breaks this count.
        EXPECT_EQ(member.size(), 3u) << getParameterName(parameter);
        EXPECT_EQ(member["Version"], "Alpha");
        EXPECT_TRUE(member["favorited"].is_boolean());
        EXPECT_TRUE(member["value"].is_object());
    }
    EXPECT_EQ(project["Output Selection"]["value"], json({{"value", "Glow"}}));
    EXPECT_EQ(project["Project Resolution"]["value"],
              json({{"connected", true}, {"int_first", 800}, {"int_second", 600}}));
    // Components are computed in float and then widened, so the expected doubles equal the float
    // values the colour holds rather than the exact quotients.
    EXPECT_EQ(project["Flare Primary Color"]["value"],
              json({{"alpha", 1.0}, {"blue", double(46 / 255.0f)}, {"green", double(139 / 255.0f)}, {"red", 1.0}}));
    EXPECT_EQ(project["Override Flare Name"]["value"], json({{"string", ""}}));
    EXPECT_EQ(project["Currently Selected Ghost Template"]["value"], json({{"int", 0}}));
    EXPECT_EQ(project["Glow Precision"]["favorited"], true);
    const json& groupObject = project["Ghosts List"]["value"];
    EXPECT_EQ(groupObject["Group Name"], "Layout Group");
    EXPECT_EQ(groupObject["Version"], "Alpha");
    ASSERT_EQ(groupObject["ghosts"].size(), 1u);
    // A ghost is saved as 53 members of its own, with no Asset Type marker, unlike the top-level
    // project.
    EXPECT_EQ(groupObject["ghosts"][0].size(), 53u);
    EXPECT_FALSE(groupObject["ghosts"][0].contains("Asset Type"));
    EXPECT_EQ(groupObject["ghosts"][0]["Ghost Name"]["value"], json({{"string", "Layout Ghost"}}));
}

TEST_F(ProjectFileTest, EveryParameterComesBackMemberForMember)
{
    std::vector<ParameterVariant> parameters = pipelineParameterManager->collectParameters();
    // Fixing the count here means a parameter added to the catalogue also forces the 88-member
    // check to be revisited.
    ASSERT_EQ(parameters.size(), 86u);
    // Every parameter gets a non-default value, and the saved vector snapshots each one as JSON
    // before the save, so the comparison after loading goes member for member.
    giveOtherValues(parameters);
    std::vector<json> saved;
    for (const ParameterVariant& parameter : parameters)
        saved.push_back(parameterJson(parameter));
    std::vector<std::shared_ptr<Ghost>> savedGhosts = projectParameterOf<GhostGroup>("Ghosts List")->value.getGhosts();
    getAppState().projectName = "Round Trip.json";
    saveProject();
    ASSERT_TRUE(std::filesystem::exists(projectsDirectory() / "Round Trip.json"));

    // Everything is disturbed before loading: defaults back, history left, another name and
    // directory, renderRequested cleared, so each thing loadProject must restore is visible.
    giveDefaultValues(parameters);
    leaveHistory();
    AppState& state = getAppState();
    state.projectName = "Something Else";
    state.projectDirectory = root;
    state.renderRequested = false;
    clearMessages();

    ASSERT_TRUE(loadProject(projectsDirectory(), "Round Trip.json"));

    // A clean load may send Info messages but nothing of Warning level or above.
    EXPECT_EQ(sentProblems(), std::vector<ReportedMessage>{});
    for (std::size_t i = 0; i < parameters.size(); ++i)
        EXPECT_EQ(parameterJson(parameters[i]), saved[i]) << getParameterName(parameters[i]);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_TRUE(redoStack.empty());
    EXPECT_EQ(state.projectName, "Round Trip.json");
    EXPECT_EQ(state.projectDirectory, projectsDirectory());
    EXPECT_TRUE(state.renderRequested);
    EXPECT_EQ(state.lastFileOperation, FileLoaded);

    // The ghosts read are new objects with the saved values.
    GhostGroup loaded = projectParameterOf<GhostGroup>("Ghosts List")->value;
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.getName(), "Round Trip Group");
    // Pointer inequality: loading builds fresh Ghost objects instead of reusing the ones held
    // before.
    EXPECT_NE(loaded.getGhost(0), savedGhosts[0]);
    EXPECT_EQ(loaded.getGhost(0)->getName(), "Ring \xc3\x98");
    EXPECT_TRUE(loaded.getGhost(0)->polar->value);
    EXPECT_FALSE(loaded.getGhost(1)->visibility->value);
}

TEST_F(ProjectFileTest, GoldenProjectIsReadAndRewrittenByteForByte)
{
    // Copied so the fixture itself is never written; leaveHistory lets the test see that loading
    // clears undo and redo.
    std::filesystem::copy_file(goldenProject, projectsDirectory() / "golden.json");
    leaveHistory();

    ASSERT_TRUE(loadProject(projectsDirectory(), "golden.json"));
    EXPECT_EQ(sentProblems(), std::vector<ReportedMessage>{});

    EXPECT_EQ(projectParameterOf<OutputSelection>("Output Selection")->value, OutputGhosts);
    EXPECT_EQ(projectParameterOf<LinkedPair<int>>("Project Resolution")->value, LinkedPair<int>(1280, 720, false));
    EXPECT_EQ(projectParameterOf<LinkedPair<float>>("Flaremap Position")->value, LinkedPair<float>(0.5f, 0.5f, true));
    EXPECT_EQ(projectParameterOf<Color>("Flare Secondary Color")->value, Color(0.2f, 0.4f, 0.9f, 1.0f));
    EXPECT_TRUE(projectParameterOf<Color>("Flare Secondary Color")->favorited);
    EXPECT_FALSE(projectParameterOf<PrecisionType>("Glow Precision")->favorited);
    EXPECT_EQ(projectParameterOf<std::string>("Override Flaremap Name")->value, "flaremap_\xc3\x98.png");
    EXPECT_EQ(projectParameterOf<float>("ACES a")->value, 2.8f);
    GhostGroup ghosts = projectParameterOf<GhostGroup>("Ghosts List")->value;
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts.getName(), "Golden Group");
    EXPECT_EQ(ghosts.getGhost(0)->getName(), "Blue Ring");
    EXPECT_TRUE(ghosts.getGhost(0)->color->favorited);
    EXPECT_EQ(ghosts.getGhost(0)->selectedTab->value, TabPolar);
    EXPECT_EQ(ghosts.getGhost(1)->dispersionType->value, AngledCross);
    EXPECT_EQ(ghosts.getGhost(1)->multiMirrorAxis->value, MirrorAxisHorizontal);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_TRUE(redoStack.empty());

    getAppState().projectName = "rewritten.json";
    saveProject();
    // Loading and then saving without edits must reproduce the fixture exactly, including key
    // order, number formatting and the trailing newline.
    EXPECT_EQ(readWholeFile(projectsDirectory() / "rewritten.json"), readWholeFile(goldenProject));
}

TEST_F(ProjectFileTest, BravoProjectReportsTheUpdateChainAndIsStillRead)
{
    json project = goldenJson();
    // With Bravo the update chain moves the project to Charlie, finds Charlie unsupported and
    // reports failure, yet loadProject still returns true.
    project["Version"] = "Bravo";
    writeProject("bravo.json", project);
    // A value other than the fixture's 7, so the final check proves the file was read despite the
    // update errors.
    projectParameterOf<int>("Aperture Blades")->setValueUnrecorded(3);

    EXPECT_TRUE(loadProject(projectsDirectory(), "bravo.json"));

    std::vector<ReportedMessage> expected = {
        {Info, "Old Project Version", "Project is not up to date, trying to convert it."},
        {Info, "Project Update", "Updated project from BRAVO to CHARLIE."},
        {Error, "Project Update", "Project version is not supported or from the future."},
        {Error, "Updating Project", "Could not update project file."},
    };
    EXPECT_EQ(sentMessages(), expected);
    EXPECT_EQ(projectParameterOf<int>("Aperture Blades")->value, 7);
}

TEST_F(ProjectFileTest, ProjectWithoutVersionIsReportedAndStillRead)
{
    json project = goldenJson();
    // Without a Version member the update is refused with two errors, but the parameters are still
    // read, as the Aperture Blades check shows.
    project.erase("Version");
    writeProject("old.json", project);
    projectParameterOf<int>("Aperture Blades")->setValueUnrecorded(3);

    EXPECT_TRUE(loadProject(projectsDirectory(), "old.json"));

    std::vector<ReportedMessage> expected = {
        {Error, "Version Key", "JSON data has no key: 'Version'."},
        {Error, "Project Update Init", "Project File does not have a version key."},
    };
    EXPECT_EQ(sentMessages(), expected);
    EXPECT_EQ(projectParameterOf<int>("Aperture Blades")->value, 7);
}

TEST_F(ProjectFileTest, AlphaProjectNeedsNoUpdate)
{
    json project = goldenJson();
    // Unlike a single updateProjectStep, which would move Alpha on to Bravo, updateProject leaves
    // an Alpha project as it is and reports nothing.
    EXPECT_TRUE(updateProject(project));
    EXPECT_EQ(project["Version"], "Alpha");
    EXPECT_EQ(sentMessages(), std::vector<ReportedMessage>{});
}

TEST_F(ProjectFileTest, UpdateStepsByVersion)
{
    // One case per version: whether the step converts, the Version afterwards and the single
    // message sent.
    struct Case {
        std::string version;
        bool converted;
        std::string after;
        ReportedMessage message;
    };
    // Version names are matched case-sensitively, so lower-case alpha is refused like an unknown
    // version; Charlie, the last step target, cannot be stepped further.
    const Case cases[] = {
        {"Alpha", true, "Bravo", {Info, "Project Update", "Updated project from ALPHA to BRAVO."}},
        {"Bravo", true, "Charlie", {Info, "Project Update", "Updated project from BRAVO to CHARLIE."}},
        {"Charlie", false, "Charlie", {Error, "Project Update", "Project version is not supported or from the future."}},
        {"alpha", false, "alpha", {Error, "Project Update", "Project version is not supported or from the future."}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so each case is checked for exactly its own one message.
        clearMessages();
        json project = {{"Version", c.version}};
        EXPECT_EQ(updateProjectStep(project), c.converted) << c.version;
        EXPECT_EQ(project["Version"], c.after);
        EXPECT_EQ(sentMessages(), std::vector<ReportedMessage>{c.message}) << c.version;
    }
    clearMessages();
    // A Version that is not a string is reported in the same way as a missing one.
    json noVersion = {{"Version", 3}};
    EXPECT_FALSE(updateProjectStep(noVersion));
    EXPECT_TRUE(wasSent({Error, "Project Update", "Project File does not have a version key."}));
}

TEST_F(ProjectFileTest, RefusedFilesChangeNothing)
{
    using namespace std::string_literals;
    struct Case {
        std::string fileName;
        std::string content; // empty: no file at all
        int status;
        ReportedMessage message;
    };
    const ReportedMessage notRead{Error, "Loading Project", "Could not load project file."};
    const ReportedMessage notProject{Error, "Loading Project", "Project File does not seem to contain project data."};
    // Text that does not parse ends with FileLoadFailed and the could-not-load message; valid JSON
    // that is not an object whose Asset Type is exactly Project ends with FileLoaded and the
    // not-project message.
    const Case cases[] = {
        {"missing.json", "", FileLoadFailed, notRead},
        {"trailing comma.json", "{\"Asset Type\": \"Project\", \"Version\": \"Alpha\",}", FileLoadFailed, notRead},
        {"comment.json", "// a project\n{\"Asset Type\": \"Project\"}", FileLoadFailed, notRead},
        {"null.json", "null", FileLoadFailed, notRead},
        {"array.json", "[]", FileLoaded, notProject},
        {"preferences.json", "{\"Asset Type\": \"Preferences\", \"Version\": \"Alpha\"}", FileLoaded, notProject},
        {"lower case.json", "{\"Asset Type\": \"project\", \"Version\": \"Alpha\"}", FileLoaded, notProject},
        // The whole file is the text: a NUL byte anywhere makes it no JSON.
        {"nul first.json", "\0"s + readWholeFile(goldenProject), FileLoadFailed, notRead},
        {"nul in a string.json", "{\"Asset Type\": \"Pro\0ject\", \"Version\": \"Alpha\"}"s, FileLoadFailed, notRead},
        {"nul after the last brace.json", readWholeFile(goldenProject) + "\0"s + "trailing bytes", FileLoadFailed,
         notRead},
        {"number then nul.json", "123\0{}"s, FileLoadFailed, notRead},
    };
    auto blades = projectParameterOf<int>("Aperture Blades");
    for (const Case& c : cases) {
        // Empty content means the file is never written, which gives the missing-file case.
        if (!c.content.empty())
            writeWholeFile(projectsDirectory() / c.fileName, c.content);
        // Known values and history are set again before each case, so every case checks that a
        // refusal touches none of them.
        blades->setValueUnrecorded(4);
        leaveHistory();
        std::size_t undoCount = undoStack.size();
        std::size_t redoCount = redoStack.size();
        int bladesBefore = blades->value;
        AppState& state = getAppState();
        state.projectName = "Kept";
        clearMessages();

        EXPECT_FALSE(loadProject(projectsDirectory(), c.fileName)) << c.fileName;

        // Falls back to an empty message when nothing was sent, so back() is never called on an
        // empty vector and the mismatch is reported instead.
        EXPECT_EQ(sentMessages().empty() ? ReportedMessage{} : sentMessages().back(), c.message) << c.fileName;
        // Each refusal reports exactly two problems, and the last of them is the message checked
        // above.
        EXPECT_EQ(sentProblems().size(), 2u) << c.fileName;
        EXPECT_EQ(state.lastFileOperation, c.status) << c.fileName;
        EXPECT_EQ(blades->value, bladesBefore);
        EXPECT_EQ(undoStack.size(), undoCount);
        EXPECT_EQ(redoStack.size(), redoCount);
        EXPECT_EQ(state.projectName, "Kept");
        EXPECT_EQ(state.projectDirectory, projectsDirectory());
    }
}

TEST_F(ProjectFileTest, FaultyMembersAreReportedAndTheRestIsRead)
{
    json project = goldenJson();
    // Three faults at once: a parameter replaced by a bare number, one removed and an unknown
    // member added; only the first two are expected to be reported.
    project["Aperture Blades"] = 5;
    project.erase("Glow Scale");
    project["Not A Parameter"] = {{"Version", "Alpha"}, {"favorited", true}, {"value", {{"int", 1}}}};
    writeProject("faulty.json", project);
    projectParameterOf<int>("Aperture Blades")->setValueUnrecorded(4);
    // These values differ from the fixture, so the checks show that the faulty members left them
    // alone.
    projectParameterOf<LinkedPair<float>>("Glow Scale")->setValueUnrecorded(LinkedPair<float>(0.5f, 0.25f));

    EXPECT_TRUE(loadProject(projectsDirectory(), "faulty.json"));

    std::vector<ReportedMessage> expected = {
        {Warning, "Loading Project", "Could not find parameter in project file: Glow Scale"},
        {Warning, "Loading Project", "Parameter is not a JSON object: Aperture Blades"},
    };
    std::vector<ReportedMessage> problems = sentProblems();
    // Sorted by text because the test does not fix the order in which the two warnings are sent.
    std::sort(problems.begin(), problems.end(), [](const auto& a, const auto& b) { return a.text < b.text; });
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(projectParameterOf<int>("Aperture Blades")->value, 4);
    EXPECT_EQ(projectParameterOf<LinkedPair<float>>("Glow Scale")->value, LinkedPair<float>(0.5f, 0.25f));
    // A sound member from the same file still gets its fixture value.
    EXPECT_EQ(projectParameterOf<int>("Lens Texture Rotation")->value, 90);
}

TEST_F(ProjectFileTest, OutOfRangeValuesAreClampedOneWarningEach)
{
    json project = goldenJson();
    // Four out-of-range values, one of them inside a ghost; the resolution pair has both halves
    // out of range yet counts as one warning, for four in total.
    project["Aperture Blades"]["value"]["int"] = 50;
    project["Glow Brightness"]["value"]["float"] = -3.0;
    project["Project Resolution"]["value"] = {{"int_first", 100000}, {"int_second", 10}, {"connected", false}};
    project["Ghosts List"]["value"]["ghosts"][0]["Ghost Distance"]["value"]["float"] = 7.5;
    writeProject("wild.json", project);

    EXPECT_TRUE(loadProject(projectsDirectory(), "wild.json"));

    std::vector<ReportedMessage> problems = sentProblems();
    EXPECT_EQ(problems.size(), 4u);
    for (const ReportedMessage& problem : problems)
        EXPECT_EQ(problem.level, Warning) << problem;
    // Each value is clamped to a bound: 50 down to 11, -3 up to 0, 100000 down to 4096, 10 up to
    // 64, and the ghost distance 7.5 down to 1.
    EXPECT_EQ(projectParameterOf<int>("Aperture Blades")->value, 11);
    EXPECT_EQ(projectParameterOf<float>("Glow Brightness")->value, 0.0f);
    EXPECT_EQ(projectParameterOf<LinkedPair<int>>("Project Resolution")->value, LinkedPair<int>(4096, 64, false));
    EXPECT_EQ(projectParameterOf<GhostGroup>("Ghosts List")->value.getGhost(0)->distance->value, 1.0f);
}

TEST_F(ProjectFileTest, SavingWithoutAProjectDirectoryWritesNothing)
{
    writeWholeFile(root / "not a directory", "x");
    // Three unusable directories: an empty path, a regular file and a path that does not exist.
    for (const std::filesystem::path& directory : {std::filesystem::path(), root / "not a directory", root / "gone"}) {
        AppState& state = getAppState();
        state.projectDirectory = directory;
        // Set to FileLoaded so the check below shows that a refused save leaves the previous
        // status alone.
        state.lastFileOperation = FileLoaded;
        clearMessages();

        saveProject();

        EXPECT_EQ(sentMessages(),
                  (std::vector<ReportedMessage>{{Error, "Saving Project", "Project path is not set or not a directory."}}))
            << directory;
        EXPECT_EQ(state.lastFileOperation, FileLoaded);
    }
    // A refused save must neither create the missing directory nor fall back to writing in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists(root / "gone"));
    EXPECT_FALSE(std::filesystem::exists("Untitled.json"));
}

TEST_F(ProjectFileTest, FailedSaveKeepsThePreviousFile)
{
    getAppState().projectName = "Keep.json";
    saveProject();
    const std::string previous = readWholeFile(projectsDirectory() / "Keep.json");
    // The earlier file is over twice the 4096-byte limit used below, so the new file is cut off
    // partway through.
    ASSERT_GT(previous.size(), 8192u);
    auto flareName = projectParameterOf<std::string>("Override Flare Name");

    // The disk fills up halfway through the new file.
    flareName->setValueUnrecorded("another flare.png");
    clearMessages();
    {
        // The limit lasts only for this scope, so later saves write normally.
        FileSizeLimit fullDisk(4096);
        saveProject();
    }
    EXPECT_TRUE(wasSent({Warning, "Saving Project", "Could not save project."}));
    EXPECT_EQ(getAppState().lastFileOperation, FileSaveFailed);
    EXPECT_EQ(readWholeFile(projectsDirectory() / "Keep.json"), previous);
    // Exactly one file afterwards: nothing partial or temporary is left beside Keep.json.
    EXPECT_EQ(filesIn(projectsDirectory()), 1u);

    // Text that is not UTF-8 cannot be written at all.
    flareName->setValueUnrecorded("broken \xff\xfe name");
    clearMessages();
    saveProject();
    EXPECT_TRUE(wasSent({Warning, "Saving Project", "Could not save project."}));
    EXPECT_EQ(readWholeFile(projectsDirectory() / "Keep.json"), previous);
    EXPECT_EQ(filesIn(projectsDirectory()), 1u);
}

// The opened file is the project's file: its whole name becomes the project
// name, and Save writes that file and no other, whatever its name.
TEST_F(ProjectFileTest, LoadedFileNameBecomesTheProjectName)
{
    // Names with several dots, with none, with a backup suffix and with an upper-case extension; a
    // save must neither trim nor alter any of them.
    const char* const fileNames[] = {"my.flare.json", "flare", "Sunset.json", "myflare.json.bak", "x.JSON"};
    // A neighbouring file whose name is part of other names; it must stay as it is, so a save that
    // trimmed myflare.json.bak would be caught.
    std::filesystem::copy_file(goldenProject, projectsDirectory() / "myflare.json");
    const std::string beside = readWholeFile(projectsDirectory() / "myflare.json");
    auto blades = projectParameterOf<int>("Aperture Blades");
    // Incremented before each save, giving 4 through 8, so each save writes a value that no
    // earlier case left in a file.
    int value = 3;
    for (const char* fileName : fileNames) {
        SCOPED_TRACE(fileName);
        std::filesystem::copy_file(goldenProject, projectsDirectory() / fileName);
        const std::size_t filesBefore = filesIn(projectsDirectory());
        ASSERT_TRUE(loadProject(projectsDirectory(), fileName));
        EXPECT_EQ(getAppState().projectName, fileName);
        blades->setValueUnrecorded(++value);

        saveProject();

        // The same count as before the save: Save overwrote the loaded file and created no other.
        EXPECT_EQ(filesIn(projectsDirectory()), filesBefore);
        EXPECT_EQ(json::parse(readWholeFile(projectsDirectory() / fileName))["Aperture Blades"]["value"]["int"], value);
        EXPECT_EQ(readWholeFile(projectsDirectory() / "myflare.json"), beside);
    }
}
} // namespace
