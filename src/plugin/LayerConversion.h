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

// A layer of width x height pixels that this device cannot render is
// refused, before anything of it is read or uploaded: a side above the
// device's largest texture side, or a size whose float textures (the render's
// largest) cannot be allocated. PF_Err_BAD_CALLBACK_PARAM after the report.
PF_Err refuseLayerBeyondDevice(const PF_InData* in_data, PF_OutData* out_data, int width, int height);
// The report of a layer whose textures could not be made.
PF_Err refuseUnallocatedLayer(const PF_InData* in_data, PF_OutData* out_data, int width, int height);

// A texture into a world of the same size.
PF_Err textureToLayer(PF_InData* in_data, PF_OutData* out_data, const std::shared_ptr<TextureVK>& texture,
                      PF_EffectWorld* world);
