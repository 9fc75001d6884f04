#pragma once
// Pixels between host worlds (alpha first, rows `rowbytes` apart) and engine
// textures (red first, rows tightly packed) in the three host depths.

#include "plugin/HostInterface.h"

#include <cstdint>
#include <memory>

class TextureVK;

// 16-bit host values (white 32768) and 16-bit normalised texture values
// (white 65535): black and white survive the round trip.
inline uint16_t hostToTexture16(uint16_t value)
{
    return static_cast<uint16_t>(value >= 32768 ? 65535 : 2 * value);
}
inline uint16_t textureToHost16(uint16_t value)
{
    return static_cast<uint16_t>((uint32_t(value) * 32768u + 32767u) / 65535u);
}

// The bytes of one pixel of a host format, 0 for a format not taken.
int hostPixelBytes(PF_PixelFormat format);

// A world's pixels into the texture held by slot (replaced when its size or
// format differ). A world that is null, empty or without pixels changes
// nothing and returns 0.
PF_Err layerToTexture(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world,
                      std::shared_ptr<TextureVK>& slot);

// A texture into a world of the same size.
PF_Err textureToLayer(PF_InData* in_data, PF_OutData* out_data, const std::shared_ptr<TextureVK>& texture,
                      PF_EffectWorld* world);
