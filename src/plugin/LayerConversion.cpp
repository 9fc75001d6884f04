/*
 * Moves pixels between host worlds and the engine's Vulkan textures in the host's three depths.
 * layerToTexture checks the layer against the device's limits. It then has readLayerPixels pack
 * the world into a host handle, while its callback creates or replaces the texture in the matching
 * format, and uploads the packed values. textureToLayer runs the other way: it checks sizes and
 * format, reads the texture into a handle, and copies each pixel into the world's rows. Both
 * report a failure to the host before returning its error.
 */
#include "plugin/LayerConversion.h"

#include "gpu/DeviceImageLimit.h"
#include "gpu/TextureVK.h"
#include "plugin/ConditionReports.h"
#include "plugin/HostMessage.h"

#include <cstring>
#include <string>

namespace {

// ARGB128 maps to 32-bit float channels and ARGB64 to 16-bit float channels. Every other format,
// ARGB32 included, gets 8-bit normalized RGBA.
VkFormat textureFormat(PF_PixelFormat format)
{
    switch (format) {
    case PF_PixelFormat_ARGB128: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case PF_PixelFormat_ARGB64: return VK_FORMAT_R16G16B16A16_SFLOAT;
    default: return VK_FORMAT_R8G8B8A8_UNORM;
    }
}

// Rows of any length in bytes, as the conversion into textures reads them.
template <class HostPixel, class Value, class Map>
void textureToHost(const Value* in, const PF_EffectWorld& world, uint8_t* base, Map map)
{
    // in is packed at four values a pixel, in red, green, blue, alpha order, with no row padding.
    // The output steps by rowbytes per row and by sizeof pixel per column. Fields are set by name,
    // so the host struct's own member order decides the bytes, and memcpy writes them at any
    // alignment.
    for (int y = 0; y < world.height; ++y) {
        uint8_t* row = base + static_cast<size_t>(y) * world.rowbytes;
        for (int x = 0; x < world.width; ++x, in += 4) {
            HostPixel pixel;
            pixel.red = map(in[0]);
            pixel.green = map(in[1]);
            pixel.blue = map(in[2]);
            pixel.alpha = map(in[3]);
            std::memcpy(row + static_cast<size_t>(x) * sizeof pixel, &pixel, sizeof pixel);
        }
    }
}

std::string layerText(int width, int height)
{
    return "Glimmerdrome: The layer of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
}

} // namespace

