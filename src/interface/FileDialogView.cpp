/*
 * Draws a FileDialogModel each frame and maps clicks and keys to model calls. drawFrame draws the
 * toolbar, the entry table and the footer, then the overwrite modal, then handles keys. Model
 * outcomes pass through apply, which sets state_, askOverwrite_, listInUse_ and
 * scrollToSelection_. field_ is the text ImGui edits; syncField compares revisions, copies a name
 * the model rewrote and sets replaceFieldText_ so fieldCallback can overwrite the buffer of an
 * active field. listInUse_ records whether the list or the field was used last, which decides what
 * Enter and Home/End do.
 */
#include "interface/FileDialogView.h"

#include "interface/ImGuiLayer.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>

namespace {

// One name, used by both OpenPopup and BeginPopupModal, so they refer to the same popup.
constexpr const char* overwritePopup = "Confirm Save As";
const ImVec4 folderColor(0.95f, 0.82f, 0.45f, 1.0f);
const ImVec4 errorColor(1.0f, 0.4f, 0.4f, 1.0f);
const ImVec4 secondaryColor(0.5f, 0.5f, 0.5f, 1.0f);

bool keyPressed(ImGuiKey key, bool repeat = true)
{
    // Maps the named key through io.KeyMap to the backend's index; a negative index means the key
    // is unmapped and counts as not pressed.
    int index = ImGui::GetIO().KeyMap[key];
    return index >= 0 && ImGui::IsKeyPressed(index, repeat);
}

// 0 bytes gives "0 KB", 1 gives "1 KB" and 1025 gives "2 KB". From 10,000 KB on, whole megabytes
// rounded up are shown, so 10,240,000 bytes, which is 10,000 KB, shows "10 MB".
std::string sizeText(uintmax_t bytes)
{
    // Whole kilobytes, rounded up, as file managers show them.
    uintmax_t kilobytes = (bytes + 1023) / 1024;
    char text[32];
    if (kilobytes < 10'000)
        std::snprintf(text, sizeof text, "%ju KB", kilobytes);
    else
        std::snprintf(text, sizeof text, "%ju MB", (kilobytes + 1023) / 1024);
    return text;
}

} // namespace

FileDialogView::FileDialogView(const FileDialogRequest& request)
    : model_(request.mode, request.initialDirectory, request.fileName, request.filters, request.defaultExtension),
      field_(model_.fileName()), fieldRevision_(model_.fileNameRevision())
{
}

FileDialogView::State FileDialogView::drawFrame()
{
    // Once accepted or cancelled, nothing more is drawn and the same state keeps coming back.
    if (state_ != State::Open)
        return state_;
    syncField();
    // Cleared each frame so that only items drawn in this frame have rectangles.
    itemRects_.clear();
    // Backspace climbs only from a field that was already empty, not from the one it just emptied.
    fieldEmptyBefore_ = field_.empty();

    const ImGuiIO& io = ImGui::GetIO();
    // At most 880 by 580, and never more than 94% of the display.
    ImVec2 size(std::min(880.0f, io.DisplaySize.x * 0.94f), std::min(580.0f, io.DisplaySize.y * 0.94f));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    // "###FileDialog" gives both titles the same window ID.
    const char* title = model_.mode() == FileDialogMode::Save ? "Save As###FileDialog" : "Open###FileDialog";
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    ImGui::Begin(title, nullptr, flags);
    drawToolbar();
    // Reserves the footer: the field row and the button row, the error line and spacing. The list
    // gets the rest, but at least 60 pixels.
    float footer = ImGui::GetFrameHeightWithSpacing() * 2.0f + ImGui::GetTextLineHeightWithSpacing() +
                   ImGui::GetStyle().ItemSpacing.y;
    drawEntries(std::max(ImGui::GetContentRegionAvail().y - footer, 60.0f));
    drawFooter();
    // The popup opens here in the window's ID stack. A request made earlier in this frame is
    // answered at once; one made by handleKeys takes effect on the next frame.
    if (openOverwritePopup_) {
        ImGui::OpenPopup(overwritePopup);
        openOverwritePopup_ = false;
    }
    // The key that answers the question must not act on the dialog as well.
    bool questionWasOpen = askOverwrite_;
    drawOverwriteQuestion();
    if (!questionWasOpen && !askOverwrite_)
        handleKeys();
    ImGui::End();
    return state_;
}

void FileDialogView::syncField()
{
    if (model_.fileNameRevision() != fieldRevision_) {
        fieldRevision_ = model_.fileNameRevision();
        field_ = model_.fileName();
        // An active field keeps its own copy of the text: the callback swaps it.
        replaceFieldText_ = true;
    }
}

void FileDialogView::drawToolbar()
{
    // A root path has no relative part, so Up is disabled there.
    bool atTop = !model_.directory().has_relative_path();
    ImGui::BeginDisabled(atTop);
    if (ImGui::Button("Up"))
        apply(model_.goUp() ? FileDialogOutcome::EnteredFolder : FileDialogOutcome::Nothing, true);
    recordItem("button:Up");
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Refresh"))
        model_.refresh();
    recordItem("button:Refresh");
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(model_.directory().string().c_str());
}

void FileDialogView::drawEntries(float height)
{
    ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersOuter |
                            ImGuiTableFlags_BordersV | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("##entries", 2, flags, ImVec2(0.0f, height)))
        return;
    // Keeps the header row in view while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Size", ImGuiTableColumnFlags_WidthFixed, 110.0f);
    ImGui::TableHeadersRow();

