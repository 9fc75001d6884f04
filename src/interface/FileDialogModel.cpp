/*
 * Keeps the file dialog's state and decisions apart from drawing. The constructor picks a starting
 * folder and lists it, and every way of moving (enterDirectory, goUp, selectFilter, refresh) ends
 * in listDirectory, which rebuilds entries_ and clears the selection. confirm turns the file-name
 * field into an outcome for the mode: a refusal sets errorText_, and an acceptance or overwrite
 * question sets chosenPath_, which answerOverwrite then settles. replaceFileName bumps
 * fileNameRevision_ whenever the model rather than the user rewrites the name. Filesystem queries
 * use the error_code overloads, so failures show up as errorText_ or as "not there".
 */
#include "interface/FileDialogModel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

char lower(char c)
{
    // The cast to unsigned char keeps bytes above 127, as in UTF-8 names, out of std::tolower's
    // undefined range.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A missing or unreadable path yields false instead of throwing.
bool isDirectory(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

// {"LDR Image File", {"png", "jpg"}} gives "LDR Image File (*.png, *.jpg)"; no extensions gives
// "(*.*)".
std::string fileFilterLabel(const FileFilter& filter)
{
    std::string label = filter.name + " (";
    if (filter.extensions.empty())
        label += "*.*";
    for (size_t i = 0; i < filter.extensions.size(); ++i)
        label += (i ? ", *." : "*.") + filter.extensions[i];
    return label + ")";
}

bool fileFilterMatches(const FileFilter& filter, const fs::path& file)
{
    if (filter.extensions.empty())
        return true;
    // extension() keeps the leading dot, so size below 2 means no extension or a bare ".";
    // "photo.PNG" gives ".PNG", then "PNG", which matches "png".
    std::string extension = file.extension().string();
    if (extension.size() < 2)
        return false;
    extension.erase(0, 1);
    auto equalNoCase = [&](const std::string& candidate) {
        return candidate.size() == extension.size() &&
               std::equal(candidate.begin(), candidate.end(), extension.begin(),
                          [](char a, char b) { return lower(a) == lower(b); });
    };
    return std::any_of(filter.extensions.begin(), filter.extensions.end(), equalNoCase);
}

// Digit runs compare by number and other characters compare lowercased as unsigned bytes. For
// "shot2" and "shot10", "shot" ties, then run "2" is shorter than "10", so the result is true.
bool naturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t startA = i;
            size_t startB = j;
            while (i < a.size() && isDigit(a[i]))
                ++i;
            while (j < b.size() && isDigit(b[j]))
                ++j;
            // Compare the runs by value without converting: leading zeros off, then length, then digits.
            std::string_view runA(a.data() + startA, i - startA);
            std::string_view runB(b.data() + startB, j - startB);
            // An all-zero run gives npos, and the min with size strips it to empty, so "000" and
            // "0" compare equal.
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (runA != runB)
                return runA < runB;
            // The runs are equal by value, so i and j, both now past their runs, carry on; "a007"
            // and "a7" tie here.
            continue;
        }
        char ca = lower(a[i]);
        char cb = lower(b[j]);
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
        ++i;
        ++j;
    }
    // When one name runs out, the one with less left over sorts first, so a prefix precedes its
    // longer name.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Names that tie under the rules above, such as "a07" and "a7", are still ordered by plain
    // byte comparison, which gives std::sort a fixed order.
    return a < b;
}

FileDialogModel::FileDialogModel(FileDialogMode mode, fs::path initialDirectory, std::string fileName,
                                 std::vector<FileFilter> filters, std::string defaultExtension)
    : mode_(mode), filters_(std::move(filters)),
      defaultSuffix_(defaultExtension.empty() ? std::string() : "." + defaultExtension), initialFileName_(fileName),
      fileName_(std::move(fileName))
{
    // -1 means no filter; listDirectory then shows every file.
    filterIndex_ = filters_.empty() ? -1 : 0;

    std::error_code error;
    fs::path start = initialDirectory.empty() ? fs::current_path(error) : fs::absolute(initialDirectory, error);
    start = start.lexically_normal();
    // A folder that is gone leaves the dialog in the nearest one that is still there.
    while (!isDirectory(start) && start.has_parent_path() && start.parent_path() != start)
        start = start.parent_path();

    // A suggested name with a folder in it starts the dialog in that folder.
    fs::path suggested(fileName_);
    // "renders/out.png" starts the dialog in start/renders with "out.png" in the field.
    // initialFileName_ follows it, so save mode restores the bare name after entering folders. If
    // the folder is missing, the name stays as given.
    if (suggested.has_parent_path() && suggested.has_filename()) {
        fs::path folder = (suggested.is_absolute() ? suggested.parent_path() : start / suggested.parent_path());
        if (isDirectory(folder)) {
            start = folder.lexically_normal();
            fileName_ = suggested.filename().string();
            initialFileName_ = fileName_;
        }
    }
    directory_ = start;
    listDirectory();
}

