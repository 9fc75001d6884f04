#pragma once
// The frame loop of the interface. A host calls runInterfaceFrame once per
// pass of its loop, with a pipeline run after each call; one call draws and
// presents one frame of the main interface and takes one window event.

// One frame; false when the window was closed in it (the window is then
// hidden and everything else left for the next opening), else true.
bool runInterfaceFrame();

// The frame function of the main interface, installed as
// AppState::frameCallback: scale shortcuts, then the panels and the main
// window in one presented frame.
void mainInterfaceFrame();

// Ctrl with keypad plus or minus steps "Interface Scale", Ctrl+R puts it back
// to 1; held keys repeat.
void handleScaleShortcuts();

// What a frame that did not end on a quit waits for before it returns: the
// device idle, so that the pipeline run after it starts on an idle device.
// Tests install their own to see when the wait happens; null restores the
// device wait.
using FrameEndWait = void (*)();
void setFrameEndWait(FrameEndWait wait);
