// Opening and saving projects through the (scripted) file dialog: asking for
// a place first, the project file and the replaced override images beside
// it, the names recorded for undo, opening again, and override names in a
// project that would lead out of its folder.

#include "AppTestSupport.h"

#include "app/ProjectFiles.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"
#include "persistence/ProjectFile.h"
#include "pipeline/TextureRegistries.h"

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Each test starts from a fresh test root holding pattern.png and pattern.hdr. The app has no
// project directory, the name "Untitled.json", no override names and empty undo, redo and message
// lists. TearDown puts back the directory, name, the six input textures and the creation-time
// threshold that SetUp saved.
class ProjectFilesTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        folder = root / "output";
        AppState& state = getAppState();
        // The project directory and name are shared app state, so they are kept here and restored
        // in TearDown for the tests that run after this one.
        savedDirectory = state.projectDirectory;
        savedName = state.projectName;
        state.projectDirectory.clear();
        state.projectName = "Untitled.json";
        InputTextures& inputs = getInputTextures();
        // The six input textures are kept as shared pointers so TearDown can put these exact
        // objects back into their slots, whatever a test loaded into them. The order is
        // background, lens, flare, flaremap, lensDirt, lensDirtDefocus.
        savedTextures = {inputs.background, inputs.lens, inputs.flare, inputs.flaremap, inputs.lensDirt,
            inputs.lensDirtDefocus};
        // Textures other tests replaced count as defaults here; those made
        // from now on count as replaced.
        savedCreationTime = inputs.creationTime;
        inputs.creationTime = ui.now();
        // The clock moves one second past the new threshold, so any texture created during the
        // test is strictly newer than it. replaced() uses a strict comparison, so a texture
        // stamped exactly at the threshold would still count as a default.
        ui.advance(1.0);
        // Override names left by earlier tests would otherwise be saved with the project or tried
        // when it is opened.
        apptest::clearOverrideNames();
        undoStack.clear();
        redoStack.clear();
        clearMessages();

        // One 40x24 pattern is written twice, as an 8-bit PNG and as a float HDR. These are the
        // two sources replaceFlareAndLens loads. The width of 40 is checked again after a project
        // is reopened.
        const std::shared_ptr<TextureVK> pattern = makePatternTexture(40, 24);
        ASSERT_TRUE(pattern->writeToFile(root / "pattern.png"));
        ASSERT_TRUE(pattern->writeToFile(root / "pattern.hdr"));
    }
    void TearDown() override
    {
        AppState& state = getAppState();
        state.projectDirectory = savedDirectory;
        state.projectName = savedName;
        InputTextures& inputs = getInputTextures();
        inputs.background = savedTextures[0];
        inputs.lens = savedTextures[1];
        inputs.flare = savedTextures[2];
        inputs.flaremap = savedTextures[3];
        inputs.lensDirt = savedTextures[4];
        inputs.lensDirtDefocus = savedTextures[5];
        inputs.creationTime = savedCreationTime;
        apptest::clearOverrideNames();
        undoStack.clear();
        redoStack.clear();
        // Error messages sent by a test may have raised the highest message level, so it is reset
        // to Info before the next test.
        setHighestMessageLevel(Info);
        clearMessages();
        InterfaceTest::TearDown();
    }

    // Reads the whole file as raw bytes. A file that cannot be opened yields an empty string
    // instead of throwing.
    static std::string readText(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A texture counts as replaced only when its creation time is after the threshold set in
    // SetUp. For example, with the threshold at t and the clock moved on one second, a texture
    // loaded during the test is newer than t.
    static bool replaced(const std::shared_ptr<TextureVK>& texture)
    {
        return texture->getCreationTime() > getInputTextures().creationTime;
    }

    // The flare from an 8-bit file, the lens from a float file.
    void replaceFlareAndLens()
    {
        InputTextures& inputs = getInputTextures();
        // The slot itself is passed, so the loaded texture takes the place of the default that the
        // pipeline and replaced() read. Its format later decides the override file's extension:
        // ".png" here, ".hdr" for the lens.
        ASSERT_TRUE(TextureVK::recreateFromFile(inputs.flare, root / "pattern.png"));
        ASSERT_TRUE(TextureVK::recreateFromFile(inputs.lens, root / "pattern.hdr"));
    }

    fs::path root;
    // root/output is where Save As puts the project, and where override images are written beside
    // it.
    fs::path folder;
    fs::path savedDirectory;
    std::string savedName;
    // Indexed in the order SetUp fills it: 0 background, 1 lens, 2 flare, 3 flaremap, 4 lensDirt,
    // 5 lensDirtDefocus.
    std::array<std::shared_ptr<TextureVK>, 6> savedTextures;
    int64_t savedCreationTime = 0;
};