PF_Err refuseLayerBeyondDevice(const PF_InData* in_data, PF_OutData* out_data, int width, int height)
{
    // A width or height of zero or below is not refused here. layerToTexture has already turned
    // away worlds without pixels.
    if (width <= 0 || height <= 0)
        return PF_Err_NONE;
    // Limits are asked for pixels of four floats, 16 bytes each.
    const ImageSizeLimit limit = deviceImageLimit(sizeof(float) * 4);
    if (static_cast<uint64_t>(width) > limit.maxSide || static_cast<uint64_t>(height) > limit.maxSide) {
        reportCondition(in_data, out_data, Error,
                        layerText(width, height) + " is larger than this device can render (" +
                            std::to_string(limit.maxSide) + " pixels a side at most).");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The product is formed in 64 bits, because 50000 x 50000 already overflows an int. At 16
    // bytes a pixel, a 4000 x 3000 layer needs 192,000,000 bytes. A maxBytes of 0 means no byte
    // limit is checked.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * limit.bytesPerPixel;
    if (limit.maxBytes > 0 && bytes > limit.maxBytes)
        return refuseUnallocatedLayer(in_data, out_data, width, height);
    return PF_Err_NONE;
}

PF_Err refuseUnallocatedLayer(const PF_InData* in_data, PF_OutData* out_data, int width, int height)
{
    reportCondition(in_data, out_data, Error, layerText(width, height) + " could not be allocated on this device.");
    return PF_Err_BAD_CALLBACK_PARAM;
}

PF_Err layerToTexture(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world,
                      std::shared_ptr<TextureVK>& slot)
{
    if (!hasPixels(world))
        return PF_Err_NONE;
    if (PF_Err error = refuseLayerBeyondDevice(in_data, out_data, world->width, world->height))
        return error;
    // The texture is made before the conversion, so that a layer no texture
    // can hold is refused before its pixels are touched.
    LayerPixels pixels;
    PF_Err error = readLayerPixels(in_data, out_data, world, pixels, [&](PF_PixelFormat format) -> PF_Err {
        // This runs inside readLayerPixels once the format is known and the host's pixels are
        // reachable, before any pixel is copied. A slot that is still null or failed afterwards is
        // refused with the allocation report.
        TextureVK::recreateAtMismatch(slot, world->width, world->height, false, textureFormat(format));
        if (slot && !slot->isFailed())
            return PF_Err_NONE;
        return refuseUnallocatedLayer(in_data, out_data, world->width, world->height);
    });
    if (error != PF_Err_NONE)
        return error;

    // The packed values go up in the depth readLayerPixels found. pixels.values is width x height
    // x 4, for example 8,294,400 for 1920 x 1080.
    bool uploaded = false;
    if (pixels.format == PF_PixelFormat_ARGB128)
        uploaded = slot->setData32Bit(static_cast<const float*>(pixels.data()), pixels.values, false);
    else if (pixels.format == PF_PixelFormat_ARGB64)
        uploaded = slot->setData16Bit(static_cast<const uint16_t*>(pixels.data()), pixels.values);
    else
        uploaded = slot->setData8Bit(static_cast<const uint8_t*>(pixels.data()), pixels.values);
    if (!uploaded) {
        showHostMessage(in_data, out_data, Error, "Layer to Texture: Could not upload the layer's pixels");
        return PF_Err_OUT_OF_MEMORY;
    }
    return PF_Err_NONE;
}

PF_Err textureToLayer(PF_InData* in_data, PF_OutData* out_data, const std::shared_ptr<TextureVK>& texture,
                      PF_EffectWorld* world)
{
    // Unlike in layerToTexture, a world without pixels is an error here, since there is nowhere to
    // write.
    if (!hasPixels(world)) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, layer or layer data is null");
        return PF_Err_OUT_OF_MEMORY;
    }
    if (!texture || texture->isFailed()) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, texture is missing");
        return PF_Err_OUT_OF_MEMORY;
    }
    const int width = static_cast<int>(texture->getWidth());
    const int height = static_cast<int>(texture->getHeight());
    // Texture and world must agree exactly; nothing is scaled or cropped.
    if (width != world->width || height != world->height) {
        reportCondition(in_data, out_data, Error,
                        "Cannot convert Texture to PF_LayerDef, texture and layer dimensions do not match: " +
                            std::to_string(width) + "x" + std::to_string(height) + " vs " +
                            std::to_string(world->width) + "x" + std::to_string(world->height));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PF_PixelFormat format = 0;
    int pixelBytes = 0;
    // This yields the world's depth and bytes per pixel and refuses rows too short for the width,
    // all before any memory is allocated.
    if (PF_Err error = checkWorldFormat(in_data, out_data, world, "Not able to acquire AEFX Suite.",
                                        "Cannot convert Texture to PF_LayerDef, rows of " +
                                            std::to_string(world->rowbytes) + " bytes cannot hold " +
                                            std::to_string(world->width) + " pixels",
                                        format, pixelBytes))
        return error;

    // The handle holds the texture packed. For ARGB128, a 1920 x 1080 layer needs 1920 x 1080 x 16
    // = 33,177,600 bytes, room for 8,294,400 floats, which equals values.
    const size_t values = static_cast<size_t>(width) * height * 4;
    ConversionHandle handle(in_data, static_cast<uint64_t>(width) * height * pixelBytes);
    if (!handle.data()) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, could not allocate memory");
        return PF_Err_OUT_OF_MEMORY;
    }
    bool read = false;
    if (format == PF_PixelFormat_ARGB128)
        read = texture->getData32Bit(static_cast<float*>(handle.data()), values, 1.0f, false);
    else if (format == PF_PixelFormat_ARGB64)
        read = texture->getData16Bit(static_cast<uint16_t*>(handle.data()), values);
    else
        read = texture->getData8Bit(static_cast<uint8_t*>(handle.data()), values, 1.0f);
    if (!read) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, could not read the texture");
        return PF_Err_OUT_OF_MEMORY;
    }

    PF_Err pixelError = PF_Err_NONE;
    // The 8-bit and 16-bit pointers come through the host's utility callbacks. A callback's error
    // is returned when there is one, otherwise PF_Err_OUT_OF_MEMORY.
    auto* pixels = static_cast<uint8_t*>(worldPixels(in_data, world, format, pixelError));
    if (!pixels) {
        showHostMessage(in_data, out_data, Error,
                        "Cannot convert Texture to PF_LayerDef, could not get pixel data from layer");
        return pixelError != PF_Err_NONE ? pixelError : PF_Err_OUT_OF_MEMORY;
    }
    // The copy follows the world's rowbytes, so any padding at row ends is left untouched.
    if (format == PF_PixelFormat_ARGB128)
        textureToHost<PF_PixelFloat>(static_cast<const float*>(handle.data()), *world, pixels,
                                     [](float v) { return v; });
    else if (format == PF_PixelFormat_ARGB64)
        textureToHost<PF_Pixel16>(static_cast<const uint16_t*>(handle.data()), *world, pixels, textureToHost16);
    else
        textureToHost<PF_Pixel>(static_cast<const uint8_t*>(handle.data()), *world, pixels,
                                [](uint8_t v) { return v; });
    return PF_Err_NONE;
}
