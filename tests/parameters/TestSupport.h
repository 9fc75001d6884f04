#pragma once
// Shared helpers of the parameter and persistence tests: a record of the
// messages sent, a clean history, and a throw-away root folder.

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "parameters/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct SentMessage {
    int level;
    std::string title;
    std::string text;
};

// Everything sent since the last call, oldest first; the list is emptied.
inline std::vector<SentMessage> takeMessages()
{
    std::vector<SentMessage> result;
    for (const auto& message : getMessages())
        result.push_back({message->getLevel(), message->getTitle(), message->getText()});
    clearMessages();
    return result;
}

inline bool containsMessage(const std::vector<SentMessage>& messages, int level, const std::string& title,
                            const std::string& text)
{
    for (const auto& message : messages)
        if (message.level == level && message.title == title && message.text == text)
            return true;
    return false;
}

inline std::string describe(const std::vector<SentMessage>& messages)
{
    std::ostringstream out;
    for (const auto& message : messages)
        out << "[" << message.level << "] (" << message.title << ") " << message.text << "\n";
    return out.str();
}

// Empty history, favourites and messages, and no pending render.
inline void resetParameterState()
{
    setMessageBoxSink([](const std::string&, const std::string&, int) {});
    undoStack.clear();
    redoStack.clear();
    favoriteParameters.clear();
    lastUndoRedoChange.reset();
    clearMessages();
    getAppState().renderRequested = false;
}

// A fresh root folder with the preset and config folders, set as the
// process's paths for as long as it lives.
class TemporaryRoot {
public:
    TemporaryRoot()
    {
        static std::atomic<int> counter = 0;
        path = std::filesystem::path(GLIMMERDROME_TEST_OUTPUT) /
               ("root-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path);
        setupPaths(path);
        for (const auto& directory : {ghostsPresetsDirectory, ghostGroupsPresetsDirectory, configDirectory})
            std::filesystem::create_directories(directory);
    }
    ~TemporaryRoot()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    std::filesystem::path path;
};

inline std::string readWholeFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeWholeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}
