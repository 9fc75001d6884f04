#pragma once
// The open and save dialogs. They are drawn inside the interface window with
// a Dear ImGui context of their own, so they can be opened from inside an
// interface frame; tests answer them with a ScriptedFileDialog instead.

#include "interface/FileDialogModel.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    std::filesystem::path initialDirectory;
    std::string fileName;
    std::vector<FileFilter> filters;
    std::string defaultExtension; // see FileDialogModel
};

// Open mode takes only existing files. Save mode takes any name in an
// existing folder, with defaultExtension appended as FileDialogModel does,
// and asks before replacing a file. On true, result holds the chosen
// absolute path; on false (cancelled) it is unchanged.
bool openFileDialog(FileDialogMode mode, std::filesystem::path& result, std::filesystem::path initialDirectory,
                    std::string fileName, std::vector<FileFilter> filters, std::string defaultExtension = {});

// Answers dialogs in place of the window while installed; an empty one
// brings back the window.
using FileDialogProvider = std::function<bool(const FileDialogRequest& request, std::filesystem::path& result)>;
void setFileDialogProvider(FileDialogProvider provider);

// Closes an unanswered dialog as cancelled after this many seconds (reported);
// 0, the default, waits for the user. Unattended runs set it.
void setFileDialogTimeout(double seconds);
double fileDialogTimeout();

// Answers the dialogs opened while it lives, in order, under the same rules
// as the window: each step is what a user types into the file-name field (a
// name in the shown folder, or a path) and presses Enter, or a cancel. A
// refused name goes on to the next step; when the steps run out the dialog
// is cancelled.
class ScriptedFileDialog {
public:
    ScriptedFileDialog();
    ~ScriptedFileDialog();
    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

    // replaceExisting answers the question whether to replace an existing file.
    void type(std::string text, bool replaceExisting = true);
    void cancel();

    std::vector<FileDialogRequest> requests; // every dialog opened, in order
    std::vector<std::string> refusals;       // the reasons names were refused
    int overwriteQuestions = 0;

private:
    struct Step {
        bool cancel = false;
        std::string text;
        bool replaceExisting = true;
    };
    bool answer(const FileDialogRequest& request, std::filesystem::path& result);

    std::vector<Step> steps;
    size_t nextStep = 0;
};
