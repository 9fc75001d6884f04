#pragma once
// Pixels between host worlds and engine textures in the three host depths:
// the conversion of LayerPixels, with the texture made, filled or read.

#include "plugin/HostInterface.h"
#include "plugin/LayerPixels.h"

#include <cstdint>
#include <memory>

class TextureVK;

// A world's pixels into the texture held by slot (replaced when its size or
// format differ). A world that is null, empty or without pixels changes
// nothing and returns 0.
PF_Err layerToTexture(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world,
                      std::shared_ptr<TextureVK>& slot);

// A texture into a world of the same size.
PF_Err textureToLayer(PF_InData* in_data, PF_OutData* out_data, const std::shared_ptr<TextureVK>& texture,
                      PF_EffectWorld* world);