TEST_F(ProjectFilesTest, SaveWithoutAFolderAsksFirstAndACancelSavesNothing)
{
    AppState& state = getAppState();
    // A fresh start has no folder; a folder that vanished is none either.
    for (const fs::path& directory : {fs::path(), root / "vanished"}) {
        state.projectDirectory = directory;
        ScriptedFileDialog dialog;
        // The cancel is scripted before the save, so the dialog the save opens answers with it.
        dialog.cancel();
        // Messages are counted from here, so only this round's messages are checked.
        const size_t first = messageCount();
        saveProjectFiles();
        ASSERT_EQ(dialog.requests.size(), 1u) << directory;
        const FileDialogRequest& request = dialog.requests[0];
        EXPECT_EQ(request.mode, FileDialogMode::Save);
        EXPECT_EQ(request.fileName, "Untitled.json");
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].name, "Glimmerdrome Project");
        EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"json"});
        EXPECT_TRUE(apptest::messagesTitled(first, "Saving Project").empty()) << directory;
        EXPECT_EQ(state.projectDirectory, directory);
        EXPECT_EQ(state.projectName, "Untitled.json");
    }
}

TEST_F(ProjectFilesTest, SaveAsWritesTheProjectAndTheReplacedOverridesAndUndoRestoresTheNames)
{
    // Replaces the flare and lens with textures loaded during the test. Only these two count as
    // replaced, so only these two get override files on saving.
    replaceFlareAndLens();
    PipelineParameterManager& project = *pipelineParameterManager;
    ScriptedFileDialog dialog;
    // Typed without an extension; the project name then becomes "MyFlare.json".
    dialog.type((folder / "MyFlare").string());
    const size_t first = messageCount();
    ASSERT_TRUE(saveProjectAsDialog());
    // The project directory and name are now set, so this save writes into the chosen folder.
    saveProjectFiles();
    EXPECT_EQ(getAppState().projectName, "MyFlare.json");
    EXPECT_EQ(getAppState().projectDirectory, folder);
    EXPECT_EQ(apptest::messagesTitled(first, "Saving Project"),
        (std::vector<apptest::Sent>{{Info, "Saving Project", "Project saved."}}));

    const std::string text = readText(folder / "MyFlare.json");
    ASSERT_FALSE(text.empty());
    // rfind with position 0 checks the start: the text must begin with a brace, a newline, four
    // spaces and a quote.
    EXPECT_EQ(text.rfind("{\n    \"", 0), 0u) << "four blanks of indentation";
    // ordered_json keeps the keys in file order, so the loop below checks the order they were
    // written in. Because EXPECT_LT is strict, a repeated key would also fail.
    const nlohmann::ordered_json file = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(file["Asset Type"], "Project");
    EXPECT_EQ(file["Version"], "Alpha");
    std::string previous;
    for (const auto& [key, value] : file.items()) {
        EXPECT_LT(previous, key) << "members sorted by key";
        previous = key;
    }

    // Only the replaced textures are written, each in its own kind of file.
    EXPECT_TRUE(fs::exists(folder / "MyFlare_customFlare.png"));
    EXPECT_TRUE(fs::exists(folder / "MyFlare_customLens.hdr"));
    for (const char* untouched : {"MyFlare_customBackground.png", "MyFlare_customFlareMap.png",
             "MyFlare_customLensDirt.png", "MyFlare_customLensDirtDefocus.png"})
        EXPECT_FALSE(fs::exists(folder / untouched)) << untouched;
    // Each override name is the project stem, "_custom", the slot and the texture's file
    // extension, stored bare and relative to the project folder.
    EXPECT_EQ(project.flareGeneration->overrideFlareName->value, "MyFlare_customFlare.png");
    EXPECT_EQ(project.camera->overrideLensTextureName->value, "MyFlare_customLens.hdr");
    EXPECT_EQ(project.overrideBackgroundTextureName->value, "");
    // The flare name appears in the saved JSON, so the names were set before the project file was
    // written.
    const nlohmann::json names = nlohmann::json::parse(text);
    EXPECT_NE(names.dump().find("MyFlare_customFlare.png"), std::string::npos);

    // The names went through the recorded setter; the files stay.
    undo();
    // Two undos take both names, flare and lens, back to empty.
    undo();
    EXPECT_EQ(project.flareGeneration->overrideFlareName->value, "");
    EXPECT_EQ(project.camera->overrideLensTextureName->value, "");
    EXPECT_TRUE(fs::exists(folder / "MyFlare_customFlare.png"));
}

