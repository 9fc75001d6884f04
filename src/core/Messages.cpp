#include "core/Messages.h"

#include "core/AppState.h"
#include "core/EarlierLogLines.h"
#include "core/NativeWindow.h"
#include "core/Paths.h"
#include "core/Time.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace {

constexpr size_t messageLimit = 200;
constexpr const char* boxCaption = "Glimmerdrome 1.1.0";
constexpr const char* colorReset = "\x1b[0m";

struct MessageList {
    std::mutex mutex;
    std::vector<std::shared_ptr<GlimmerdromeMessage>> messages;
    std::vector<std::string> shownPopupTexts;
    int highestLevel = 1;
    MessageBoxSink sink;
    PopupRoute popupRoute;
    // Log lines of messages sent before any log file existed; no more than
    // the list holds.
    std::vector<std::string> earlierLogLines;
    bool keepingLogLines = true;
};

// Never destroyed: objects torn down at process exit may still report.
MessageList& messageList()
{
    static MessageList* list = new MessageList;
    return *list;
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

// The C library's ctime form, "Www Mmm dd hh:mm:ss yyyy", in local time;
// written out by hand so that no locale changes the names.
std::string ctimeText(int64_t seconds, bool keepNewline)
{
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    std::string text = "unknown time";
    if (localtime_r(&t, &local) && local.tm_wday >= 0 && local.tm_wday < 7 && local.tm_mon >= 0 &&
        local.tm_mon < 12) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %lld", weekdays[local.tm_wday],
                      months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<long long>(local.tm_year) + 1900);
        text = buffer;
    }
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
    default: return colorReset;
    }
}

void defaultMessageBox(const std::string& text, const std::string& caption, int kind, SDL_Window* owner)
{
    // The text also goes to the error stream: without a display nothing can
    // answer a modal box, and a start nobody watches (a virtual display)
    // keeps a record of what its boxes said.
    std::cerr << printable(caption) + ": " + printable(text) + "\n" << std::flush;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return;
    Uint32 flags = kind == 1 ? SDL_MESSAGEBOX_WARNING : kind == 2 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner);
}

// Appends to the log file that set-up made; false when there is none.
// Until the paths are set there is no log directory, and a relative name
// would reach whatever folder the process happens to run in; appending
// would make the file.
bool appendToLog(const std::vector<std::string>& lines)
{
    if (logDirectory.empty())
        return false;
    const std::filesystem::path logPath = logDirectory / getAppState().logFileName;
    if (std::ifstream probe(logPath); !probe.is_open() || !probe.good())
        return false;
    std::ofstream log(logPath, std::ios::app);
    for (const std::string& line : lines)
        log << line + "\n";
    return true;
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
    return consoleTimestamp() + levelColor(level) + "(" + printable(title) + ") " + printable(text) + colorReset;
}

void GlimmerdromeMessage::print() const
{
    // One write per line, so that lines from several threads never interleave.
    std::cout << getConsoleLine() + "\n" << std::flush;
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
    const bool popup = level == WarningPopup || level == ErrorPopup;
    // Before the list's own rules: a command that fails with a popup tells
    // its host every time, even with the list full.
    bool routed = false;
    if (popup) {
        PopupRoute route;
        {
            std::lock_guard lock(list.mutex);
            route = list.popupRoute;
        }
        routed = route && route(text, level == WarningPopup ? 1 : 2);
    }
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
        // The text is recorded before the box opens, so a report raised while
        // the box is being prepared cannot open the same box again. A text the
        // route took opened no box, and may open one later.
        if (!routed && (level == WarningPopup || level == ErrorPopup)) {
            auto& shown = list.shownPopupTexts;
            if (std::find(shown.begin(), shown.end(), text) == shown.end()) {
                shown.push_back(text);
                showBox = true;
            }
        }
    }
    message->print();

    const bool logged = appendToLog({message->getLogLine()});
    {
        std::lock_guard lock(list.mutex);
        if (logged) {
            list.earlierLogLines.clear();
            list.keepingLogLines = false;
        } else if (list.keepingLogLines && list.earlierLogLines.size() <= messageLimit) {
            list.earlierLogLines.push_back(message->getLogLine());
        }
    }

    if (showBox)
        showMessageBox(text, boxCaption, level == WarningPopup ? 1 : 2);
}

void writeEarlierLogLines()
{
    MessageList& list = messageList();
    std::vector<std::string> lines;
    {
        std::lock_guard lock(list.mutex);
        lines.swap(list.earlierLogLines);
        list.keepingLogLines = false;
    }
    appendToLog(lines);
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

void setPopupRoute(PopupRoute route)
{
    MessageList& list = messageList();
    std::lock_guard lock(list.mutex);
    list.popupRoute = std::move(route);
}

void showMessageBox(std::string text, std::string caption, int kind)
{
    // The owner lookup may itself report (and so re-enter here); no lock is
    // held across it.
    bool owned = nativeWindowHandle() != 0;
    MessageBoxSink sink;
    {
        MessageList& list = messageList();
        std::lock_guard lock(list.mutex);
        sink = list.sink;
    }
    if (sink)
        sink(text, caption, kind);
    else
        defaultMessageBox(text, caption, kind, owned ? getAppState().window : nullptr);
}

void showDefaultMessageBox(const std::string& text, const std::string& caption, int kind)
{
    bool owned = nativeWindowHandle() != 0;
    defaultMessageBox(text, caption, kind, owned ? getAppState().window : nullptr);
}
