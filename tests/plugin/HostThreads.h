#pragma once
// What a host's other threads do around the plug-in: a user at the
// interface window (waits for it, acts, closes it) and a watchdog that ends
// the process when a scenario does not finish, so that a deadlock fails a run
// instead of hanging it.

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace testhost {

class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(900));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// Started before the command that opens the window: waits until the window
// shows, runs whileOpen, then pushes a quit every quarter second until
// finish() (after the command returned), so that result windows in between
// are closed as well. finish() drops the quits left over.
class WindowUser {
public:
    std::function<void()> whileOpen;

    WindowUser() = default;
    WindowUser(const WindowUser&) = delete;
    WindowUser& operator=(const WindowUser&) = delete;
    void start();
    void finish();

private:
    std::atomic<bool> returned_{false};
    std::thread thread_;
};

// Until the licence is answered (its marker readable) or stop(): whenever the
// licence agreement waits (the engine's window shown), clicks "Accept" where
// the headless start does, with xdotool on the display, and says so on out.
class LicenceAnswer {
public:
    LicenceAnswer(std::filesystem::path marker, std::ostream& out);
    ~LicenceAnswer();
    // Once the set-up has returned, the agreement can no longer wait.
    void stop();
    LicenceAnswer(const LicenceAnswer&) = delete;
    LicenceAnswer& operator=(const LicenceAnswer&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// What the engine takes as the licence accepted: a regular file it can read.
bool licenceMarkerReadable(const std::filesystem::path& marker);

// Whether the engine's window is shown (the window of the plug-in file is
// one of this process's SDL windows).
bool interfaceWindowShown();

// One key with its modifiers as the window system delivers it; a frame takes
// one event, so the key is down for exactly one frame.
void pressKey(SDL_Scancode key, Uint16 modifiers);

} // namespace testhost