void FileDialogModel::selectFilter(int index)
{
    // Out-of-range indexes and the current filter are ignored, so the list is rebuilt, and the
    // selection lost, only on a real change.
    if (index < 0 || index >= static_cast<int>(filters_.size()) || index == filterIndex_)
        return;
    filterIndex_ = index;
    listDirectory();
}

bool FileDialogModel::enterDirectory(const fs::path& directory)
{
    fs::path target = directory.lexically_normal();
    // "/a/b/" keeps an empty filename after normalising, so its parent "/a/b" is taken. A root
    // such as "/" has no relative path and stays as it is.
    if (target.has_relative_path() && !target.has_filename())
        target = target.parent_path();
    std::error_code error;
    // Opening an iterator checks that the folder can be read before switching. On failure
    // directory_ and the listing stay as they were.
    fs::directory_iterator probe(target, error);
    if (error) {
        errorText_ = target.string() + ": " + error.message();
        return false;
    }
    directory_ = target;
    errorText_.clear();
    listDirectory();
    return true;
}

bool FileDialogModel::goUp()
{
    // At the root the parent path equals the path itself.
    if (!directory_.has_parent_path() || directory_.parent_path() == directory_)
        return false;
    std::string cameFrom = directory_.filename().string();
    if (!enterDirectory(directory_.parent_path()))
        return false;
    // listDirectory cleared the selection; selecting the folder just left lets keyboard movement
    // go on from there.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].isDirectory && entries_[i].name == cameFrom)
            selection_ = static_cast<int>(i);
    }
    return true;
}

void FileDialogModel::refresh()
{
    listDirectory();
}

