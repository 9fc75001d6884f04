#pragma once
// The default background: a city street at night under a moonlit sky,
// dark everywhere except its lights (street lamps, car lights, a mast
// strobe), which are near white so that a flaremap taken from the bright
// parts of the background finds them. The default flaremap holds the same
// lights alone, on black, at the same places.
#include <array>
#include <vector>

#include "Image.h"

struct SceneLight {
    float x;
    float y;
    float radius;                 // of the bright core, in pixels at 1920 x 1080
    std::array<float, 3> core;    // the core's colour in the photograph
    std::array<float, 3> glow;    // colour of the haze around it
    float glowStrength;
    std::array<float, 3> emission; // what the flaremap records for it
};

struct Moon {
    float x = 330.0f;
    float y = 150.0f;
    float radius = 34.0f;
};

struct NightScene {
    std::vector<SceneLight> lights;
    Moon moon;
};

NightScene composeNightScene();
Image renderNightBackground(const NightScene& scene, int width, int height);
Image renderNightFlaremap(const NightScene& scene, int width, int height);
