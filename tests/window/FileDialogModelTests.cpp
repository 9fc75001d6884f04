/*
 * Checks the file dialog's logic without drawing it: filter labels and extension matching, natural
 * name order, and FileDialogModel's listing, navigation, selection and confirmation against real
 * folders that ScratchFolder creates. Each test builds a model from a mode, a starting folder, a
 * suggested name, filters and an optional default extension. It then drives it through
 * setFileName, confirm, answerOverwrite, moveSelection, select and goUp. It reads back
 * directory(), entries(), fileName(), chosenPath() and errorText(), and compares the outcome
 * (Nothing, Accepted, AskOverwrite or EnteredFolder) with what each step should give.
 */
#include "TestEnvironment.h"

#include "interface/FileDialogModel.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::vector<FileFilter> imageFilters = {
    {"LDR Image File", {"png", "jpg", "jpeg", "bmp"}},
    {"HDR Image File", {"hdr"}},
};

// Folders get a trailing "/" so that the expected lists tell them from files of the same name.
std::vector<std::string> names(const FileDialogModel& model)
{
    std::vector<std::string> result;
    for (const auto& entry : model.entries())
        result.push_back(entry.isDirectory ? entry.name + "/" : entry.name);
    return result;
}

// Returns -1 when no entry has the name, which the root test uses to show that ".." is absent.
int indexOf(const FileDialogModel& model, const std::string& name)
{
    for (size_t i = 0; i < model.entries().size(); ++i) {
        if (model.entries()[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TEST(FileFilterTest, LabelsAndMatching)
{
    // The label lists each extension as "*.ext", separated by ", ", in parentheses after the name.
    EXPECT_EQ(fileFilterLabel({"Glimmerdrome Project", {"json"}}), "Glimmerdrome Project (*.json)");
    EXPECT_EQ(fileFilterLabel(imageFilters[0]), "LDR Image File (*.png, *.jpg, *.jpeg, *.bmp)");

    struct Case {
        const char* file;
        bool matches;
    } cases[] = {
        {"a.png", true}, {"B.PNG", true}, {"c.JpEg", true}, {"d.png.txt", false},
        {"png", false},  {"e.", false},   {"f.hdr", false}, {"archive.tar.bmp", true},
    };
    // Matching looks only at the last extension and ignores case: "B.PNG" and "archive.tar.bmp"
    // match, "d.png.txt" does not, and neither "png" (no dot) nor "e." (empty extension) matches.
    for (const Case& c : cases)
        EXPECT_EQ(fileFilterMatches(imageFilters[0], c.file), c.matches) << c.file;
    // A filter with no extensions matches any name, even one without an extension.
    EXPECT_TRUE(fileFilterMatches({"Anything", {}}, "no-extension"));
}

TEST(FileFilterTest, NaturalOrder)
{
    struct Case {
        const char* a;
        const char* b;
    } ordered[] = {
        {"shot2", "shot10"}, {"Alpha", "beta"}, {"beta", "Gamma"}, {"a1b2", "a1b10"},
        {"x007", "x8"},      {"lens", "lens1"}, {"ABC", "abc"},
    };
    // Each pair is checked both ways, so the order is strict. Digit runs compare as numbers
    // ("shot2" before "shot10", "x007" before "x8" since 7 < 8), letters ignore case ("Alpha" <
    // "beta" < "Gamma"), and a prefix comes first. "ABC" before "abc" shows case breaks a tie.
    for (const Case& c : ordered) {
        EXPECT_TRUE(naturalLess(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(naturalLess(c.b, c.a)) << c.b << " !< " << c.a;
    }
    // Equal names are not less than each other.
    EXPECT_FALSE(naturalLess("same", "same"));
}

TEST(FileDialogModelTest, ListsFoldersFirstHidesHiddenAndFilters)
{
    ScratchFolder scratch;
    scratch.folder("textures10");
    scratch.folder("textures2");
    scratch.folder(".cache");
    scratch.file("flare10.png");
    scratch.file("flare2.PNG");
    scratch.file("glow.hdr");
    scratch.file("notes.txt");
    scratch.file(".hidden.png");
    scratch.file("Zebra.jpg");

    FileDialogModel model(FileDialogMode::Open, scratch.path(), "", imageFilters);
    EXPECT_EQ(model.directory(), scratch.path());
    // ".." comes first, then folders, then files, each group in natural order. ".cache" and
    // ".hidden.png" are hidden, and the LDR filter drops "glow.hdr" and "notes.txt".
    EXPECT_EQ(names(model), (std::vector<std::string>{"../", "textures2/", "textures10/", "flare2.PNG",
                                                      "flare10.png", "Zebra.jpg"}));
    model.selectFilter(1);
    EXPECT_EQ(names(model), (std::vector<std::string>{"../", "textures2/", "textures10/", "glow.hdr"}));
    // An index past the two filters is ignored, so the HDR filter stays chosen.
    model.selectFilter(7); // out of range: nothing changes
    EXPECT_EQ(model.filterIndex(), 1);

    // With no filters every visible file is listed.
    FileDialogModel unfiltered(FileDialogMode::Open, scratch.path(), "", {});
    EXPECT_EQ(names(unfiltered), (std::vector<std::string>{"../", "textures2/", "textures10/", "flare2.PNG",
                                                           "flare10.png", "glow.hdr", "notes.txt", "Zebra.jpg"}));
}

TEST(FileDialogModelTest, StartsInTheNearestExistingFolder)
{
    ScratchFolder scratch;
    scratch.folder("projects/old");

    // The start climbs to the nearest folder that exists: "projects/missing/deeper" ends in
    // "projects".
    FileDialogModel gone(FileDialogMode::Open, scratch.path() / "projects/missing/deeper", "", {});
    EXPECT_EQ(gone.directory(), scratch.path() / "projects");

    // A suggested name that carries a folder starts there and keeps only the name.
    FileDialogModel withFolder(FileDialogMode::Save, scratch.path(), "projects/old/flare.json", {});
    EXPECT_EQ(withFolder.directory(), scratch.path() / "projects/old");
    EXPECT_EQ(withFolder.fileName(), "flare.json");
}

TEST(FileDialogModelTest, OpenTakesOnlyExistingFiles)
{
    ScratchFolder scratch;
    fs::path project = scratch.file("flare.json");
    scratch.file("sub/inner.json");

    FileDialogModel model(FileDialogMode::Open, scratch.path(), "", {{"Glimmerdrome Project", {"json"}}});
    // With an empty field, confirm does nothing and sets no error.
    EXPECT_EQ(model.confirm(), FileDialogOutcome::Nothing); // empty field
    EXPECT_TRUE(model.errorText().empty());

    model.setFileName("missing.json");
    EXPECT_EQ(model.confirm(), FileDialogOutcome::Nothing);
    EXPECT_NE(model.errorText().find("File not found"), std::string::npos);
    EXPECT_TRUE(model.chosenPath().empty());

    model.setFileName("flare.json");
    ASSERT_EQ(model.confirm(), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), project);
    EXPECT_TRUE(model.errorText().empty());

    // Relative paths with folders and absolute paths are taken as typed.
    model.setFileName("sub/../sub/inner.json");
    ASSERT_EQ(model.confirm(), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), scratch.path() / "sub/inner.json");
    model.setFileName(project.string());
    ASSERT_EQ(model.confirm(), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), project);
}

TEST(FileDialogModelTest, SaveTakesNewNamesInExistingFolders)
{
    ScratchFolder scratch;
    scratch.folder("renders");

    FileDialogModel model(FileDialogMode::Save, scratch.path(), "Untitled.json", {{"Glimmerdrome Project", {"json"}}});
    EXPECT_EQ(model.fileName(), "Untitled.json");
    ASSERT_EQ(model.confirm(), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), scratch.path() / "Untitled.json");
    // A Save confirm only picks the path; the file stays absent.
    EXPECT_FALSE(fs::exists(model.chosenPath())); // choosing creates nothing

    model.setFileName("renders/new flare.json");
    ASSERT_EQ(model.confirm(), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), scratch.path() / "renders/new flare.json");

    // A missing parent folder is refused with "Folder not found".
    model.setFileName("nowhere/flare.json");
    EXPECT_EQ(model.confirm(), FileDialogOutcome::Nothing);
    EXPECT_NE(model.errorText().find("Folder not found"), std::string::npos);
}

TEST(FileDialogModelTest, SaveAsksBeforeReplacing)
{
    ScratchFolder scratch;
    fs::path existing = scratch.file("flare.json");
    // std::filesystem::exists follows links and reports false for this one, so the case shows the
    // model checks the link entry itself.
    fs::create_symlink(scratch.path() / "gone.json", scratch.path() / "dangling.json");

    FileDialogModel model(FileDialogMode::Save, scratch.path(), "flare.json", {});
    ASSERT_EQ(model.confirm(), FileDialogOutcome::AskOverwrite);
    EXPECT_EQ(model.chosenPath(), existing);
    // Declining drops the choice, and a second answer with no question pending returns Nothing.
    EXPECT_EQ(model.answerOverwrite(false), FileDialogOutcome::Nothing);
    EXPECT_TRUE(model.chosenPath().empty());
    EXPECT_EQ(model.answerOverwrite(true), FileDialogOutcome::Nothing); // no question pending any more

    ASSERT_EQ(model.confirm(), FileDialogOutcome::AskOverwrite);
    ASSERT_EQ(model.answerOverwrite(true), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), existing);

    // A link that points nowhere still gets replaced by a save, so it is asked about too.
    model.setFileName("dangling.json");
    EXPECT_EQ(model.confirm(), FileDialogOutcome::AskOverwrite);
}

