/*
 * Deletes the matching log files of one folder and ends with one summary message. If the folder
 * cannot be opened, it warns and returns. After that, a failure to step the listing, read an
 * entry's type or remove a file only sets incomplete, so the loop goes on and a single Warning
 * covers them all.
 */
#include "app/LogFiles.h"

#include "core/Messages.h"

#include <system_error>

namespace {

constexpr const char* logTitle = "Automated Logging";

// The length check keeps prefix and suffix from overlapping: with prefix "log.t", "log.txt" has 7
// characters, short of 5 + 4, so it does not match.
bool isLogName(const std::string& name, const std::string& prefix)
{
    const std::string suffix = ".txt";
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

void deleteLogFiles(const std::filesystem::path& directory, const std::string& prefix)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        sendMessage(Warning, logTitle, "Could not read the log folder " + directory.string() + ": " + error.message());
        return;
    }
    bool incomplete = false;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        if (!isLogName(entry.path().filename().string(), prefix))
            continue;
        // A folder is never a log, whatever its name: removing an empty one
        // would still lose it.
        std::error_code statusError;
        if (entry.symlink_status(statusError).type() == std::filesystem::file_type::directory || statusError) {
            incomplete = true;
            continue;
        }
        std::error_code removeError;
        // remove returns false when there was nothing to remove, and that is counted as not
        // deleted too.
        if (!std::filesystem::remove(entry.path(), removeError) || removeError)
            incomplete = true;
    }
    if (error)
        incomplete = true;
    if (incomplete)
        sendMessage(Warning, logTitle, "At least 1 log file could not be deleted!");
    else
        sendMessage(Info, logTitle, "All Logging Files have been deleted.");
}
