#pragma once
// What the file dialog shows and decides, apart from how it is drawn: the
// listing of one folder, the filters, the selection, the file-name field and
// the rules for accepting a name in open and save mode.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class FileDialogMode : int32_t { Open = 0, Save = 1 };

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

// "LDR Image File (*.png, *.jpg)"
std::string fileFilterLabel(const FileFilter& filter);
// Extensions compare without regard to case; a filter without extensions takes every file.
bool fileFilterMatches(const FileFilter& filter, const std::filesystem::path& file);
// Case-insensitive, with runs of digits compared by value: "shot2" before "shot10".
bool naturalLess(const std::string& a, const std::string& b);

struct FileDialogEntry {
    std::string name;
    bool isDirectory = false;
    uintmax_t size = 0;
};

enum class FileDialogOutcome {
    Nothing,       // nothing to do, or the name was refused (see errorText)
    EnteredFolder, // the name or the selection named a folder, now listed
    AskOverwrite,  // save mode: the file exists; answerOverwrite decides
    Accepted       // chosenPath holds the answer
};

class FileDialogModel {
public:
    // In save mode a name that does not end with "." + defaultExtension
    // (compared exactly) gets it appended: the file chosen, and asked about
    // when it exists, is the one that will be written. Empty: names are taken
    // as typed.
    FileDialogModel(FileDialogMode mode, std::filesystem::path initialDirectory, std::string fileName,
                    std::vector<FileFilter> filters, std::string defaultExtension = {});

    FileDialogMode mode() const { return mode_; }
    const std::filesystem::path& directory() const { return directory_; }
    const std::vector<FileDialogEntry>& entries() const { return entries_; }
    const std::vector<FileFilter>& filters() const { return filters_; }
    int filterIndex() const { return filterIndex_; }
    int selection() const { return selection_; }
    const std::string& fileName() const { return fileName_; }
    const std::string& errorText() const { return errorText_; }
    const std::filesystem::path& chosenPath() const { return chosenPath_; }
    // Changes whenever the model itself rewrites the file name, so that a
    // text field being edited knows to take the new text.
    uint64_t fileNameRevision() const { return fileNameRevision_; }

    void selectFilter(int index);
    bool enterDirectory(const std::filesystem::path& directory);
    bool goUp();
    void refresh();

    void select(int index);
    void moveSelection(int delta);
    FileDialogOutcome activateSelection();

    // The user's own typing; it does not count as a revision.
    void setFileName(std::string text);
    // Takes the file-name field: a name in the folder, a relative or an absolute path.
    FileDialogOutcome confirm();
    FileDialogOutcome answerOverwrite(bool replace);

private:
    void listDirectory();
    void replaceFileName(std::string text);
    std::filesystem::path resolve(const std::string& text) const;

    FileDialogMode mode_;
    std::filesystem::path directory_;
    std::vector<FileFilter> filters_;
    std::string defaultSuffix_;
    int filterIndex_ = -1;
    std::vector<FileDialogEntry> entries_;
    int selection_ = -1;
    std::string initialFileName_;
    std::string fileName_;
    uint64_t fileNameRevision_ = 0;
    std::string errorText_;
    std::filesystem::path chosenPath_;
};
