// The Messages and Parameter Changes panels, drawn by the interface harness.

#include "AppTestSupport.h"
#include "PanelTestSupport.h"

#include "app/Panels.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "interface/InterfaceElements.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using paneltest::panelText;
using paneltest::textCentre;

// These tests draw the Messages and Parameter Changes panels in every harness frame and check
// their drawn text, colours, icons and clipboard output. SetUp empties the message list and the
// recorded message boxes, sets the status level back to Info, and opens the Messages panel.
// TearDown closes both panels, turns developer options off, clears both undo stacks, and resets
// the interface parameters. The undo stack is cleared again after that reset, so no entry the
// reset may add outlives the test. Clicks draw one frame, and positions are read after at least
// two frames, so the layout is settled.
class MessagesPanel : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        // Boxes go to the GPU fixture's record, which stays installed for
        // the tests after this one.
        gputest::clearRecordedMessageBoxes();
        clearMessages();
        setHighestMessageLevel(Info);
        getAppState().openPanels[PanelMessages] = true;
    }
    void TearDown() override
    {
        AppState& app = getAppState();
        app.openPanels[PanelMessages] = false;
        app.openPanels[PanelParameterChanges] = false;
        app.developerOptions = false;
        undoStack.clear();
        redoStack.clear();
        guiParameterManager->resetToDefault();
        undoStack.clear();
        InterfaceTest::TearDown();
    }

    void draw(int frames = 1)
    {
        // Both panels are drawn in each frame; one whose flag is off draws nothing.
        for (int i = 0; i < frames; ++i)
            ui.frame([] {
                drawMessagesPanel();
                drawParameterChangesPanel();
            });
    }
    // The frame drawn for the click is a full panel frame, so the panels handle the click as they
    // would in the app.
    void click(ImVec2 at)
    {
        ui.click(at, [this] { draw(); });
    }
    ImGuiWindow* messagesChild() const { return uitest::childWindowDrawnLastFrame("Messages Child"); }
};

TEST_F(MessagesPanel, ShowsNewestFirstCutsLongTextsAndCopies)
{
    // Narrow letters: the whole rows fit the panel.
    const std::string seventy(70, 'l');
    const std::string seventyOne(71, 'i');
    sendMessage(Info, "Whole", seventy);
    sendMessage(Error, "Boom", "bad");
    sendMessage(Warning, "Cut", seventyOne);
    // The list is copied before drawing; it is oldest first, so index 2 is the newest message,
    // "Cut".
    const auto messages = getMessages();
    draw(2);

    const std::string text = panelText("Messages");
    EXPECT_NE(text.find(seventy), std::string::npos);
    EXPECT_EQ(text.find(seventy + "..."), std::string::npos) << "70 bytes are shown whole";
    EXPECT_NE(text.find(std::string(70, 'i') + "..."), std::string::npos);
    EXPECT_EQ(text.find(seventyOne), std::string::npos) << "71 bytes are cut to 70";
    // The copy-all button's label has the count in front, "3 Messages", drawn without blanks.
    EXPECT_NE(text.find("3Messages"), std::string::npos);

    // Level colours: Warning yellow, Error red.
    ImGuiWindow* child = messagesChild();
    ASSERT_NE(child, nullptr);
    const auto colouredWithin = [&](ImU32 colour, const std::string& shown) {
        const ImRect bounds = uitest::drawnTextBounds(*child->DrawList, shown);
        for (const uitest::DrawnShape& shape : uitest::shapesOfColour(*child->DrawList, colour))
            if (bounds.Contains(shape.bounds.GetCenter()))
                return true;
        return false;
    };
    EXPECT_TRUE(colouredWithin(IM_COL32(255, 0, 0, 255), "Boom"));
    EXPECT_TRUE(colouredWithin(IM_COL32(255, 255, 0, 255), "Cut"));

    // Only the newest row carries the grey background, and it is on top.
    const std::vector<uitest::DrawnShape> marks = uitest::shapesOfColour(*child->DrawList, IM_COL32(100, 100, 100, 100));
    ASSERT_EQ(marks.size(), 1u);
    const float newestY = textCentre("Messages", "Cut").y;
    EXPECT_TRUE(marks[0].bounds.Min.y <= newestY && newestY <= marks[0].bounds.Max.y);
    EXPECT_LT(newestY, textCentre("Messages", "Boom").y);
    EXPECT_LT(textCentre("Messages", "Boom").y, textCentre("Messages", "Whole").y);

    // The cut text's tooltip holds all 71 bytes; the whole one has none.
    ui.mouseMove(textCentre("Messages", std::string(70, 'i') + "..."));
    // Two frames after the mouse moves let a tooltip appear. The row that was not cut shows none,
    // so the tooltip text is empty.
    draw(2);
    EXPECT_EQ(paneltest::tooltipText(), seventyOne);
    ui.mouseMove(textCentre("Messages", seventy));
    draw(2);
    EXPECT_EQ(paneltest::tooltipText(), "");

    // Copy the newest row (its icon is the topmost), then everything, oldest first.
    std::vector<ImVec2> copies = paneltest::iconCentres("Messages", getInterfaceElements().copyIcon);
    ASSERT_EQ(copies.size(), 3u);
    // Sorted top to bottom, the first icon belongs to the newest row.
    std::sort(copies.begin(), copies.end(), [](ImVec2 a, ImVec2 b) { return a.y < b.y; });
    click(copies[0]);
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), messages[2]->getLogLine());
    click(textCentre("Messages", "3Messages"));
    // Copy all joins the log lines oldest first, each ending with a newline.
    EXPECT_EQ(std::string(ImGui::GetClipboardText()),
        messages[0]->getLogLine() + "\n" + messages[1]->getLogLine() + "\n" + messages[2]->getLogLine() + "\n");
}

