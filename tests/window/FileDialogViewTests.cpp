/*
 * Exercises FileDialogView frame by frame on a private ImGui context with no window or renderer,
 * feeding keys, characters and mouse state through ImGuiIO the way the SDL back end would. The
 * fixture's helpers wrap every input in NewFrame, drawFrame and Render cycles: an input is held
 * for one frame and followed by settle frames, so the view has reacted before a test reads
 * view.state(), model() or result(). Printed letters come from a uitest::TestKeymap, so a test can
 * swap keyboard layouts and check that the overwrite question reads what the layout prints.
 * itemRects, filled while drawing, gives the rectangles that click aims at, so an item must have
 * been drawn before it can be clicked.
 */
#include "TestEnvironment.h"

#include "interface/FileDialogView.h"
#include "interface/ImGuiLayer.h"
#include "support/ScriptedInput.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>

namespace fs = std::filesystem;

namespace {

// The dialog's frames on a context of their own with no window: keys go in
// as the SDL back end would put them (SDL scancodes as key indices).
class FileDialogViewTest : public ::testing::Test {
protected:
    // Saves the current context so TearDown can restore it. A null IniFilename keeps ImGui from
    // reading or writing a settings file, and the font atlas texture must be built beforehand for
    // NewFrame to run without a renderer back end. The KeyMap entries map ImGui's named keys to
    // SDL scancodes, which are the indices into io.KeysDown that press sets; among letters only A
    // and Y are mapped.
    void SetUp() override
    {
        previous = ImGui::GetCurrentContext();
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1024.0f, 640.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        const std::pair<ImGuiKey, SDL_Scancode> keys[] = {
            {ImGuiKey_Tab, SDL_SCANCODE_TAB},          {ImGuiKey_LeftArrow, SDL_SCANCODE_LEFT},
            {ImGuiKey_RightArrow, SDL_SCANCODE_RIGHT}, {ImGuiKey_UpArrow, SDL_SCANCODE_UP},
            {ImGuiKey_DownArrow, SDL_SCANCODE_DOWN},   {ImGuiKey_PageUp, SDL_SCANCODE_PAGEUP},
            {ImGuiKey_PageDown, SDL_SCANCODE_PAGEDOWN}, {ImGuiKey_Home, SDL_SCANCODE_HOME},
            {ImGuiKey_End, SDL_SCANCODE_END},          {ImGuiKey_Delete, SDL_SCANCODE_DELETE},
            {ImGuiKey_Backspace, SDL_SCANCODE_BACKSPACE}, {ImGuiKey_Enter, SDL_SCANCODE_RETURN},
            {ImGuiKey_Escape, SDL_SCANCODE_ESCAPE},    {ImGuiKey_KeyPadEnter, SDL_SCANCODE_KP_ENTER},
            {ImGuiKey_A, SDL_SCANCODE_A},              {ImGuiKey_Y, SDL_SCANCODE_Y},
        };
        for (auto [key, code] : keys)
            io.KeyMap[key] = code;
    }

    // The private context is destroyed before the saved one becomes current again, so no later
    // code is left with a destroyed context as current.
    void TearDown() override
    {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(previous);
    }

    // One complete ImGui frame; the state drawFrame returns is handed back, but the helpers ignore
    // it and tests read view.state() instead.
    FileDialogView::State frame(FileDialogView& view)
    {
        ImGui::NewFrame();
        FileDialogView::State state = view.drawFrame();
        ImGui::Render();
        return state;
    }

    // Frames with no new input, so that changes that take effect on a following frame, such as
    // keyboard focus, have happened before a check.
    void settle(FileDialogView& view, int frames = 3)
    {
        for (int i = 0; i < frames; ++i)
            frame(view);
    }

    void type(FileDialogView& view, const char* text)
    {
        // The characters are queued and consumed by the first of the two frames, by whichever
        // widget has keyboard focus then.
        ImGui::GetIO().AddInputCharactersUTF8(text);
        settle(view, 2);
    }

