/*
 * Derives every application directory from one root, checks that those directories exist, and
 * tells whether single files can be read. setupPaths must run before verifyPaths or any use of the
 * globals, which stay empty until then. verifyPaths stops at the first missing directory and
 * raises an error popup. lookAtFile separates a missing file from one that exists but cannot be
 * opened, and checkFile reports only the second case.
 */
#include "core/Paths.h"

#include "core/Messages.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

// Process-wide paths, empty until setupPaths runs; each one is rebuilt from rootPath on every
// call.
std::filesystem::path rootPath;
std::filesystem::path resourceDirectory;
std::filesystem::path logDirectory;
std::filesystem::path outputDirectory;
std::filesystem::path texturesDirectory;
std::filesystem::path meshesDirectory;
std::filesystem::path lensTexturesDirectory;
std::filesystem::path smudgeTexturesDirectory;
std::filesystem::path customTexturesDirectory;
std::filesystem::path guiBackgroundTexturesDirectory;
std::filesystem::path presetsDirectory;
std::filesystem::path ghostsPresetsDirectory;
std::filesystem::path ghostGroupsPresetsDirectory;
std::filesystem::path configDirectory;
std::filesystem::path licenseDirectory;
std::filesystem::path lettersDirectory;

void setupPaths(const std::filesystem::path& root)
{
    // Passing rootPath itself re-derives the others without assigning the path to itself.
    if (&root != &rootPath)
        rootPath = root;
    resourceDirectory = rootPath / "resources";
    logDirectory = rootPath / "log";
    outputDirectory = rootPath / "output";
    // Texture subfolders are built from texturesDirectory, which is built from resourceDirectory,
    // so these assignments must keep their order.
    texturesDirectory = resourceDirectory / "textures";
    meshesDirectory = resourceDirectory / "meshes";
    lensTexturesDirectory = texturesDirectory / "lenses";
    smudgeTexturesDirectory = texturesDirectory / "smudges";
    customTexturesDirectory = texturesDirectory / "custom";
    guiBackgroundTexturesDirectory = texturesDirectory / "backgrounds";
    presetsDirectory = rootPath / "presets";
    ghostsPresetsDirectory = presetsDirectory / "ghosts";
    ghostGroupsPresetsDirectory = presetsDirectory / "ghostGroups";
    configDirectory = rootPath / "config";
    licenseDirectory = rootPath / "license";
    lettersDirectory = rootPath / "letters";
}

bool directoryExists(const std::filesystem::path& path)
{
    // Any failure of the status query (an unreadable parent, say) counts as
    // "does not exist" rather than ending the program.
    std::error_code error;
    return std::filesystem::is_directory(path, error) && !error;
}

FileCheck lookAtFile(const std::filesystem::path& path, std::string& report)
{
    auto unreadable = [&](const std::error_code& error) {
        report = "Could not read " + path.string() + ": " + error.message();
        return FileCheck::Unreadable;
    };
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A path that does not exist, or one with a non-directory parent, is not a failure here: it
    // falls through to Missing. Any other error, such as permission denied on a parent, gives
    // Unreadable with a report.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        return unreadable(error);
    // Directories, sockets and other entries that are not regular files count as Missing too.
    if (!std::filesystem::is_regular_file(status))
        return FileCheck::Missing;
    // Opening the file proves read permission, where status only proves that it exists. O_CLOEXEC
    // keeps the descriptor out of spawned children, and it is closed at once.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return unreadable(std::error_code(errno, std::generic_category()));
    close(descriptor);
    return FileCheck::Readable;
}

FileCheck checkFile(const std::filesystem::path& path, const std::string& readerTitle, int level)
{
    std::string report;
    const FileCheck check = lookAtFile(path, report);
    // Missing stays silent, so each caller decides whether absence matters; level sets how loudly
    // a read failure is shown.
    if (check == FileCheck::Unreadable)
        sendMessage(level, readerTitle, report);
    return check;
}

bool verifyPaths()
{
    struct Entry {
        const std::filesystem::path* path;
        const char* label;
        const char* ending;
    };
    static constexpr const char* missing = " does not exist.";
    // The array order is the checking order, with the root first, so a missing root is reported
    // before any directory under it.
    const std::array<Entry, 16> entries{{
        {&rootPath, "Root Path: ", missing},
        {&resourceDirectory, "Resource Directory: ",
         " does not exist. The entire Glimmerdrome directory tree needs to be present for this application to work, "
         "apparently this is not the case!"},
        {&logDirectory, "Log Directory: ", missing},
        {&outputDirectory, "Output Directory: ", missing},
        {&texturesDirectory, "Textures Directory: ", missing},
        {&meshesDirectory, "Meshes Directory: ", missing},
        {&lensTexturesDirectory, "Lens Textures Directory: ", missing},
        {&smudgeTexturesDirectory, "Smudge Textures Directory: ", missing},
        {&customTexturesDirectory, "Custom Textures Directory: ", missing},
        {&guiBackgroundTexturesDirectory, "GUI Background Textures Directory: ", missing},
        {&presetsDirectory, "Presets Directory: ", missing},
        {&ghostsPresetsDirectory, "Ghosts Presets Directory: ", missing},
        {&ghostGroupsPresetsDirectory, "Ghost Groups Presets Directory: ", missing},
        {&configDirectory, "Config Directory: ", missing},
        {&licenseDirectory, "License Directory: ", missing},
        {&lettersDirectory, "Letters Directory: ", missing},
    }};
    for (const Entry& entry : entries) {
        std::filesystem::path copy = *entry.path;
        // Only the first missing directory is reported. For example, an absent log folder ends the
        // check before the output folder is looked at.
        if (!directoryExists(copy)) {
            sendMessage(ErrorPopup, "Verifying Paths", entry.label + copy.string() + entry.ending);
            return false;
        }
    }
    // Reached only when all sixteen directories exist.
    return true;
}
