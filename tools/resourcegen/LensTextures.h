#pragma once
// Lens surface textures: the glass the light passes through before it forms
// the flare. Mostly clear, with the dust, scratches, rings and coating
// patterns whose Fourier spectrum becomes the shape of the starburst.
#include <functional>
#include <string>
#include <vector>

#include "Image.h"

struct LensTextureRecipe {
    std::string fileName;
    std::function<Image(int size)> make;
};

// The lens textures of the lens folder, in the order they are listed.
std::vector<LensTextureRecipe> lensTextureRecipes();

// The default lens override: an all-round lens with dust, scratches, faint
// polishing rings and a slightly coloured coating (three channels).
Image makeStandardLens(int size);