    void press(FileDialogView& view, SDL_Scancode code, bool alt = false)
    {
        // Uses the character a US keyboard prints at that place, so plain tests need not name a
        // layout.
        press(view, code, uitest::printedOnUsKeyboard(code), alt);
    }

    // The key at that place of a layout that prints printed there.
    void press(FileDialogView& view, SDL_Scancode code, SDL_Keycode printed, bool alt = false)
    {
        // With SDLK_UNKNOWN the keymap is left alone, so the character comes from the layout the
        // test chose with keymap.use. The key and Alt are down for exactly one frame and cleared
        // before the settle frames, so a held key cannot repeat.
        if (printed != SDLK_UNKNOWN)
            keymap.put(code, printed);
        ImGuiIO& io = ImGui::GetIO();
        io.KeyAlt = alt;
        io.KeysDown[code] = true;
        frame(view);
        io.KeysDown[code] = false;
        io.KeyAlt = false;
        settle(view, 2);
    }

    void click(FileDialogView& view, const std::string& item, int clicks = 1)
    {
        auto found = view.itemRects().find(item);
        // ASSERT_NE returns only from this helper, so after a missing item the calling test goes
        // on with its next step.
        ASSERT_NE(found, view.itemRects().end()) << item << " is not on screen";
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(found->second.centerX(), found->second.centerY());
        frame(view); // hover first, as a real pointer would
        // Each click is a down frame and an up frame; at a DeltaTime of 1/60 s two clicks land
        // about 33 ms apart, well within ImGui's double-click time, so clicks = 2 reads as a
        // double click.
        for (int i = 0; i < clicks; ++i) {
            io.MouseDown[0] = true;
            frame(view);
            io.MouseDown[0] = false;
            frame(view);
        }
        settle(view, 2);
    }

    // Context that was current before SetUp, restored in TearDown.
    ImGuiContext* previous = nullptr;
    ImGuiContext* context = nullptr;
    ScratchFolder scratch;
    uitest::TestKeymap keymap;
};

} // namespace

TEST_F(FileDialogViewTest, TypingANameAndEnterOpensIt)
{
    // flare.json exists; the first attempt types flair.json, which the model reports as not found
    // while the view stays Open.
    fs::path project = scratch.file("flare.json");
    FileDialogView view({FileDialogMode::Open, scratch.path(), "", {{"Glimmerdrome Project", {"json"}}}, ""});
    settle(view);
    type(view, "flair.json");
    press(view, SDL_SCANCODE_RETURN);
    EXPECT_EQ(view.state(), FileDialogView::State::Open);
    EXPECT_NE(view.model().errorText().find("File not found"), std::string::npos);

    // The field keeps the keyboard after Enter: the typo is fixed in place.
    for (int i = 0; i < 7; ++i)
        press(view, SDL_SCANCODE_BACKSPACE);
    // Seven backspaces remove ir.json from flair.json, leaving fla; typing re.json then gives
    // flare.json, which exists.
    type(view, "re.json");
    EXPECT_EQ(view.model().fileName(), "flare.json");
    press(view, SDL_SCANCODE_RETURN);
    ASSERT_EQ(view.state(), FileDialogView::State::Accepted);
    EXPECT_EQ(view.result(), project);
}

TEST_F(FileDialogViewTest, ArrowsAndEnterWalkTheFolders)
{
    // zzz.json puts a file after the folder in the listing; the key presses below rely on the
    // listing starting with .. and then looks.
    fs::path inner = scratch.file("looks/glow.json");
    scratch.file("zzz.json");
    FileDialogView view({FileDialogMode::Open, scratch.path(), "", {}, ""});
    settle(view);
    press(view, SDL_SCANCODE_DOWN); // ".."
    press(view, SDL_SCANCODE_DOWN); // "looks"
    press(view, SDL_SCANCODE_RETURN);
    ASSERT_EQ(view.model().directory(), scratch.path() / "looks");
    press(view, SDL_SCANCODE_DOWN); // ".."
    press(view, SDL_SCANCODE_DOWN); // "glow.json": its name goes into the field
    EXPECT_EQ(view.model().fileName(), "glow.json");
    press(view, SDL_SCANCODE_RETURN);
    ASSERT_EQ(view.state(), FileDialogView::State::Accepted);
    EXPECT_EQ(view.result(), inner);
}

