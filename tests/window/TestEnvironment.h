#pragma once
// What the window tests share: the messages sent during a test, and scratch
// folders that clean up after themselves. Message boxes are recorded by the
// GPU fixture, which every window test runs under.

#include "core/Messages.h"

#include <filesystem>
#include <string>
#include <vector>

// The texts of the messages with this title sent since the last clearMessages().
std::vector<std::string> messageTexts(const std::string& title);

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& relative, const std::string& content = "x") const;
    std::filesystem::path folder(const std::string& relative) const;

private:
    std::filesystem::path path_;
};