    const auto& entries = model_.entries();
    int activated = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const FileDialogEntry& entry = entries[i];
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::PushID(i);
        if (entry.isDirectory)
            ImGui::PushStyleColor(ImGuiCol_Text, folderColor);
        std::string label = entry.isDirectory ? entry.name + "/" : entry.name;
        bool selected = model_.selection() == i;
        if (ImGui::Selectable(label.c_str(), selected,
                              ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick)) {
            model_.select(i);
            // A click means the list was used last, so Enter opens a selected folder.
            listInUse_ = true;
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                activated = i;
        }
        // Only rows on screen are recorded, so a driver clicks only what is visible.
        if (ImGui::IsItemVisible())
            recordItem("entry:" + entry.name);
        if (entry.isDirectory)
            ImGui::PopStyleColor();
        if (selected && scrollToSelection_) {
            ImGui::SetScrollHereY(0.5f);
            // Scrolls once after a move or a folder change, then lets the user scroll freely.
            scrollToSelection_ = false;
        }
        ImGui::TableNextColumn();
        ImGui::PushStyleColor(ImGuiCol_Text, secondaryColor);
        ImGui::TextUnformatted(entry.isDirectory ? "Folder" : sizeText(entry.size).c_str());
        ImGui::PopStyleColor();
        ImGui::PopID();
    }
    ImGui::EndTable();
    if (activated >= 0) {
        // Selected again before activating, so that a file's name is in the field when confirm
        // reads it.
        model_.select(activated);
        apply(model_.activateSelection(), true);
    }
}

int FileDialogView::fieldCallback(ImGuiInputTextCallbackData* data)
{
    auto* view = static_cast<FileDialogView*>(data->UserData);
    // With CallbackAlways this runs every frame while the field is active. fieldReplaced_ tells
    // drawFooter that the edit reported this frame came from the model, not from typing.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && view->replaceFieldText_) {
        view->replaceFieldText_ = false;
        view->fieldReplaced_ = true;
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, view->model_.fileName().c_str());
        // Selected, so that typing replaces the name a click put there; a field
        // that was not active gets this on its next activation.
        data->SelectionStart = 0;
        data->SelectionEnd = data->BufTextLen;
        data->CursorPos = data->BufTextLen;
    }
    return 0;
}

void FileDialogView::drawFooter()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto& filters = model_.filters();
    // The combo takes up to 300 pixels or 40% of the row; with no filters it takes no space.
    float filterWidth = filters.empty() ? 0.0f : std::min(300.0f, ImGui::GetContentRegionAvail().x * 0.4f);

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("File name:");
    ImGui::SameLine();
    float fieldWidth = ImGui::GetContentRegionAvail().x - (filterWidth > 0.0f ? filterWidth + style.ItemSpacing.x : 0.0f);
    ImGui::SetNextItemWidth(fieldWidth);
    // The field holds the keyboard whenever nothing else does, so typing always lands in it.
    if (!ImGui::IsAnyItemActive() && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup) && !askOverwrite_)
        ImGui::SetKeyboardFocusHere();
    // A click in the list earlier in this frame may have put a new name in.
    syncField();
    // Reset before InputText so that only this frame's callback can set it.
    fieldReplaced_ = false;
    bool edited = ImGui::InputText("##fileName", &field_, ImGuiInputTextFlags_CallbackAlways,
                                   &FileDialogView::fieldCallback, this);
    recordItem("field:fileName");
    // Only real typing reaches the model, and it marks the field as used last, so Enter confirms
    // the typed name.
    if (edited && !fieldReplaced_) {
        model_.setFileName(field_);
        listInUse_ = false;
    }

    if (!filters.empty()) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(filterWidth);
        int current = model_.filterIndex();
        std::string currentLabel = current >= 0 ? fileFilterLabel(filters[current]) : std::string();
        if (ImGui::BeginCombo("##filter", currentLabel.c_str())) {
            for (int i = 0; i < static_cast<int>(filters.size()); ++i) {
                if (ImGui::Selectable(fileFilterLabel(filters[i]).c_str(), i == current))
                    model_.selectFilter(i);
            }
            ImGui::EndCombo();
        }
        recordItem("combo:filter");
    }

    // The blank line keeps the footer the same height as the space reserved for it.
    if (!model_.errorText().empty())
        ImGui::TextColored(errorColor, "%s", model_.errorText().c_str());
    else
        ImGui::NewLine();

    const char* acceptLabel = model_.mode() == FileDialogMode::Save ? "Save" : "Open";
    float buttonWidth = 100.0f;
    // Moves the cursor so that the two buttons and the gap between them end at the right edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - buttonWidth * 2.0f -
                         style.ItemSpacing.x);
    if (ImGui::Button(acceptLabel, ImVec2(buttonWidth, 0.0f)))
        accept();
    recordItem(std::string("button:") + acceptLabel);
    ImGui::SameLine();
    if (ImGui::Button("Cancel", ImVec2(buttonWidth, 0.0f)))
        state_ = State::Cancelled;
    recordItem("button:Cancel");
}