TEST_F(FileDialogViewTest, ParentFolderByKeyboard)
{
    scratch.folder("deep/er");
    FileDialogView view({FileDialogMode::Open, scratch.path() / "deep/er", "", {}, ""});
    settle(view);
    // Alt+Up climbs from deep/er to deep.
    press(view, SDL_SCANCODE_UP, true);
    EXPECT_EQ(view.model().directory(), scratch.path() / "deep");
    // Backspace climbs only from a field that was empty before the key.
    type(view, "x");
    // The first Backspace only deletes x, so the folder stays deep; the second meets an empty
    // field and climbs to the scratch root.
    press(view, SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(view.model().directory(), scratch.path() / "deep");
    press(view, SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(view.model().directory(), scratch.path());
}

TEST_F(FileDialogViewTest, SavingOverAFileAsksFirst)
{
    fs::path existing = scratch.file("flare.json");
    // The suggested name is an existing file, so Enter asks before accepting.
    FileDialogView view({FileDialogMode::Save, scratch.path(), "flare.json", {{"Glimmerdrome Project", {"json"}}}, ""});
    settle(view);
    press(view, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(view.isAskingOverwrite());
    press(view, SDL_SCANCODE_ESCAPE); // "No": back in the dialog, not cancelled
    EXPECT_FALSE(view.isAskingOverwrite());
    EXPECT_EQ(view.state(), FileDialogView::State::Open);

    press(view, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(view.isAskingOverwrite());
    // Y answers yes and the dialog accepts the existing path.
    press(view, SDL_SCANCODE_Y);
    ASSERT_EQ(view.state(), FileDialogView::State::Accepted);
    EXPECT_EQ(view.result(), existing);
}

// The question takes Y and N where the layout prints them: the German layout
// swaps Y and Z, the Dvorak one prints N where a US keyboard has L and B
// where it has N. Layouts without Latin letters answer at the places of a US
// keyboard.
TEST_F(FileDialogViewTest, TheOverwriteQuestionTakesTheLettersTheLayoutPrints)
{
    // keys is only the trace label; place is the physical key pressed under layout, and state and
    // asking are the expected outcome. A key that answers No ends the question but leaves the
    // dialog Open; a key that is neither answer leaves the question up.
    struct Case {
        const char* keys;
        const uitest::KeyboardLayout& layout;
        SDL_Scancode place;
        FileDialogView::State state;
        bool asking;
    };
    const Case cases[] = {
        {"German Y", uitest::germanLayout, SDL_SCANCODE_Z, FileDialogView::State::Accepted, false},
        {"German Z", uitest::germanLayout, SDL_SCANCODE_Y, FileDialogView::State::Open, true},
        {"Dvorak N", uitest::dvorakLayout, SDL_SCANCODE_L, FileDialogView::State::Open, false},
        {"Dvorak B", uitest::dvorakLayout, SDL_SCANCODE_N, FileDialogView::State::Open, true},
        {"Russian at Y", uitest::russianLayout, SDL_SCANCODE_Y, FileDialogView::State::Accepted, false},
        {"Russian at N", uitest::russianLayout, SDL_SCANCODE_N, FileDialogView::State::Open, false},
        {"Greek at Y", uitest::greekLayout, SDL_SCANCODE_Y, FileDialogView::State::Accepted, false},
        {"Greek at Z", uitest::greekLayout, SDL_SCANCODE_Z, FileDialogView::State::Open, true},
    };
    // One file serves every case; each case builds a fresh view, so no question state carries
    // over.
    scratch.file("flare.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        FileDialogView view({FileDialogMode::Save, scratch.path(), "flare.json", {{"Glimmerdrome Project", {"json"}}}, ""});
        settle(view);
        press(view, SDL_SCANCODE_RETURN);
        ASSERT_TRUE(view.isAskingOverwrite());
        // The layout is switched only around the answering press, and SDLK_UNKNOWN keeps press
        // from overriding it, so the Return that opens the question and the next case's Return
        // both use the US keymap.
        keymap.use(c.layout);
        press(view, c.place, SDLK_UNKNOWN);
        keymap.use(uitest::usLayout);
        EXPECT_EQ(view.state(), c.state);
        EXPECT_EQ(view.isAskingOverwrite(), c.asking);
    }
}

TEST_F(FileDialogViewTest, SavingUnderANewNameAsksNothing)
{
    FileDialogView view({FileDialogMode::Save, scratch.path(), "Untitled.json", {}, ""});
    settle(view);
    // The suggested name is selected, so typing replaces it.
    type(view, "brand new.json");
    // No brand new.json exists, so Enter accepts without a question.
    press(view, SDL_SCANCODE_RETURN);
    ASSERT_EQ(view.state(), FileDialogView::State::Accepted);
    EXPECT_EQ(view.result(), scratch.path() / "brand new.json");
}

TEST_F(FileDialogViewTest, EscapeCancels)
{
    FileDialogView view({FileDialogMode::Open, scratch.path(), "", {}, ""});
    settle(view);
    // With no question open, Escape ends the dialog as Cancelled, unlike Escape while the
    // overwrite question is up.
    press(view, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(view.state(), FileDialogView::State::Cancelled);
}

TEST_F(FileDialogViewTest, MouseOpensFoldersAndFiles)
{
    fs::path inner = scratch.file("looks/glow.json");
    scratch.file("looks/other.json");
    FileDialogView view({FileDialogMode::Open, scratch.path(), "", {}, ""});
    settle(view);
    click(view, "entry:looks"); // one click only selects a folder
    EXPECT_EQ(view.model().directory(), scratch.path());
    // selection() indexes entries(), so this checks that the single click moved the selection to
    // looks.
    EXPECT_EQ(view.model().entries()[view.model().selection()].name, "looks");
    // A double click enters the folder.
    click(view, "entry:looks", 2);
    ASSERT_EQ(view.model().directory(), scratch.path() / "looks");
    // A single click on a file only copies its name into the field; the dialog stays Open until
    // the Open button is pressed.
    click(view, "entry:glow.json");
    EXPECT_EQ(view.model().fileName(), "glow.json");
    EXPECT_EQ(view.state(), FileDialogView::State::Open);
    click(view, "button:Open");
    ASSERT_EQ(view.state(), FileDialogView::State::Accepted);
    EXPECT_EQ(view.result(), inner);
}

TEST_F(FileDialogViewTest, MouseAnswersTheOverwriteQuestion)
{
    fs::path existing = scratch.file("flare.json");
    // No suggested name: the name comes only from clicking the existing entry.
    FileDialogView view({FileDialogMode::Save, scratch.path(), "", {}, ""});
    settle(view);
    click(view, "entry:flare.json");
    // flare.json exists, so Save opens the question instead of accepting.
    click(view, "button:Save");
    ASSERT_TRUE(view.isAskingOverwrite());
    // No closes the question and keeps the dialog Open.
    click(view, "button:No");
    EXPECT_FALSE(view.isAskingOverwrite());
    EXPECT_EQ(view.state(), FileDialogView::State::Open);
    click(view, "button:Save");
    click(view, "button:Yes");
    ASSERT_EQ(view.state(), FileDialogView::State::Accepted);
    EXPECT_EQ(view.result(), existing);
    click(view, "button:Cancel"); // a finished dialog stays finished
    EXPECT_EQ(view.state(), FileDialogView::State::Accepted);
}
