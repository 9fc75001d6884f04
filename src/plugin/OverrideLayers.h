#pragma once
// The five layers that may replace an input texture of the engine. Each is a
// layer control in the host; the project's switch of the same input records
// whether a layer is assigned.

#include "parameters/OverridableTextures.h"

#include <array>
#include <string_view>

struct OverrideLayer {
    int checkoutId;                   // the render's checkout id; 0 is the effect's own input layer
    std::string_view hostName;        // the layer control
    std::string_view presenceName;    // the project parameter that records a layer
    OverridableTextures texture;      // the input texture it replaces
};

inline constexpr std::array<OverrideLayer, 5> overrideLayers{{
    {1, "Lens Texture Override", "Override Lens Texture", OverrideCamera},
    {2, "Flare Texture Override", "Override Flare", OverrideFlare},
    {3, "Flaremap Texture Override", "Override Flaremap", OverrideFlaremap},
    {4, "Lens Dirt Generator Override", "Override Lens Dirt", OverrideLensDirtGenerator},
    {5, "Lens Dirt Defocus Override", "Override Lens Dirt Defocus", OverrideLensDirtDefocus},
}};
