#pragma once
// The processor's half of the pixel conversions between host worlds (alpha
// first, rows `rowbytes` apart) and engine textures (red first, rows tightly
// packed): the world's format and pixels, checked, and the converted pixels
// in a host handle. Making, filling and reading textures is LayerConversion's.

#include "plugin/AcquiredSuite.h"
#include "plugin/HostInterface.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

// One host handle for the time of a conversion: unlocked and disposed on
// every way out. data() is null when the host gave no memory.
class ConversionHandle {
public:
    ConversionHandle(const PF_InData* in_data, uint64_t size);
    ~ConversionHandle();
    ConversionHandle(const ConversionHandle&) = delete;
    ConversionHandle& operator=(const ConversionHandle&) = delete;

    void* data() const { return data_; }

private:
    AcquiredSuite<PF_HandleSuite2> suite_;
    PF_Handle handle_ = nullptr;
    void* data_ = nullptr;
};

// "A world with pixel data": a data pointer and a size above 0. The one test
// of every path, so that a world a conversion would pass over is never taken
// for a present layer either.
bool hasPixels(const PF_EffectWorld* world);

// The world's format and pixel size, or the error after its report: a host
// without the world suite (missingSuiteReturn goes into the return message),
// a format not taken, rows shorter than the width (shortRowsText).
PF_Err checkWorldFormat(const PF_InData* in_data, PF_OutData* out_data, const PF_EffectWorld* world,
                        const char* missingSuiteReturn, const std::string& shortRowsText, PF_PixelFormat& format,
                        int& pixelBytes);

// The start of the world's pixels as the host hands them out for its depth;
// error is the host call's answer.
void* worldPixels(const PF_InData* in_data, PF_EffectWorld* world, PF_PixelFormat format, PF_Err& error);

// A world's pixels converted for a texture: float, 16-bit normalised or 8-bit
// values by the world's depth, width x height x 4 of them.
struct LayerPixels {
    PF_PixelFormat format = 0;
    size_t values = 0;
    std::unique_ptr<ConversionHandle> handle;

    const void* data() const { return handle ? handle->data() : nullptr; }
};

// Checks the world, finds its pixels and converts them into pixels.handle.
// beforeConversion runs once the pixels are found, before any is converted;
// its error ends the read. A world without pixels gives PF_Err_NONE and no
// values.
PF_Err readLayerPixels(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world, LayerPixels& pixels,
                       const std::function<PF_Err(PF_PixelFormat)>& beforeConversion = {});
