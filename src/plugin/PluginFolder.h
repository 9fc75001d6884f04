#pragma once
// The root folder of the engine's directory tree: the folder above the one
// that holds the plug-in file.

#include "plugin/HostInterface.h"

#include <filesystem>
#include <optional>
#include <string>

// UTF-8 of at most `capacity` UTF-16 code units, up to the first zero unit.
// Empty when the units are not valid UTF-16 (a surrogate without its partner).
std::optional<std::string> utf16ToUtf8(const char16_t* units, size_t capacity);

// Asks the host for the plug-in file's path. A path the host cannot give, or
// one that is not valid UTF-16, is reported and gives an empty root.
std::filesystem::path pluginFolderPath(const PF_InData* in_data);