// "Sunset" typed where Sunset.json exists is that file: the dialog asks
// about it, a No writes nothing, and a Yes writes the project file and the
// override images under the same names as picking Sunset.json does.
TEST_F(ProjectFilesTest, SaveAsAsksAboutTheFileItWillWrite)
{
    ASSERT_TRUE(TextureVK::recreateFromFile(getInputTextures().flare, root / "pattern.png"));
    const fs::path project = folder / "Sunset.json";
    const fs::path image = folder / "Sunset_customFlare.png";
    struct Case {
        std::string typed;
        bool replace;
    };
    // The first case types no extension and answers No. The last two answer Yes with and without
    // the extension, and must produce the same files.
    const Case cases[] = {{"Sunset", false}, {"Sunset", true}, {"Sunset.json", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + (c.replace ? ", replaced" : ", kept"));
        // Each case starts from a folder holding only an old project and an old flare image. That
        // way the file list and contents show exactly what this case wrote.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(project) << "{\"old\": true}";
        std::ofstream(image) << "old image";
        AppState& state = getAppState();
        state.projectDirectory.clear();
        state.projectName = "Untitled.json";
        ScriptedFileDialog dialog;
        // The second argument is the answer the scripted dialog gives to the overwrite question.
        dialog.type((folder / c.typed).string(), c.replace);

        saveProjectFiles();

        // One question even when "Sunset" is typed: the question is about Sunset.json, the file
        // that will be written.
        EXPECT_EQ(dialog.overwriteQuestions, 1);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        // The file list is the same in every case. A No leaves the old two files, and a Yes
        // overwrites them without adding any.
        EXPECT_EQ(files, (std::vector<std::string>{"Sunset.json", "Sunset_customFlare.png"}));
        if (!c.replace) {
            EXPECT_EQ(readText(project), "{\"old\": true}");
            EXPECT_EQ(readText(image), "old image");
            // After a No, no project directory is recorded.
            EXPECT_TRUE(state.projectDirectory.empty());
            continue;
        }
        EXPECT_EQ(state.projectName, "Sunset.json");
        EXPECT_EQ(nlohmann::json::parse(readText(project))["Asset Type"], "Project");
        EXPECT_NE(readText(image), "old image");
        EXPECT_EQ(pipelineParameterManager->flareGeneration->overrideFlareName->value, "Sunset_customFlare.png");
    }
}

