#pragma once
// Files dragged from the desktop onto the interface window.
//
// SDL announces a drop only when it happens (begin, one event per file,
// complete) and never while the files hover, so a drop reaches the callback
// as an Enter with the whole list followed at once by a Drop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

struct SDL_Window;
union SDL_Event;

enum class PreDropAction : int32_t { Enter = 0, Leave = 1, Over = 2, Drop = 3 };

// x and y are the cursor in the window's client area, the space of the
// interface's mouse position. files holds the full paths on Enter and is
// empty for the other actions.
using FileDropCallback = std::function<void(SDL_Window* window, PreDropAction action, int32_t x, int32_t y,
                                            std::vector<std::filesystem::path> files)>;

class FileDropTarget {
public:
    FileDropTarget() = default;
    FileDropTarget(SDL_Window* window, FileDropCallback callback);

    // Takes one event; true when it was a drop event. SDL hands over the file
    // name it allocated: it is freed here and cleared from the event.
    bool handleEvent(SDL_Event& event);

    SDL_Window* window = nullptr;
    FileDropCallback callback;

private:
    void deliver();

    bool collecting = false;
    std::vector<std::filesystem::path> files;
};

// Makes the interface window accept dropped files. The first window and
// callback given are kept for the life of the process.
void setFilePreDropCallback(SDL_Window* window, FileDropCallback callback);

// The event loop hands every polled event here; true when it was a drop
// event, which then needs no further handling.
bool handleFileDropEvent(SDL_Event& event);
