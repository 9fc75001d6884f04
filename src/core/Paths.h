#pragma once
// The directory tree under the root folder.

#include <filesystem>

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