// Save after Open writes the file that was opened, even one whose name does
// not end with ".json", and no other; no dialog is shown.
TEST_F(ProjectFilesTest, SaveAfterOpenWritesTheOpenedFile)
{
    AppState& state = getAppState();
    // Saving under a set directory and name writes myflare.json with no dialog. The copy then
    // gives two files with equal content, only one of which may change.
    state.projectDirectory = folder;
    state.projectName = "myflare.json";
    saveProjectFiles();
    fs::copy_file(folder / "myflare.json", folder / "myflare.json.bak");
    const std::string beside = readText(folder / "myflare.json");

    ScriptedFileDialog open;
    open.type((folder / "myflare.json.bak").string());
    // The opened name is kept as picked, with no ".json" added.
    openProject();
    EXPECT_EQ(state.projectName, "myflare.json.bak");
    PipelineParameterManager& project = *pipelineParameterManager;
    // Toggling a parameter makes the next save differ from the copy, so a write to either file
    // shows up in the comparisons below.
    project.advancedDeflicker->setValue(!project.advancedDeflicker->value);
    // A dialog with nothing scripted; any request it records would mean the save asked for a
    // place.
    ScriptedFileDialog none;
    saveProjectFiles();

    EXPECT_TRUE(none.requests.empty());
    EXPECT_EQ(readText(folder / "myflare.json"), beside);
    EXPECT_NE(readText(folder / "myflare.json.bak"), beside);
    EXPECT_FALSE(fs::exists(folder / "myflare.json.bak.json"));
}

TEST_F(ProjectFilesTest, OpeningBringsBackTheParametersAndTheOverrides)
{
    replaceFlareAndLens();
    PipelineParameterManager& project = *pipelineParameterManager;
    // The opposite of the current value, so finding it after reopening proves it came from the
    // saved file.
    const bool deflicker = !project.advancedDeflicker->value;
    project.advancedDeflicker->setValue(deflicker);
    getAppState().projectDirectory = folder;
    getAppState().projectName = "MyFlare.json";
    saveProjectFiles();

    // A fresh start: default parameters and textures, no project.
    apptest::useRoot(root);
    // Unrecorded setters reset the state without adding undo entries. The empty undo stack checked
    // after opening therefore shows that opening recorded nothing.
    pipelineParameterManager->advancedDeflicker->setValueUnrecorded(!deflicker);
    pipelineParameterManager->flareGeneration->overrideFlareName->setValueUnrecorded("");
    InputTextures& inputs = getInputTextures();
    // The default textures from SetUp go back into the flare (index 2) and lens (index 1) slots.
    inputs.flare = savedTextures[2];
    inputs.lens = savedTextures[1];
    getAppState().projectDirectory.clear();
    getAppState().projectName = "Untitled.json";

    ScriptedFileDialog dialog;
    dialog.type((folder / "MyFlare.json").string());
    const size_t first = messageCount();
    openProject();
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].mode, FileDialogMode::Open);
    EXPECT_TRUE(apptest::messagesTitled(first, "Opening project").empty());
    EXPECT_EQ(pipelineParameterManager->advancedDeflicker->value, deflicker);
    EXPECT_EQ(getAppState().projectName, "MyFlare.json");
    EXPECT_EQ(getAppState().projectDirectory, folder);
    EXPECT_EQ(pipelineParameterManager->flareGeneration->overrideFlareName->value, "MyFlare_customFlare.png");
    EXPECT_TRUE(undoStack.empty());
    // The flare was reloaded from MyFlare_customFlare.png during the open, so it is newer than the
    // threshold.
    ASSERT_TRUE(replaced(inputs.flare));
    EXPECT_EQ(inputs.flare->getWidth(), 40u);
    // The extensions show each texture kept its format through saving and reloading: 8-bit gives
    // ".png", float gives ".hdr".
    EXPECT_EQ(inputs.flare->formatToFileExtension(), ".png");
    ASSERT_TRUE(replaced(inputs.lens));
    EXPECT_EQ(inputs.lens->formatToFileExtension(), ".hdr");
    EXPECT_FALSE(replaced(inputs.background)) << "an empty name keeps the default";
}

