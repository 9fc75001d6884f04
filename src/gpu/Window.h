#pragma once
// The one SDL window of the process, the owner of the Vulkan surface. It is
// created hidden by setupGraphics and never destroyed; the interface draws
// into it and the application shows and hides it.

constexpr int windowWidth = 1280;
constexpr int windowHeight = 720;
constexpr int minimumWindowWidth = 500;
constexpr int minimumWindowHeight = 400;

// Creates the window once and stores it in AppState::window; false, with
// the failure reported, when SDL cannot make it.
bool createWindow();

// The window's thread: SDL wants the window's calls and its events there, so
// only that thread may draw and poll it. The thread that creates the window
// owns it until another claims it (a host that opens the interface on a
// thread of its own claims it there).
void claimWindowThread();
// No thread owns the window: a plug-in between its interface openings, whose
// host renders must never wait for a result window.
void releaseWindowThread();
bool onWindowThread();
