/*
 * Routes file dialog requests. openFileDialog checks the mode, packs its arguments into a request
 * and hands it to the installed provider, or to the built-in dialog window when none is set.
 * ScriptedFileDialog installs itself as the provider for its lifetime. It answers requests by
 * replaying queued steps through a FileDialogModel, recording the requests, overwrite questions
 * and refusals.
 */
#include "interface/FileDialog.h"

#include "core/Messages.h"
#include "interface/FileDialogWindow.h"

namespace {

struct FileDialogSettings {
    FileDialogProvider provider;
    double timeoutSeconds = 0.0;
};

FileDialogSettings& fileDialogSettings()
{
    // Allocated and never freed, so the settings stay usable regardless of static destruction
    // order.
    static auto& settings = *new FileDialogSettings;
    return settings;
}

} // namespace

bool openFileDialog(FileDialogMode mode, std::filesystem::path& result, std::filesystem::path initialDirectory,
                    std::string fileName, std::vector<FileFilter> filters, std::string defaultExtension)
{
    if (mode != FileDialogMode::Open && mode != FileDialogMode::Save) {
        sendMessage(Error, "File Dialog", "Unknown file dialog mode.");
        return false;
    }
    FileDialogRequest request{mode, std::move(initialDirectory), std::move(fileName), std::move(filters),
                              std::move(defaultExtension)};
    if (FileDialogProvider provider = fileDialogSettings().provider)
        return provider(request, result);
    return runFileDialogWindow(request, result);
}

void setFileDialogProvider(FileDialogProvider provider)
{
    fileDialogSettings().provider = std::move(provider);
}

void setFileDialogTimeout(double seconds)
{
    // Zero or a negative number is stored as 0.
    fileDialogSettings().timeoutSeconds = seconds > 0.0 ? seconds : 0.0;
}

double fileDialogTimeout()
{
    return fileDialogSettings().timeoutSeconds;
}

ScriptedFileDialog::ScriptedFileDialog()
{
    // The provider captures this object, and the destructor clears it, so the object must outlive
    // every dialog call made while it is installed.
    setFileDialogProvider([this](const FileDialogRequest& request, std::filesystem::path& result) {
        return answer(request, result);
    });
}

ScriptedFileDialog::~ScriptedFileDialog()
{
    setFileDialogProvider({});
}

void ScriptedFileDialog::type(std::string text, bool replaceExisting)
{
    steps.push_back({false, std::move(text), replaceExisting});
}

void ScriptedFileDialog::cancel()
{
    steps.push_back({true, {}, true});
}

bool ScriptedFileDialog::answer(const FileDialogRequest& request, std::filesystem::path& result)
{
    requests.push_back(request);
    FileDialogModel model(request.mode, request.initialDirectory, request.fileName, request.filters,
                          request.defaultExtension);
    // nextStep persists across requests: one request may use several steps, and the next request
    // starts where this one stopped. Running out of steps returns false, as a cancel does.
    while (nextStep < steps.size()) {
        const Step step = steps[nextStep++];
        if (step.cancel)
            return false;
        model.setFileName(step.text);
        FileDialogOutcome outcome = model.confirm();
        if (outcome == FileDialogOutcome::AskOverwrite) {
            ++overwriteQuestions;
            outcome = model.answerOverwrite(step.replaceExisting);
        }
        if (outcome == FileDialogOutcome::Accepted) {
            result = model.chosenPath();
            return true;
        }
        // A confirm that neither accepts nor asks counts as a refusal when the model gives a
        // reason; its text is recorded and the next step is tried.
        if (outcome == FileDialogOutcome::Nothing && !model.errorText().empty())
            refusals.push_back(model.errorText());
    }
    return false;
}
