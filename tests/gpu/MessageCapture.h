#pragma once
// Collects what sendMessage reports while it lives: stored messages from the
// message list, Debug lines from the console (they are never stored).

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "core/AppState.h"
#include "core/Messages.h"

class MessageCapture {
public:
    MessageCapture()
    {
        clearMessages();
        previousDebug = getAppState().debugConsole;
        getAppState().debugConsole = true;
        previousBuffer = std::cout.rdbuf(console.rdbuf());
    }
    ~MessageCapture()
    {
        std::cout.rdbuf(previousBuffer);
        getAppState().debugConsole = previousDebug;
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // A stored message of this level and title whose text starts with `text`.
    bool has(int level, const std::string& title, const std::string& text) const
    {
        for (const auto& message : getMessages())
            if (message->getLevel() == level && message->getTitle() == title &&
                message->getText().rfind(text, 0) == 0)
                return true;
        return false;
    }
    // A Debug line with this title and text.
    bool hasDebug(const std::string& title, const std::string& text) const
    {
        return console.str().find("(" + title + ") " + text) != std::string::npos;
    }
    int countDebug(const std::string& title, const std::string& text) const
    {
        const std::string needle = "(" + title + ") " + text;
        const std::string all = console.str();
        int count = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + needle.size()))
            ++count;
        return count;
    }
    size_t stored() const { return messageCount(); }
    std::string storedTexts() const
    {
        std::string all;
        for (const auto& message : getMessages())
            all += "[" + message->getTitle() + "] " + message->getText() + "\n";
        return all;
    }
    // Positions of two stored texts, to check their order; -1 when absent.
    int indexOf(const std::string& text) const
    {
        auto messages = getMessages();
        for (size_t i = 0; i < messages.size(); ++i)
            if (messages[i]->getText().rfind(text, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    void reset()
    {
        clearMessages();
        console.str("");
    }

private:
    std::ostringstream console;
    std::streambuf* previousBuffer = nullptr;
    bool previousDebug = false;
};
