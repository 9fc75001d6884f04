#pragma once
// Replaces a file's content so that a reader sees either the old or the new
// file, never a half-written one: the text goes to a temporary file beside
// the target, which is then renamed over it.
//
// The replaced file keeps its permission bits (and owner and group where the
// process may set them), and its temporary is readable by its owner alone
// until it has them; a new file gets what the umask allows. A symbolic link
// stays: the file at the end of its chain is replaced, or made when the chain
// ends nowhere. After the rename the folder is synced; a failed sync is
// reported as a Warning, a folder that cannot be opened for it (one the user
// may write but not list) is skipped, and the save itself has succeeded.

#include <filesystem>
#include <string>
#include <string_view>

// True when the whole text is in place. On false, `failure` names the step
// that failed with the system's reason, the target is as it was and no
// temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& failure);

// For tests: when set, called with the temporary file's descriptor as soon as
// it is created, before anything is written, so a test can see the mode it
// was made with. Null in the program; set only while no save runs.
extern void (*temporaryFileCreated)(int descriptor);
