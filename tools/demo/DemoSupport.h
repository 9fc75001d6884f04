#pragma once
// What the demo programs share. Run them under Xvfb.

#include <functional>
#include <string>

// Brings the engine up on the build's runtime root with the validation layer
// on and the interface on the window; message boxes go to stderr.
bool startDemo();
// The interface style at scale 1 with the default interface colour.
void applyDemoStyle();
// Warnings and errors of the validation layer so far.
int demoValidationProblems();

// Saves the X display to an image file with ImageMagick's import, calling
// drawFrame while it reads so that the window keeps presenting.
bool takeScreenshot(const std::string& path, const std::function<void()>& drawFrame);
