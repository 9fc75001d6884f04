#pragma once
// A plug-in file as a host meets it: opened with dlopen, its entry points and
// property list found by name, its exported symbols read from the file.

#include "TestHost.h"

#include <filesystem>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testhost {

// Opens the file (never closed: the engine inside lives to the end of the
// process). Empty, with the reason in error, when it cannot be loaded or
// lacks an entry point.
std::optional<PluginEntryPoints> openPluginFile(const std::filesystem::path& file, std::string& error);

// The symbols the file defines in its table of that type (SHT_DYNSYM or
// SHT_SYMTAB), with their values.
std::vector<std::pair<std::string, uint64_t>> definedSymbols(const std::filesystem::path& file, uint32_t tableType);
// The names of the symbols the file defines in its dynamic symbol table.
std::vector<std::string> exportedSymbols(const std::filesystem::path& file);

// The plug-in file name inside a root's bin/.
constexpr const char* pluginFileName = "Glimmerdrome-AE-1_1_0.so";

} // namespace testhost
