#pragma once
// Dust and smudge images: light shapes on black that the lens-dirt layer
// scatters, scales and turns over the frame. Every shape fades to black well
// inside its square, so no copy shows a cut edge.
#include <functional>
#include <string>
#include <vector>

#include "Image.h"

struct SmudgeRecipe {
    std::string fileName;
    std::function<Image(int size)> make;
};

std::vector<SmudgeRecipe> smudgeRecipes();
