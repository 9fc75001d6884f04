#pragma once
// Saves the X display to an image file with ImageMagick's import, drawing
// frames while it reads so that the window keeps presenting.

#include <functional>
#include <string>

bool takeScreenshot(const std::string& path, const std::function<void()>& drawFrame);
