#pragma once
// Draws the file dialog with Dear ImGui, one frame at a time, into whatever
// context is current, and turns the user's clicks and keys into the model's
// steps. Keyboard: typing goes to the file-name field; Up, Down, Page Up,
// Page Down (and Home, End once the list is in use) move through the list;
// Enter opens the selected folder or takes the name; Alt+Up or Backspace in
// an empty field goes to the parent folder; Escape cancels. The overwrite
// question takes Enter or Y for yes, Escape or N for no.

#include "interface/FileDialog.h"

#include <cstdint>
#include <map>
#include <string>

class FileDialogView {
public:
    enum class State { Open, Accepted, Cancelled };

    // Where an item was drawn in the last frame, in window pixels.
    struct ItemRect {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float centerX() const { return (left + right) * 0.5f; }
        float centerY() const { return (top + bottom) * 0.5f; }
    };

    explicit FileDialogView(const FileDialogRequest& request);

    // Call between NewFrame and Render of the dialog's context.
    State drawFrame();

    State state() const { return state_; }
    const std::filesystem::path& result() const { return model_.chosenPath(); }
    const FileDialogModel& model() const { return model_; }
    bool isAskingOverwrite() const { return askOverwrite_; }
    // Keys: "entry:<name>", "button:<label>", "field:fileName", "combo:filter",
    // for whoever drives the dialog from outside (synthetic input in tests).
    const std::map<std::string, ItemRect>& itemRects() const { return itemRects_; }

private:
    void drawToolbar();
    void drawEntries(float height);
    void drawFooter();
    void drawOverwriteQuestion();
    void handleKeys();
    void accept();
    void apply(FileDialogOutcome outcome, bool fromList);
    void syncField();
    void recordItem(const std::string& key);
    static int fieldCallback(struct ImGuiInputTextCallbackData* data);

    FileDialogModel model_;
    std::string field_;
    uint64_t fieldRevision_ = 0;
    bool replaceFieldText_ = false;
    bool fieldReplaced_ = false;
    bool fieldEmptyBefore_ = false;
    bool listInUse_ = false;
    bool scrollToSelection_ = false;
    bool askOverwrite_ = false;
    bool openOverwritePopup_ = false;
    State state_ = State::Open;
    std::map<std::string, ItemRect> itemRects_;
};
