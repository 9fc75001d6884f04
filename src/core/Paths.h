#pragma once
// The directory tree under the root folder.

#include "core/Messages.h"

#include <filesystem>
#include <string>

extern std::filesystem::path rootPath;
extern std::filesystem::path resourceDirectory;
extern std::filesystem::path logDirectory;
extern std::filesystem::path outputDirectory;
extern std::filesystem::path texturesDirectory;
extern std::filesystem::path meshesDirectory;
extern std::filesystem::path lensTexturesDirectory;
extern std::filesystem::path smudgeTexturesDirectory;
extern std::filesystem::path customTexturesDirectory;
extern std::filesystem::path guiBackgroundTexturesDirectory;
extern std::filesystem::path presetsDirectory;
extern std::filesystem::path ghostsPresetsDirectory;
extern std::filesystem::path ghostGroupsPresetsDirectory;
extern std::filesystem::path configDirectory;
extern std::filesystem::path licenseDirectory;
extern std::filesystem::path lettersDirectory;

void setupPaths(const std::filesystem::path& root);
bool verifyPaths();
bool directoryExists(const std::filesystem::path& path);

// What a reader finds at a path. Missing: nothing there, or no regular file
// (a folder). Unreadable: the path cannot be examined or the file cannot be
// opened for reading; that is reported once under the reader's title, as a
// Warning unless the reader's missing file is graver, "Could not read <path>:
// <the system's reason>", and the reader goes on as for a missing file.
enum class FileCheck { Readable, Missing, Unreadable };
FileCheck checkFile(const std::filesystem::path& path, const std::string& readerTitle, int level = Warning);
// The same look without a report, for a check asked every frame or made on a
// helper thread: `report` gets the text checkFile would send.
FileCheck lookAtFile(const std::filesystem::path& path, std::string& report);
