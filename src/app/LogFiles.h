#pragma once
// Removing the program's log files from the log folder.

#include <filesystem>
#include <string>

// Removes every file directly in directory whose name begins with prefix and
// ends in ".txt" (the running program's own log too) and reports the outcome
// under "Automated Logging". Anything else is left as it is: other files,
// sub-folders, even those named like a log, which count as not deleted.
void deleteLogFiles(const std::filesystem::path& directory, const std::string& prefix);