TEST_F(ProjectFilesTest, OverrideNamesOutsideTheProjectFolderAreRefusedAndTheOthersLoad)
{
    // What a hand-edited or foreign project file may hold.
    fs::copy_file(root / "pattern.png", root / "x.png");
    fs::copy_file(root / "pattern.png", folder / "dirt.png");
    PipelineParameterManager& project = *pipelineParameterManager;
    // "../x.png" leads from the project folder up to root, where x.png exists. So only the way out
    // of the folder can refuse it.
    project.flareGeneration->overrideFlareName->setValueUnrecorded("../x.png");
    // An absolute path to an existing file outside the folder.
    project.camera->overrideLensTextureName->setValueUnrecorded((root / "pattern.hdr").string());
    // A plain name with no such file in the folder; it fails because the file is missing.
    project.overrideBackgroundTextureName->setValueUnrecorded("missing.png");
    // A plain name of a file that exists inside the folder: the one name expected to load.
    project.lensDirt->generator->overrideLensDirtName->setValueUnrecorded("dirt.png");
    getAppState().projectDirectory = folder;
    getAppState().projectName = "Foreign.json";
    saveProject();

    InputTextures& inputs = getInputTextures();
    // The textures are kept as pointers, so the checks below can show that refused slots still
    // hold the very same objects.
    const std::shared_ptr<TextureVK> flare = inputs.flare;
    const std::shared_ptr<TextureVK> lens = inputs.lens;
    const std::shared_ptr<TextureVK> background = inputs.background;
    ScriptedFileDialog dialog;
    dialog.type((folder / "Foreign.json").string());
    const size_t first = messageCount();
    openProject();
    // The errors arrive as background, camera, flare. That is the order the open reports them in,
    // not the order the names were set.
    EXPECT_EQ(apptest::messagesTitled(first, "Opening project"),
        (std::vector<apptest::Sent>{
            {Error, "Opening project", "Failed to load background override texture missing.png"},
            {Error, "Opening project", "Failed to load camera override texture " + (root / "pattern.hdr").string()},
            {Error, "Opening project", "Failed to load flare override texture ../x.png"},
        }));
    EXPECT_EQ(inputs.flare, flare);
    EXPECT_EQ(inputs.lens, lens);
    EXPECT_EQ(inputs.background, background);
    // The lens dirt slot sent no error and now holds a texture newer than the threshold.
    EXPECT_TRUE(replaced(inputs.lensDirt)) << "the plain name still loads";
}

TEST_F(ProjectFilesTest, UnreadableProjectIsReportedAndTheDialogSplitsOnlyAtSlashes)
{
    // On this platform a backslash belongs to the file name.
    std::ofstream(folder / "bad\\name.json") << "{ not json";
    ScriptedFileDialog dialog;
    // The path has a backslash inside the file name. Only '/' splits it, so the directory is
    // folder and the name keeps the backslash.
    dialog.type((folder / "bad\\name.json").string());
    fs::path directory;
    std::string name;
    ASSERT_TRUE(openProjectDialog(directory, name));
    EXPECT_EQ(directory, folder);
    EXPECT_EQ(name, "bad\\name.json");

    // The dialog is scripted again for the dialog openProject opens itself.
    dialog.type((folder / "bad\\name.json").string());
    const size_t first = messageCount();
    openProject();
    const std::vector<apptest::Sent> opening = apptest::messagesTitled(first, "Opening project");
    ASSERT_EQ(opening.size(), 1u);
    // A file that does not parse is reported by its name alone, as picked.
    EXPECT_EQ(opening[0], (apptest::Sent{Error, "Opening project", "Failed to open project bad\\name.json"}));
}

} // namespace
