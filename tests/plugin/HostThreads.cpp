#include "HostThreads.h"

#include <cstdio>
#include <cstdlib>

namespace testhost {

Watchdog::Watchdog(std::string what, std::chrono::seconds limit)
    : thread_([this, what = std::move(what), limit] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
              std::fprintf(stderr, "deadlock: %s did not finish in %lld s\n", what.c_str(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              std::_Exit(3);
          }
      })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

void WindowUser::start()
{
    returned_ = false;
    thread_ = std::thread([this] {
        while (!interfaceWindowShown() && !returned_)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (whileOpen && !returned_)
            whileOpen();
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
    SDL_FlushEvent(SDL_QUIT);
    SDL_SetModState(KMOD_NONE);
}

bool interfaceWindowShown()
{
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            if (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)
                return true;
    return false;
}

void pressKey(SDL_Scancode key, Uint16 modifiers)
{
    SDL_SetModState(static_cast<SDL_Keymod>(modifiers));
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

} // namespace testhost