void FileDialogModel::listDirectory()
{
    entries_.clear();
    selection_ = -1;
    std::vector<FileDialogEntry> folders;
    std::vector<FileDialogEntry> files;
    std::error_code error;
    // Unreadable subentries are skipped rather than ending the listing.
    fs::directory_iterator it(directory_, fs::directory_options::skip_permission_denied, error);
    if (error)
        errorText_ = directory_.string() + ": " + error.message();
    // increment(error) ends the loop on the first error, keeping the entries gathered so far.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        // Names beginning with a dot are hidden.
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code entryError;
        // is_directory follows links; on error it returns false, so the entry is listed as a file.
        FileDialogEntry entry{name, it->is_directory(entryError), 0};
        if (entry.isDirectory) {
            folders.push_back(std::move(entry));
            continue;
        }
        // Only files are filtered; folders always show so the user can navigate.
        if (filterIndex_ >= 0 && !fileFilterMatches(filters_[filterIndex_], it->path()))
            continue;
        uintmax_t size = it->file_size(entryError);
        entry.size = entryError ? 0 : size;
        files.push_back(std::move(entry));
    }
    auto byName = [](const FileDialogEntry& a, const FileDialogEntry& b) { return naturalLess(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // ".." comes first except at the root, then folders, then files, each group in natural order.
    if (directory_.has_parent_path() && directory_.parent_path() != directory_)
        entries_.push_back({"..", true, 0});
    entries_.insert(entries_.end(), folders.begin(), folders.end());
    entries_.insert(entries_.end(), files.begin(), files.end());
}

void FileDialogModel::select(int index)
{
    if (index < 0 || index >= static_cast<int>(entries_.size())) {
        selection_ = -1;
        return;
    }
    selection_ = index;
    // Only a file puts its name into the field, with a revision bump; selecting a folder leaves
    // the field alone.
    if (!entries_[index].isDirectory)
        replaceFileName(entries_[index].name);
}

void FileDialogModel::moveSelection(int delta)
{
    if (entries_.empty())
        return;
    int last = static_cast<int>(entries_.size()) - 1;
    // With no selection, a positive delta starts at the first entry and a negative one at the
    // last. Otherwise the result is clamped: 5 entries, selection 3, delta 10 gives 4.
    int next = selection_ < 0 ? (delta > 0 ? 0 : last) : std::clamp(selection_ + delta, 0, last);
    select(next);
}

FileDialogOutcome FileDialogModel::activateSelection()
{
    if (selection_ < 0 || selection_ >= static_cast<int>(entries_.size()))
        return confirm();
    // Copied because goUp and enterDirectory rebuild entries_, which would leave a reference
    // dangling.
    const FileDialogEntry entry = entries_[selection_];
    if (entry.name == "..")
        return goUp() ? FileDialogOutcome::EnteredFolder : FileDialogOutcome::Nothing;
    if (entry.isDirectory)
        return enterDirectory(directory_ / entry.name) ? FileDialogOutcome::EnteredFolder : FileDialogOutcome::Nothing;
    replaceFileName(entry.name);
    return confirm();
}

void FileDialogModel::setFileName(std::string text)
{
    fileName_ = std::move(text);
}

void FileDialogModel::replaceFileName(std::string text)
{
    fileName_ = std::move(text);
    ++fileNameRevision_;
}

fs::path FileDialogModel::resolve(const std::string& text) const
{
    fs::path path(text);
    // "~/docs" becomes HOME/docs and "~" becomes HOME. Without HOME the text is taken literally,
    // as a relative name.
    if (text == "~" || text.starts_with("~/")) {
        if (const char* home = std::getenv("HOME"))
            path = fs::path(home) / text.substr(text.size() > 1 ? 2 : 1);
    }
    if (path.is_relative())
        path = directory_ / path;
    return path.lexically_normal();
}

FileDialogOutcome FileDialogModel::confirm()
{
    // Cleared first so that a refusal never leaves an earlier choice behind.
    chosenPath_.clear();
    if (fileName_.empty())
        return FileDialogOutcome::Nothing;
    fs::path target = resolve(fileName_);

    if (isDirectory(target)) {
        if (!enterDirectory(target))
            return FileDialogOutcome::Nothing;
        // After entering a typed folder, save mode puts the suggested name back and open mode
        // empties the field.
        replaceFileName(mode_ == FileDialogMode::Save ? initialFileName_ : std::string());
        return FileDialogOutcome::EnteredFolder;
    }

    // A link that points nowhere still names something that saving would replace.
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as existing.
    bool exists = fs::exists(fs::symlink_status(target, error));
    if (mode_ == FileDialogMode::Open) {
        if (!exists) {
            errorText_ = fileName_ + ": File not found. Check the file name and try again.";
            return FileDialogOutcome::Nothing;
        }
        errorText_.clear();
        chosenPath_ = target;
        return FileDialogOutcome::Accepted;
    }

    // Saving needs only the folder; the file itself may be new.
    if (!target.has_filename() || target.filename() == "." || target.filename() == "..") {
        errorText_ = fileName_ + ": This is not a valid file name.";
        return FileDialogOutcome::Nothing;
    }
    if (!isDirectory(target.parent_path())) {
        errorText_ = target.parent_path().string() + ": Folder not found. Check the path and try again.";
        return FileDialogOutcome::Nothing;
    }
    // The question, and the answer, name the file that will be written.
    if (!defaultSuffix_.empty() && !target.filename().string().ends_with(defaultSuffix_)) {
        target += defaultSuffix_;
        // Typing a folder's name enters it; a folder that only the added
        // suffix names cannot be replaced by a file.
        if (isDirectory(target)) {
            errorText_ = target.filename().string() + ": This is a folder. Choose another file name.";
            return FileDialogOutcome::Nothing;
        }
        // Existence is checked again for the name with the suffix, since that is the file to be
        // written.
        exists = fs::exists(fs::symlink_status(target, error));
    }
    errorText_.clear();
    chosenPath_ = target;
    return exists ? FileDialogOutcome::AskOverwrite : FileDialogOutcome::Accepted;
}

FileDialogOutcome FileDialogModel::answerOverwrite(bool replace)
{
    // With nothing pending, for example after a refusal, there is nothing to answer.
    if (chosenPath_.empty())
        return FileDialogOutcome::Nothing;
    if (replace)
        return FileDialogOutcome::Accepted;
    // Answering no drops the choice, so the dialog stays open for another name.
    chosenPath_.clear();
    return FileDialogOutcome::Nothing;
}
