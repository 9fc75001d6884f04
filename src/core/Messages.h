#pragma once
// The single reporting call of the system and its message list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum MessageLevel : int32_t { Debug = 0, Info = 1, Success = 2, Warning = 3, WarningPopup = 4, Error = 5, ErrorPopup = 6 };

class GlimmerdromeMessage : public std::enable_shared_from_this<GlimmerdromeMessage> {
public:
    GlimmerdromeMessage(int level, std::string title, std::string text);

    int getLevel() const { return level; }
    std::string getTitle() const { return title; }
    std::string getText() const { return text; }
    int64_t getTime() const { return time; }
    std::string getLogLine() const;
    std::string getConsoleLine() const;
    void print() const;

private:
    int32_t level;
    std::string title;
    std::string text;
    int64_t time;
};

void sendMessage(int level, std::string title, std::string text);
void clearMessages();
// A copy of the list: other threads may append while the caller reads.
std::vector<std::shared_ptr<GlimmerdromeMessage>> getMessages();
size_t messageCount();
int getHighestMessageLevel();
void setHighestMessageLevel(int level);
std::string consoleTimestamp();

// Message boxes go through a replaceable sink, so that no test and no run
// without a display ever blocks on a modal box. kind 1: warning, 2: error.
using MessageBoxSink = std::function<void(const std::string& text, const std::string& caption, int kind)>;
void setMessageBoxSink(MessageBoxSink sink);
void showMessageBox(std::string text, std::string caption, int kind);
// The box this platform shows when no sink is installed; for a sink that
// passes some boxes on.
void showDefaultMessageBox(const std::string& text, const std::string& caption, int kind);

// Where a popup goes in place of a box, such as the return message of a host
// command (a box would hold the host's thread). It sees every popup, whatever
// the list holds or has shown; true when it took the text, and then no box
// opens for it.
using PopupRoute = std::function<bool(const std::string& text, int kind)>;
void setPopupRoute(PopupRoute route);

