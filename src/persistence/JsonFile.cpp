/*
 * Wraps the JSON library for the persistence layer: name checks, text conversion that reports
 * failures as strings instead of exceptions, member lookup, and reading and writing files in a
 * given folder. Every write goes through writeJson, which checks the folder and the name,
 * serialises with a four-space indent and hands the text to writeFileAtomically. The save
 * functions also record the outcome in the app state; jsonToFile does not. Reading checks the name
 * and the file, parses into a local, and assigns the result only on success.
 */
#include "persistence/JsonFile.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "core/AtomicFile.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {
const char* const readTitle = "JSON from File";
} // namespace

bool isPlainFileName(std::string_view name)
{
    // An empty name would name the folder itself (or a hidden ".json").
    if (name.empty() || name == "." || name == "..")
        return false;
    // Dots inside a name ("Wide..Arc") are part of it; only a separator can
    // lead out of the folder, and an absolute name starts with one here.
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Both separators, control bytes below 0x20 and DEL are refused on every platform, so a
        // name is judged the same way everywhere.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    // has_root_path catches names that hold no separator yet are rooted, such as a drive prefix
    // like "C:x" on Windows.
    return !std::filesystem::path(name).has_root_path();
}

// The extension is added only when missing: "Arc" gives Arc.json, and "Arc.json" stays as it is.
std::filesystem::path jsonFilePath(const std::filesystem::path& directory, const std::string& name)
{
    // Every character of the name is kept, so that two names never write one file.
    return directory / (name.ends_with(".json") ? name : name + ".json");
}

bool serializeJson(const Json& value, int indent, std::string& out, std::string& failure)
{
    try {
        // The strict handler throws on invalid UTF-8 inside a string, and ensure_ascii false keeps
        // non-ASCII characters as UTF-8 bytes.
        out = value.dump(indent, ' ', false, Json::error_handler_t::strict);
        return true;
    } catch (const Json::exception& error) {
        failure = error.what();
        return false;
    }
}

bool parseJsonText(std::string_view text, Json& out, std::string& failure)
{
    // The library's parser takes a NUL byte for the end of the text and
    // would read "{...}\0<anything>" as the object alone; the whole byte
    // sequence is the text, and JSON holds no NUL byte anywhere.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        // The position given counts the bytes up to and including the NUL; a NUL at index 5 is
        // reported at byte 6.
        failure = Json::parse_error::create(101, nul + 1, "syntax error - a NUL byte, which no JSON text holds",
                                            nullptr)
                      .what();
        return false;
    }
    try {
        // No callback, exceptions allowed, and comments not ignored, so a comment in the text is a
        // parse error.
        out = Json::parse(text.begin(), text.end(), nullptr, true, false);
        return true;
    } catch (const Json::exception& error) {
        failure = error.what();
        return false;
    }
}

// Returns null for a non-object as well as for a missing key, so callers need not check the type
// first.
const Json* findMember(const Json& data, const std::string& key)
{
    if (!data.is_object())
        return nullptr;
    auto member = data.find(key);
    return member == data.end() ? nullptr : &*member;
}

namespace {

bool writeJson(const Json& value, const std::filesystem::path& directory, const std::string& name, bool exactName)
{
    std::error_code error;
    // The error_code overload turns a failed status query into "not a directory" instead of an
    // exception.
    if (!std::filesystem::is_directory(directory, error)) {
        sendMessage(Error, "JSON to File", "File path does not exist or is not a directory: " + directory.string());
        return false;
    }
    if (!isPlainFileName(name)) {
        sendMessage(Error, "JSON to File", "Refusing a file name that is not a plain file name: " + name);
        return false;
    }
    // exactName bypasses jsonFilePath, so saveJsonFileExactly writes the name as given, with no
    // .json added.
    const std::filesystem::path path = exactName ? directory / name : jsonFilePath(directory, name);
    // The old file stays untouched until the new text exists in full.
    std::string text;
    std::string failure;
    if (!serializeJson(value, 4, text, failure)) {
        sendMessage(Error, "JSON to File", "Could not serialize JSON for file: " + path.string() + " (" + failure + ")");
        return false;
    }
    // The file ends with a newline.
    text += '\n';
    if (!writeFileAtomically(path, text, failure)) {
        // rfind at position 0 is a prefix test: a failure text starting with "create" gives the
        // shorter message.
        if (failure.rfind("create", 0) == 0)
            sendMessage(Error, "JSON to File", "Could not create file: " + path.string());
        else
            sendMessage(Error, "JSON to File", "Could not write file: " + path.string() + " (" + failure + ")");
        return false;
    }
    return true;
}

bool recordSave(bool written)
{
    AppState& state = getAppState();
    state.lastFileOperation = written ? FileSaved : FileSaveFailed;
    state.lastFileOperationTime = currentTimeTicks();
    // Passes its argument through, so the save functions can return the write result directly.
    return written;
}

} // namespace

