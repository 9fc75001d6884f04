/*
 * Runs helper threads beside the plug-in. A watchdog thread ends the process if its owner is not
 * destroyed in time. A window-user thread waits for an SDL window to show, runs a callback, then
 * keeps pushing quit events. A licence thread clicks the agreement window through xdotool until a
 * marker file opens. Each thread shares only an atomic flag, or a bool under a mutex, with its
 * owner, and is joined in finish(), stop() or the destructor.
 */
#include "HostThreads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testhost {

// The thread starts in the initialiser list, so it relies on mutex_, done_ and finished_ being
// declared, and so constructed, before thread_.
Watchdog::Watchdog(std::string what, std::chrono::seconds limit)
    : thread_([this, what = std::move(what), limit] {
          std::unique_lock lock(mutex_);
          // The predicate form rechecks finished_ after spurious wakeups and returns false only
          // when the limit elapsed with it still unset.
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
              std::fprintf(stderr, "deadlock: %s did not finish in %lld s\n", what.c_str(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              // _Exit runs no destructors or atexit handlers, so locks held by a deadlocked thread
              // cannot stall the exit; stderr is flushed by hand because _Exit does not.
              std::_Exit(3);
          }
      })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the lock keeps the notify from falling between the waiter's check
        // and its wait.
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

void WindowUser::start()
{
    // Call start only while no thread runs: assigning to a joinable std::thread calls
    // std::terminate.
    returned_ = false;
    thread_ = std::thread([this] {
        // returned_ also ends this wait, so a command that never opens the window does not leave
        // the thread polling after finish().
        while (!interfaceWindowShown() && !returned_)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (whileOpen && !returned_)
            whileOpen();
        // Quits repeat every 250 ms so that windows opened later in the command are closed as
        // well.
        while (!returned_) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
}

void WindowUser::finish()
{
    returned_ = true;
    if (thread_.joinable())
        thread_.join();
    // Quits still queued would otherwise close the next window a later step opens.
    SDL_FlushEvent(SDL_QUIT);
    // Clears modifiers that pressKey may have left set.
    SDL_SetModState(KMOD_NONE);
}

namespace {

SDL_Window* shownWindow()
{
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            if (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)
                return window;
    return nullptr;
}

} // namespace

bool licenceMarkerReadable(const std::filesystem::path& marker)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(marker, error))
        return false;
    // Opening, not just the file test, shows the file can be read; O_CLOEXEC keeps the descriptor
    // out of the xdotool child.
    const int descriptor = open(marker.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

LicenceAnswer::LicenceAnswer(std::filesystem::path marker, std::ostream& out)
    : thread_([this, marker = std::move(marker), &out] {
          // Once answered it looks no more: the engine makes and destroys its
          // windows on its own thread.
          while (!done_ && !licenceMarkerReadable(marker)) {
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
              SDL_Window* window = shownWindow();
              if (!window || licenceMarkerReadable(marker))
                  continue;
              // The screen's frames pass while the window settles.
              std::this_thread::sleep_for(std::chrono::seconds(1));
              if (licenceMarkerReadable(marker))
                  continue;
              // The button fills the bottom of the agreement's box, centred
              // in the window: the window's padding is 12 pixels and a button
              // 30 high at the default interface scale. Another process and
              // another connection: the engine's thread owns this one's.
              int x = 0, y = 0, width = 0, height = 0;
              SDL_GetWindowPosition(window, &x, &y);
              SDL_GetWindowSize(window, &width, &height);
              // For a window at 100,200 sized 600x400, the click lands at 400, 200+350-12-15 =
              // 523.
              const std::string click = "xdotool mousemove --sync " + std::to_string(x + width / 2) + " " +
                                        std::to_string(y + height * 7 / 8 - 12 - 15) + " click 1";
              // A failed click is only reported; the loop checks the marker again after 2 s and
              // tries again.
              const int status = std::system(click.c_str());
              out << "host: licence agreement answered with Accept (--accept-licence)"
                  << (status == 0 ? "" : ", but xdotool failed") << "\n";
              out.flush();
              std::this_thread::sleep_for(std::chrono::seconds(2));
          }
      })
{
}

LicenceAnswer::~LicenceAnswer()
{
    stop();
}

void LicenceAnswer::stop()
{
    // The thread sees done_ only at the top of its loop, so stop() may wait out the sleeps and the
    // xdotool call of the current pass.
    done_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool interfaceWindowShown()
{
    return shownWindow() != nullptr;
}

void pressKey(SDL_Scancode key, Uint16 modifiers)
{
    // The global modifier state is set too, for handlers that read SDL_GetModState rather than the
    // event.
    SDL_SetModState(static_cast<SDL_Keymod>(modifiers));
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
    // The same event is reused, so the key-up carries the same scancode, key and modifiers.
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

} // namespace testhost
