#pragma once
// Replaces a file's content so that a reader sees either the old or the new
// file, never a half-written one: the text goes to a temporary file beside
// the target, which is then renamed over it.
//
// The replaced file keeps its permission bits (and owner and group where the
// process may set them); a new file gets what the umask allows. A symbolic
// link stays: the file at the end of its chain is replaced, or made when the
// chain ends nowhere. A folder that cannot be synced after the rename is
// reported as a Warning; the save itself has succeeded.

#include <filesystem>
#include <string>
#include <string_view>

// True when the whole text is in place. On false, `failure` names the step
// that failed with the system's reason, the target is as it was and no
// temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& failure);
