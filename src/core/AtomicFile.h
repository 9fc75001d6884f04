#pragma once
// Replaces a file's content so that a reader sees either the old or the new
// file, never a half-written one: the text goes to a temporary file beside
// the target, which is then renamed over it.

#include <filesystem>
#include <string>
#include <string_view>

// True when the whole text is in place. On false, `failure` names the step
// that failed with the system's reason, the target is as it was and no
// temporary file is left behind.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view contents, std::string& failure);