bool jsonToFile(const Json& value, const std::filesystem::path& directory, const std::string& name)
{
    return writeJson(value, directory, name, false);
}

bool saveJsonFile(const Json& value, const std::filesystem::path& directory, const std::string& name)
{
    return recordSave(writeJson(value, directory, name, false));
}

bool saveJsonFileExactly(const Json& value, const std::filesystem::path& directory, const std::string& fileName)
{
    return recordSave(writeJson(value, directory, fileName, true));
}

bool fileExists(const std::filesystem::path& directory, const std::string& name)
{
    // Takes the name as given, without the plain-name check and without adding .json.
    return checkFile(directory / name, readTitle) == FileCheck::Readable;
}

bool readJsonFile(const std::filesystem::path& directory, const std::string& name, Json& target)
{
    if (!isPlainFileName(name)) {
        sendMessage(Warning, readTitle, "Refusing a file name that is not a plain file name: " + name);
        return false;
    }
    // Unlike the writer, the reader adds no .json, so callers pass the full file name, as with
    // "default.json".
    const std::filesystem::path path = directory / name;
    switch (checkFile(path, readTitle)) {
    case FileCheck::Readable:
        break;
    case FileCheck::Missing:
        sendMessage(Warning, readTitle, "File does not exist (or is a directory): " + path.string());
        return false;
    case FileCheck::Unreadable:
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open() || !file.good()) {
        sendMessage(Warning, readTitle, "Could not open JSON file: " + path.string() + " properly.");
        return false;
    }
    // Binary mode reads every byte unchanged, with no line-ending translation.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A text that is not JSON leaves the target as it was.
    Json parsed;
    std::string failure;
    if (!parseJsonText(text, parsed, failure)) {
        sendMessage(Error, readTitle, "Error: " + failure + " in file: " + name);
        return false;
    }
    target = std::move(parsed);
    // A text that is just null parses, but is refused here after it has already replaced the
    // target.
    if (target.is_null()) {
        sendMessage(Warning, readTitle, "Could not parse JSON data from file (is null): " + path.string());
        return false;
    }
    return true;
}

bool matchesAssetType(const std::string& expected, const Json& data)
{
    const Json* assetType = findMember(data, "Asset Type");
    if (!assetType) {
        sendMessage(Error, "Filetype Matching", "JSON data has no key: 'Asset Type'.");
        return false;
    }
    if (!assetType->is_string()) {
        sendMessage(Error, "Filetype Matching", "JSON data has a key: 'Asset Type' that is not a string.");
        return false;
    }
    // get_ref avoids a copy. It throws on a type mismatch, which the check above rules out.
    const std::string& stored = assetType->get_ref<const std::string&>();
    if (stored != expected) {
        sendMessage(Error, "Filetype Matching",
                    "JSON data has a key: 'Asset Type', but its value '" + stored +
                        "' doesnt match the required value '" + expected + "'.");
        return false;
    }
    return true;
}

bool hasVersionKey(const Json& data)
{
    const Json* version = findMember(data, "Version");
    if (!version) {
        sendMessage(Error, "Version Key", "JSON data has no key: 'Version'.");
        return false;
    }
    // Only the type is checked here; callers compare the value with jsonFormatVersion themselves.
    if (!version->is_string()) {
        sendMessage(Error, "Version Key", "JSON data has a key: 'Version' that is not a string.");
        return false;
    }
    return true;
}
