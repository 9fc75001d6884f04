#include "plugin/LayerConversion.h"

#include "gpu/TextureVK.h"
#include "plugin/HostMessage.h"

#include <cstring>
#include <string>

namespace {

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

} // namespace

PF_Err layerToTexture(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world,
                      std::shared_ptr<TextureVK>& slot)
{
    if (!hasPixels(world))
        return PF_Err_NONE;
    // The texture is made before the conversion, so that a layer no texture
    // can hold is refused before its pixels are touched.
    LayerPixels pixels;
    PF_Err error = readLayerPixels(in_data, out_data, world, pixels, [&](PF_PixelFormat format) {
        TextureVK::recreateAtMismatch(slot, world->width, world->height, false, textureFormat(format));
        if (slot && !slot->isFailed())
            return PF_Err_NONE;
        showHostMessage(in_data, out_data, Error,
                        "Layer to Texture: Could not make a texture of " + std::to_string(world->width) + "x" +
                            std::to_string(world->height) + " pixels");
        return PF_Err_OUT_OF_MEMORY;
    });
    if (error != PF_Err_NONE)
        return error;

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
    if (!world || !world->data) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, layer or layer data is null");
        return PF_Err_OUT_OF_MEMORY;
    }
    if (!texture || texture->isFailed()) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, texture is missing");
        return PF_Err_OUT_OF_MEMORY;
    }
    const int width = static_cast<int>(texture->getWidth());
    const int height = static_cast<int>(texture->getHeight());
    if (width != world->width || height != world->height) {
        showHostMessage(in_data, out_data, Error,
                        "Cannot convert Texture to PF_LayerDef, texture and layer dimensions do not match: " +
                            std::to_string(width) + "x" + std::to_string(height) + " vs " +
                            std::to_string(world->width) + "x" + std::to_string(world->height));
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PF_PixelFormat format = 0;
    int pixelBytes = 0;
    if (PF_Err error = checkWorldFormat(in_data, out_data, world, "Not able to acquire AEFX Suite.",
                                        "Cannot convert Texture to PF_LayerDef, rows of " +
                                            std::to_string(world->rowbytes) + " bytes cannot hold " +
                                            std::to_string(world->width) + " pixels",
                                        format, pixelBytes))
        return error;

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
    auto* pixels = static_cast<uint8_t*>(worldPixels(in_data, world, format, pixelError));
    if (!pixels) {
        showHostMessage(in_data, out_data, Error,
                        "Cannot convert Texture to PF_LayerDef, could not get pixel data from layer");
        return pixelError != PF_Err_NONE ? pixelError : PF_Err_OUT_OF_MEMORY;
    }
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
