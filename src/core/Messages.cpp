#include "core/Messages.h"

#include "core/AppState.h"
#include "core/Paths.h"
#include "core/Time.h"

#include <SDL.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace {

constexpr size_t messageLimit = 200;
constexpr const char* boxCaption = "Glimmerdrome 1.1.0";

struct MessageList {
    std::mutex mutex;
    std::vector<std::shared_ptr<GlimmerdromeMessage>> messages;
    std::vector<std::string> shownPopupTexts;
    int highestLevel = 1;
    MessageBoxSink sink;
};

MessageList& messageList()
{
    static MessageList list;
    return list;
}

// Titles and texts carry outside text (file names, driver messages) to an
// ANSI terminal: no escape or other control character may reach it.
std::string printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7f)
            c = '?';
    }
    return out;
}

std::string ctimeText(int64_t seconds, bool keepNewline)
{
    time_t t = static_cast<time_t>(seconds);
    char buffer[64] = {};
    struct tm local {};
    localtime_r(&t, &local);
    // The standard ctime form: "Www Mmm dd hh:mm:ss yyyy\n".
    strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    std::string text = buffer;
    if (keepNewline)
        text += '\n';
    return text;
}

const char* levelColor(int level)
{
    switch (level) {
    case Info: return "\x1b[36m";
    case Success: return "\x1b[32m";
    case Warning:
    case WarningPopup: return "\x1b[33m";
    case Error: return "\x1b[31m";
    case ErrorPopup: return "\x1b[1;31m";
    default: return "\x1b[0m";
    }
}

void defaultMessageBox(const std::string& text, const std::string& caption, int kind)
{
    // Without a display nothing can answer a modal box.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) {
        std::cerr << caption << ": " << printable(text) << std::endl;
        return;
    }
    Uint32 flags = kind == 1 ? SDL_MESSAGEBOX_WARNING : kind == 2 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), getAppState().window) != 0)
        std::cerr << caption << ": " << printable(text) << std::endl;
}

} // namespace

GlimmerdromeMessage::GlimmerdromeMessage(int level, std::string title, std::string text)
    : level(level), title(std::move(title)), text(std::move(text)), time(currentTimeTicks())
{
}

std::string GlimmerdromeMessage::getLogLine() const
{
    return ctimeText(time / ticksPerSecond, true) + " [" + title + "] " + text;
}

std::string GlimmerdromeMessage::getConsoleLine() const
{
    return consoleTimestamp() + levelColor(level) + "(" + printable(title) + ") " + printable(text) + "\x1b[0m";
}

void GlimmerdromeMessage::print() const
{
    std::cout << getConsoleLine() << std::endl;
}

std::string consoleTimestamp()
{
    int64_t ticks = currentTimeTicks();
    int64_t seconds = ticks / ticksPerSecond;
    int64_t milliseconds = ticks / 10'000 - seconds * 1'000;
    return "[" + ctimeText(seconds, false) + " " + std::to_string(milliseconds) + "] ";
}

void sendMessage(int level, std::string title, std::string text)
{
    if (level == Debug) {
        if (getAppState().debugConsole)
            GlimmerdromeMessage(Debug, std::move(title), std::move(text)).print();
        return;
    }
    MessageList& list = messageList();
    std::shared_ptr<GlimmerdromeMessage> message;
    bool showBox = false;
    {
        // The count check, the append and the bookkeeping happen under one
        // lock so that concurrent senders never pass the cap; the lock is
        // never held while a box is open.
        std::lock_guard lock(list.mutex);
        if (list.messages.size() > messageLimit)
            return;
        if (list.messages.size() == messageLimit) {
            level = Warning;
            title = "Glimmerdrome";
            text = "Too Many Messages, the program will no longer send messages";
        }
        message = std::make_shared<GlimmerdromeMessage>(level, title, text);
        list.messages.push_back(message);
        if (level > list.highestLevel)
            list.highestLevel = level;
        if (level == WarningPopup || level == ErrorPopup) {
            auto& shown = list.shownPopupTexts;
            if (std::find(shown.begin(), shown.end(), text) == shown.end()) {
                shown.push_back(text);
                showBox = true;
            }
        }
    }
    message->print();

    std::string logPath = (logDirectory / getAppState().logFileName).string();
    if (std::ifstream probe(logPath); probe.is_open() && probe.good()) {
        probe.close();
        std::ofstream log(logPath, std::ios::app);
        log << message->getLogLine() << '\n';
    }

    if (showBox)
        showMessageBox(text, boxCaption, level == WarningPopup ? 1 : 2);
}

void clearMessages()
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    list.messages.clear();
}

std::vector<std::shared_ptr<GlimmerdromeMessage>> getMessages()
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    return list.messages;
}

size_t messageCount()
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    return list.messages.size();
}

int getHighestMessageLevel()
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    return list.highestLevel;
}

void setHighestMessageLevel(int level)
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    list.highestLevel = level;
}

void setMessageBoxSink(MessageBoxSink sink)
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    list.sink = std::move(sink);
}

void showMessageBox(std::string text, std::string caption, int kind)
{
    MessageBoxSink sink;
    {
        MessageList& list = messageList();
        std::lock_guard lock(list.mutex);
        sink = list.sink;
    }
    if (sink)
        sink(text, caption, kind);
    else
        defaultMessageBox(text, caption, kind);
}
