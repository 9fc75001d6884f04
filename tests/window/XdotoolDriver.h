#pragma once
// Driving the real file dialog with X input (xdotool) from a thread of its
// own while the dialog's frame loop runs on the test's thread.

#include "interface/FileDialogView.h"
#include "interface/FileDialogWindow.h"
#include "core/AppState.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace windowtest {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

// What the driver thread may know of the dialog: a copy taken after every
// presented frame.
struct DialogSnapshot {
    uint64_t frame = 0;
    FileDialogView::State state = FileDialogView::State::Open;
    fs::path directory;
    std::string fileName;
    bool askingOverwrite = false;
    fs::path chosen; // the file the dialog has taken, or asks about
    std::map<std::string, FileDialogView::ItemRect> items;
};

// Drives the real dialog with X input from a thread of its own while the
// dialog's frame loop runs on the test's thread. Every wait is bounded, and
// the dialog's own timeout ends a dialog that is never answered.
class XdotoolDriver {
public:
    explicit XdotoolDriver(fs::path screenshots) : screenshots(std::move(screenshots))
    {
        setFileDialogFrameObserver([this](const FileDialogView& view) {
            std::lock_guard lock(mutex);
            snapshot.frame++;
            snapshot.state = view.state();
            snapshot.directory = view.model().directory();
            snapshot.fileName = view.model().fileName();
            snapshot.askingOverwrite = view.isAskingOverwrite();
            snapshot.chosen = view.result();
            snapshot.items = view.itemRects();
            changed.notify_all();
        });
    }

    ~XdotoolDriver()
    {
        finish();
        setFileDialogFrameObserver({});
    }

    void start(std::function<void(XdotoolDriver&)> script)
    {
        thread = std::thread([this, script = std::move(script)] {
            script(*this);
            done = true;
        });
    }

    void finish()
    {
        stopped = true;
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // False (and the reason noted) when the dialog does not get there in time.
    bool waitFor(const std::string& what, std::function<bool(const DialogSnapshot&)> condition, int seconds = 15)
    {
        std::unique_lock lock(mutex);
        changed.wait_until(lock, Clock::now() + std::chrono::seconds(seconds),
                           [&] { return stopped || condition(snapshot); });
        bool reached = condition(snapshot);
        if (!reached)
            failures.push_back((stopped ? "the dialog ended while waiting for " : "timed out waiting for ") + what +
                               " (folder " + snapshot.directory.string() + ", name '" + snapshot.fileName + "')");
        return reached;
    }

    // A few presented frames, so that what was asked for is on the screen.
    bool settle(int frames = 3)
    {
        uint64_t target;
        {
            std::lock_guard lock(mutex);
            target = snapshot.frame + static_cast<uint64_t>(frames);
        }
        return waitFor("frames", [target](const DialogSnapshot& s) {
            return s.frame >= target || s.state != FileDialogView::State::Open;
        });
    }

    bool click(const std::string& item, int clicks = 1)
    {
        if (!waitFor(item, [&](const DialogSnapshot& s) { return s.items.count(item) > 0; }))
            return false;
        FileDialogView::ItemRect rect;
        {
            std::lock_guard lock(mutex);
            rect = snapshot.items.at(item);
        }
        int windowX = 0;
        int windowY = 0;
        SDL_GetWindowPosition(getAppState().window, &windowX, &windowY);
        std::string x = std::to_string(windowX + static_cast<int>(rect.centerX()));
        std::string y = std::to_string(windowY + static_cast<int>(rect.centerY()));
        if (!run({"xdotool", "mousemove", x, y}) || !settle(2))
            return false;
        return run({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "120", "1"}) && settle(2);
    }

    bool type(const std::string& text)
    {
        return run({"xdotool", "type", "--delay", "60", "--", text}) && settle(2);
    }

    bool key(const std::string& name) { return run({"xdotool", "key", name}) && settle(2); }

    // Longer than a double click, so that the next click on the same spot is a click of its own.
    bool pause()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        return settle(2);
    }

    bool screenshot(const std::string& name)
    {
        return settle(4) && run({"import", "-window", "root", (screenshots / (name + ".png")).string()});
    }

    bool run(std::vector<std::string> command)
    {
        command.insert(command.begin(), {"timeout", "20"});
        std::vector<char*> argv;
        for (std::string& part : command)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            failures.push_back("could not start " + command[2]);
            return false;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failures.push_back(command[2] + " " + command[3] + " failed");
            return false;
        }
        return true;
    }

    std::vector<std::string> failures;
    std::atomic<bool> done = false;

private:
    fs::path screenshots;
    std::mutex mutex;
    std::condition_variable changed;
    DialogSnapshot snapshot;
    std::thread thread;
    std::atomic<bool> stopped = false;
};

} // namespace windowtest