TEST_F(MessagesPanel, ClearEmptiesTheListAndResetsTheStatus)
{
    sendMessage(ErrorPopup, "Broken", "very");
    sendMessage(Info, "Fine", "ok");
    ASSERT_EQ(getHighestMessageLevel(), ErrorPopup);
    draw(2);
    const std::vector<ImVec2> deletes = paneltest::iconCentres("Messages", getInterfaceElements().deleteIcon);
    ASSERT_EQ(deletes.size(), 1u);
    click(deletes[0]);
    EXPECT_TRUE(getMessages().empty());
    // Clearing also drops the status level from ErrorPopup back to Info.
    EXPECT_EQ(getHighestMessageLevel(), Info);
    EXPECT_NE(panelText("Messages").find("0Messages"), std::string::npos) << "the count drops in the frame of the clear";
    draw();
    EXPECT_NE(panelText("Messages").find("Nomessages."), std::string::npos);

    ImGui::SetClipboardText("left over");
    click(textCentre("Messages", "0Messages"));
    // With no messages, copy all replaces the clipboard with an empty string.
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), "");
}

TEST_F(MessagesPanel, DeveloperButtonsSendTheTestReports)
{
    draw(2);
    EXPECT_EQ(panelText("Messages").find("DummyWarning"), std::string::npos);
    // The dummy buttons appear only with developer options on; two frames lay them out before they
    // are clicked.
    getAppState().developerOptions = true;
    draw(2);
    click(textCentre("Messages", "DummyWarning"));
    click(textCentre("Messages", "DummyError"));
    EXPECT_EQ(apptest::messagesSince(0),
        (std::vector<apptest::Sent>{{WarningPopup, "Dummy Warning", "This is a dummy warning."},
            {ErrorPopup, "Dummy Error", "This is a dummy error."}}));
    // Each popup-level report records one message box: two in all.
    EXPECT_EQ(gputest::recordedMessageBoxes().size(), 2u);
}

// Other threads append while the panel draws: it reads its own copy.
TEST_F(MessagesPanel, DrawsWhileAnotherThreadAppendsAndClears)
{
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        // The writer clears the list every 50 messages, so the panel draws while the list both
        // grows and empties. The 2 ms pause spreads the writes over the 20 frames.
        for (int i = 0; !stop; ++i) {
            if (i % 50 == 0)
                clearMessages();
            sendMessage(Info, "Thread", "message " + std::to_string(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    draw(20);
    stop = true;
    writer.join();
    draw();
    // After the join, one more frame brings the count shown in sync with the list's final size.
    EXPECT_NE(panelText("Messages").find(std::to_string(getMessages().size()) + "Messages"), std::string::npos);
}

TEST_F(MessagesPanel, ChangesListRedoThenUndoNewestFirstAndClear)
{
    AppState& app = getAppState();
    app.openPanels[PanelMessages] = false;
    app.openPanels[PanelParameterChanges] = true;
    undoStack.clear();
    redoStack.clear();
    draw(2);
    EXPECT_NE(panelText("Parameter Changes").find("NoParameterChanges!"), std::string::npos);

    GuiParameterManager& gui = *guiParameterManager;
    gui.imageMagnifierSize->setValue(0.3f);
    gui.ghostSelectionColumns->setValue(2);
    gui.showLetters->setValue(false);
    // After three changes and one undo, ShowLetters, the newest change, is on the redo stack, and
    // the other two are on the undo stack.
    undo();
    draw(2);

    // Headings and change views top to bottom.
    std::vector<std::pair<float, std::string>> rows;
    rows.emplace_back(textCentre("Parameter Changes", "RedoStack:").y, "redo");
    rows.emplace_back(textCentre("Parameter Changes", "UndoStack:").y, "undo");
    // Each change is drawn in its own child window named "Single Parameter Change"; the table
    // windows inside them are skipped so no row is counted twice.
    for (ImGuiWindow* window : paneltest::panelWindows("Parameter Changes")) {
        const std::string name = window->Name;
        if (name.find("Single Parameter Change") == std::string::npos || name.find("Table") != std::string::npos)
            continue;
        const std::string text = uitest::drawnText(*window->DrawList);
        for (const char* parameter : {"ShowLetters", "GhostSelectionColumns", "ImageMagnifierSize"})
            if (text.find(parameter) != std::string::npos)
                rows.emplace_back(window->Pos.y, parameter);
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> order;
    for (const auto& row : rows)
        order.push_back(row.second);
    // Rows are sorted by their y position, which shows the redo stack drawn above the undo stack
    // and, within each stack, the newest change on top.
    EXPECT_EQ(order, (std::vector<std::string>{"redo", "ShowLetters", "undo", "GhostSelectionColumns",
                         "ImageMagnifierSize"}));

    // The clear button empties both stacks; the toast's record stays.
    ASSERT_NE(lastUndoRedoChange, nullptr);
    const std::vector<ImVec2> deletes = paneltest::iconCentres("Parameter Changes", getInterfaceElements().deleteIcon);
    ASSERT_EQ(deletes.size(), 1u);
    click(deletes[0]);
    EXPECT_TRUE(undoStack.empty());
    EXPECT_TRUE(redoStack.empty());
    // Clearing the stacks does not touch the toast's record, so the test resets it by hand at the
    // end.
    EXPECT_NE(lastUndoRedoChange, nullptr);
    draw();
    EXPECT_NE(panelText("Parameter Changes").find("NoParameterChanges!"), std::string::npos);
    lastUndoRedoChange.reset();
}

} // namespace