void FileDialogView::drawOverwriteQuestion()
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                            ImVec2(0.5f, 0.5f));
    // BeginPopupModal returns false when the popup is not open, which clears askOverwrite_.
    if (!ImGui::BeginPopupModal(overwritePopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        askOverwrite_ = false;
        return;
    }
    ImGui::Text("%s already exists.", model_.chosenPath().filename().string().c_str());
    ImGui::TextUnformatted("Do you want to replace it?");
    ImGui::Spacing();
    bool yes = ImGui::Button("Yes", ImVec2(90.0f, 0.0f));
    recordItem("button:Yes");
    ImGui::SameLine();
    bool no = ImGui::Button("No", ImVec2(90.0f, 0.0f));
    recordItem("button:No");
    yes = yes || keyPressed(ImGuiKey_Enter, false) || keyPressed(ImGuiKey_KeyPadEnter, false) ||
          ImGui::IsKeycodePressed(SDLK_y, false);
    no = no || keyPressed(ImGuiKey_Escape, false) || ImGui::IsKeycodePressed(SDLK_n, false);
    if (yes || no) {
        // Yes gives Accepted and closes the dialog; No gives Nothing and leaves it open with the
        // field as it was.
        apply(model_.answerOverwrite(yes), false);
        askOverwrite_ = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void FileDialogView::recordItem(const std::string& key)
{
    // Rectangle of the item just submitted; each key keeps only its last drawing.
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    itemRects_[key] = {min.x, min.y, max.x, max.y};
}

void FileDialogView::handleKeys()
{
    // A popup such as the filter combo or the question takes the keys itself.
    if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup))
        return;
    const ImGuiIO& io = ImGui::GetIO();
    if (keyPressed(ImGuiKey_Escape, false)) {
        state_ = State::Cancelled;
        return;
    }
    int move = 0;
    if (keyPressed(ImGuiKey_DownArrow))
        move = 1;
    else if (keyPressed(ImGuiKey_UpArrow) && !io.KeyAlt)
        move = -1;
    else if (keyPressed(ImGuiKey_PageDown))
        move = 10;
    else if (keyPressed(ImGuiKey_PageUp))
        move = -10;
    else if (listInUse_ && keyPressed(ImGuiKey_Home))
        move = -1'000'000;
    else if (listInUse_ && keyPressed(ImGuiKey_End))
        move = 1'000'000;
    if (move != 0) {
        model_.moveSelection(move);
        listInUse_ = true;
        scrollToSelection_ = true;
        return;
    }
    // fieldEmptyBefore_ was taken at the start of the frame, so the Backspace that empties the
    // field does not also climb.
    if ((io.KeyAlt && keyPressed(ImGuiKey_UpArrow)) || (fieldEmptyBefore_ && keyPressed(ImGuiKey_Backspace))) {
        apply(model_.goUp() ? FileDialogOutcome::EnteredFolder : FileDialogOutcome::Nothing, true);
        return;
    }
    if (keyPressed(ImGuiKey_Enter, false) || keyPressed(ImGuiKey_KeyPadEnter, false))
        accept();
}

void FileDialogView::accept()
{
    int selection = model_.selection();
    bool folderSelected = selection >= 0 && model_.entries()[selection].isDirectory;
    // A selected folder is opened only when the list was used last; otherwise the typed text is
    // confirmed, even with a folder selected.
    if (listInUse_ && folderSelected)
        apply(model_.activateSelection(), true);
    else
        apply(model_.confirm(), false);
}

void FileDialogView::apply(FileDialogOutcome outcome, bool fromList)
{
    switch (outcome) {
    case FileDialogOutcome::Accepted:
        state_ = State::Accepted;
        break;
    case FileDialogOutcome::AskOverwrite:
        askOverwrite_ = true;
        openOverwritePopup_ = true;
        break;
    case FileDialogOutcome::EnteredFolder:
        // A folder entered by typing keeps the field in use, and one entered from the list keeps
        // the list in use.
        listInUse_ = fromList;
        // After goUp the folder just left is selected, and this brings it into view.
        scrollToSelection_ = true;
        break;
    case FileDialogOutcome::Nothing:
        break;
    }
    // Picks up a name the model rewrote, such as the field cleared or restored on entering a
    // folder, in this frame.
    syncField();
}
