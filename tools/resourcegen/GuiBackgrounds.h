#pragma once
// Quiet backdrops for the texture views of the interface: gradients,
// a transparency checkerboard, a grid, plain tones.
#include <functional>
#include <string>
#include <vector>

#include "Image.h"

struct GuiBackgroundRecipe {
    std::string fileName;
    std::function<Image(int width, int height)> make;
};

std::vector<GuiBackgroundRecipe> guiBackgroundRecipes();