// With a default extension the file chosen, and asked about, is the one the
// name will be written as: the extension is added unless the name already
// ends with it (compared exactly). A folder's name still enters the folder;
// a folder named only with the extension added is said to be one, and
// nothing is chosen.
TEST(FileDialogModelTest, SaveWithADefaultExtensionNamesTheFileWritten)
{
    ScratchFolder scratch;
    scratch.file("Sunset.json");
    scratch.file("myflare.json");
    scratch.file("myflare.json.bak");
    scratch.folder("renders");
    scratch.folder("Dusk.json");
    struct Case {
        std::string typed;
        std::string chosen; // empty: nothing is chosen and the field says why
        bool asks;
    };
    const Case cases[] = {
        {"Sunset", "Sunset.json", true},
        {"Sunset.json", "Sunset.json", true},
        {"Dawn", "Dawn.json", false},
        {"preset.json.json", "preset.json.json", false},
        {"x.jsonl", "x.jsonl.json", false},
        {"my.JSON", "my.JSON.json", false},
        {"myflare.json.bak", "myflare.json.bak.json", false},
        {"renders/Night", "renders/Night.json", false},
        {"Dusk", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FileDialogModel model(FileDialogMode::Save, scratch.path(), "Untitled.json",
                              {{"Glimmerdrome Project", {"json"}}}, "json");
        model.setFileName(c.typed);
        if (c.chosen.empty()) {
            EXPECT_EQ(model.confirm(), FileDialogOutcome::Nothing);
            EXPECT_TRUE(model.chosenPath().empty());
            EXPECT_EQ(model.errorText(), c.typed + ".json: This is a folder. Choose another file name.");
            EXPECT_EQ(model.directory(), scratch.path());
            continue;
        }
        ASSERT_EQ(model.confirm(), c.asks ? FileDialogOutcome::AskOverwrite : FileDialogOutcome::Accepted);
        EXPECT_EQ(model.chosenPath(), scratch.path() / c.chosen);
        EXPECT_EQ(model.fileName(), c.typed) << "the field keeps what was typed";
        if (c.asks) {
            EXPECT_EQ(model.answerOverwrite(false), FileDialogOutcome::Nothing);
            EXPECT_TRUE(model.chosenPath().empty());
        }
    }

    FileDialogModel model(FileDialogMode::Save, scratch.path(), "Untitled.json", {}, "json");
    // A name that is a folder as typed is entered before any extension is added.
    model.setFileName("renders");
    EXPECT_EQ(model.confirm(), FileDialogOutcome::EnteredFolder);
    EXPECT_EQ(model.directory(), scratch.path() / "renders");

    // Open mode takes names exactly as they are.
    FileDialogModel open(FileDialogMode::Open, scratch.path(), "", {}, "json");
    open.setFileName("myflare.json.bak");
    ASSERT_EQ(open.confirm(), FileDialogOutcome::Accepted);
    EXPECT_EQ(open.chosenPath(), scratch.path() / "myflare.json.bak");
}

TEST(FileDialogModelTest, FolderNamesNavigate)
{
    ScratchFolder scratch;
    scratch.folder("presets/ghosts");

    FileDialogModel save(FileDialogMode::Save, scratch.path(), "Untitled.json", {});
    save.setFileName("presets");
    // The revision changes when the model itself rewrites the field, as it does here by restoring
    // the suggestion after entering a folder.
    uint64_t revision = save.fileNameRevision();
    ASSERT_EQ(save.confirm(), FileDialogOutcome::EnteredFolder);
    EXPECT_EQ(save.directory(), scratch.path() / "presets");
    EXPECT_EQ(save.fileName(), "Untitled.json"); // the suggestion comes back after navigating
    EXPECT_NE(save.fileNameRevision(), revision);

    save.setFileName("..");
    ASSERT_EQ(save.confirm(), FileDialogOutcome::EnteredFolder);
    EXPECT_EQ(save.directory(), scratch.path());

    FileDialogModel open(FileDialogMode::Open, scratch.path(), "", {});
    // An absolute path with a trailing slash enters that folder; in Open mode the field is left
    // empty.
    open.setFileName((scratch.path() / "presets/ghosts/").string());
    ASSERT_EQ(open.confirm(), FileDialogOutcome::EnteredFolder);
    EXPECT_EQ(open.directory(), scratch.path() / "presets/ghosts");
    EXPECT_EQ(open.fileName(), "");
}

TEST(FileDialogModelTest, SelectionMovesAndActivates)
{
    ScratchFolder scratch;
    scratch.folder("alpha");
    scratch.file("alpha/inside.json");
    scratch.file("b.json");
    scratch.file("c.json");

    FileDialogModel model(FileDialogMode::Open, scratch.path(), "", {});
    // "..", "alpha", "b.json", "c.json"
    model.moveSelection(-1); // from nothing, up lands on the last entry
    // Entries are "..", "alpha", "b.json", "c.json". From no selection, -1 wraps to index 3, -2
    // then gives 1, and +100 and -100 clamp to 3 and 0. Selecting a file copies its name into the
    // field.
    EXPECT_EQ(model.selection(), 3);
    EXPECT_EQ(model.fileName(), "c.json");
    model.moveSelection(-2);
    EXPECT_EQ(model.selection(), 1);
    EXPECT_EQ(model.fileName(), "c.json"); // a folder leaves the name alone
    model.moveSelection(100);
    EXPECT_EQ(model.selection(), 3);
    model.moveSelection(-100);
    EXPECT_EQ(model.selection(), 0);

    model.select(1);
    ASSERT_EQ(model.activateSelection(), FileDialogOutcome::EnteredFolder);
    EXPECT_EQ(model.directory(), scratch.path() / "alpha");
    // Entering a folder clears the selection to -1.
    EXPECT_EQ(model.selection(), -1);

    // Going up selects the folder it came from, so the keyboard can carry on.
    ASSERT_TRUE(model.goUp());
    EXPECT_EQ(model.directory(), scratch.path());
    EXPECT_EQ(model.selection(), indexOf(model, "alpha"));

    model.select(indexOf(model, "b.json"));
    ASSERT_EQ(model.activateSelection(), FileDialogOutcome::Accepted);
    EXPECT_EQ(model.chosenPath(), scratch.path() / "b.json");
}

TEST(FileDialogModelTest, UnreadableFolderIsReportedInTheDialog)
{
    ScratchFolder scratch;
    scratch.file("plain.json");
    FileDialogModel model(FileDialogMode::Open, scratch.path(), "", {});
    // A file cannot be entered. The error is shown and the folder is unchanged; a missing path
    // fails the same way.
    EXPECT_FALSE(model.enterDirectory(scratch.path() / "plain.json"));
    EXPECT_FALSE(model.errorText().empty());
    EXPECT_EQ(model.directory(), scratch.path());
    EXPECT_FALSE(model.enterDirectory(scratch.path() / "missing"));
    EXPECT_EQ(model.directory(), scratch.path());

    FileDialogModel root(FileDialogMode::Open, "/", "", {});
    // The root has no parent: goUp fails and no ".." entry is listed.
    EXPECT_FALSE(root.goUp());
    EXPECT_EQ(indexOf(root, ".."), -1);
}
