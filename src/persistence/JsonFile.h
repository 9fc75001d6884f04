#pragma once
// The layer between one JSON object and one file, and the two checks every
// reader makes before it trusts an object. Nothing here throws: problems are
// reported through sendMessage and turn into false.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

using Json = nlohmann::json;

// The one format version every writer stores and every reader expects.
inline constexpr const char* jsonFormatVersion = "Alpha";

// A name that stays inside the folder it is joined to: not "." or "..", no
// path separator, no control character, not absolute. Dots inside a name
// are allowed.
bool isPlainFileName(std::string_view name);

// The file a writer produces for a name: the name with ".json" appended,
// unless it already ends with ".json" (compared exactly).
std::filesystem::path jsonFilePath(const std::filesystem::path& directory, const std::string& name);

// The pretty form (4 spaces, keys sorted, non-ASCII kept) or, with indent -1,
// the compact form. False with a reason when the value holds text that is not
// valid UTF-8.
bool serializeJson(const Json& value, int indent, std::string& out, std::string& failure);

// One JSON text, comments not allowed, nothing but whitespace after it; the
// whole byte sequence counts, so a NUL byte anywhere is an error. False with
// the parser's own text on any error, numbers out of range included.
bool parseJsonText(std::string_view text, Json& out, std::string& failure);

bool jsonToFile(const Json& value, const std::filesystem::path& directory, const std::string& name);
bool saveJsonFile(const Json& value, const std::filesystem::path& directory, const std::string& name);
// As saveJsonFile, with fileName taken as the whole file name: nothing is
// appended, so a file that was read under any name is written back to it.
bool saveJsonFileExactly(const Json& value, const std::filesystem::path& directory, const std::string& fileName);
// True for a regular file that can be read; one that cannot be examined or
// read is reported (see checkFile).
bool fileExists(const std::filesystem::path& directory, const std::string& name);
// A file that is not JSON leaves the target as it was.
bool readJsonFile(const std::filesystem::path& directory, const std::string& name, Json& target);
bool matchesAssetType(const std::string& expected, const Json& data);
bool hasVersionKey(const Json& data);

// The member of that key, or null when data is not an object or lacks it.
// Never adds a member.
const Json* findMember(const Json& data, const std::string& key);
