#include "plugin/LayerConversion.h"

#include "gpu/TextureVK.h"
#include "plugin/AcquiredSuite.h"
#include "plugin/HostMessage.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr const char* missingWorldSuite = "World Suite 2 is not available...";

VkFormat textureFormat(PF_PixelFormat format)
{
    switch (format) {
    case PF_PixelFormat_ARGB128: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case PF_PixelFormat_ARGB64: return VK_FORMAT_R16G16B16A16_SFLOAT;
    default: return VK_FORMAT_R8G8B8A8_UNORM;
    }
}

// One host handle for the time of a conversion: unlocked and disposed on
// every way out.
class ConversionHandle {
public:
    ConversionHandle(const PF_InData* in_data, uint64_t size) : suite_(in_data ? in_data->basic_suite : nullptr)
    {
        if (!suite_ || !suite_->host_new_handle || !suite_->host_lock_handle || !suite_->host_unlock_handle ||
            !suite_->host_dispose_handle)
            return;
        handle_ = suite_->host_new_handle(size);
        if (handle_)
            data_ = suite_->host_lock_handle(handle_);
    }
    ~ConversionHandle()
    {
        if (data_)
            suite_->host_unlock_handle(handle_);
        if (handle_)
            suite_->host_dispose_handle(handle_);
    }
    ConversionHandle(const ConversionHandle&) = delete;
    ConversionHandle& operator=(const ConversionHandle&) = delete;

    void* data() const { return data_; }

private:
    AcquiredSuite<PF_HandleSuite2> suite_;
    PF_Handle handle_ = nullptr;
    void* data_ = nullptr;
};

struct WorldFormat {
    PF_Err error = PF_Err_NONE;
    bool suiteMissing = false;
    PF_PixelFormat format = 0;
};

WorldFormat askPixelFormat(const PF_InData* in_data, const PF_EffectWorld* world)
{
    AcquiredSuite<PF_WorldSuite2> suite(in_data ? in_data->basic_suite : nullptr);
    if (!suite || !suite->PF_GetPixelFormat)
        return {PF_Err_MISSING_SUITE, true, 0};
    WorldFormat answer;
    answer.error = suite->PF_GetPixelFormat(world, &answer.format);
    return answer;
}

// The start of the world's pixels as the host hands them out for its depth.
void* worldPixels(const PF_InData* in_data, PF_EffectWorld* world, PF_PixelFormat format, PF_Err& error)
{
    error = PF_Err_NONE;
    if (format == PF_PixelFormat_ARGB128)
        return world->data;
    if (!in_data || !in_data->utils)
        return nullptr;
    if (format == PF_PixelFormat_ARGB64) {
        PF_Pixel16* pixels = nullptr;
        if (in_data->utils->get_pixel_data16)
            error = in_data->utils->get_pixel_data16(world, &pixels);
        return pixels;
    }
    PF_Pixel* pixels = nullptr;
    if (in_data->utils->get_pixel_data8)
        error = in_data->utils->get_pixel_data8(world, &pixels);
    return pixels;
}

bool hasPixels(const PF_EffectWorld* world)
{
    return world && world->data && world->width > 0 && world->height > 0;
}

// Host rows hold rowbytes / pixel bytes pixels; a row shorter than the
// width would be read past its end.
bool rowsHoldTheWidth(const PF_EffectWorld& world, int pixelBytes)
{
    return world.rowbytes > 0 && world.rowbytes / pixelBytes >= world.width;
}

template <class HostPixel, class Value, class Map>
void hostToTexture(const PF_EffectWorld& world, const uint8_t* base, Value* out, Map map)
{
    for (int y = 0; y < world.height; ++y) {
        auto* row = reinterpret_cast<const HostPixel*>(base + static_cast<size_t>(y) * world.rowbytes);
        for (int x = 0; x < world.width; ++x, out += 4) {
            out[0] = map(row[x].red);
            out[1] = map(row[x].green);
            out[2] = map(row[x].blue);
            out[3] = map(row[x].alpha);
        }
    }
}

template <class HostPixel, class Value, class Map>
void textureToHost(const Value* in, const PF_EffectWorld& world, uint8_t* base, Map map)
{
    for (int y = 0; y < world.height; ++y) {
        auto* row = reinterpret_cast<HostPixel*>(base + static_cast<size_t>(y) * world.rowbytes);
        for (int x = 0; x < world.width; ++x, in += 4) {
            row[x].red = map(in[0]);
            row[x].green = map(in[1]);
            row[x].blue = map(in[2]);
            row[x].alpha = map(in[3]);
        }
    }
}

// The world's format and pixel size, or the error after its report: a host
// without the world suite, a format not taken, rows shorter than the width.
PF_Err checkWorldFormat(const PF_InData* in_data, PF_OutData* out_data, const PF_EffectWorld* world,
                        const char* missingSuiteReturn, const std::string& shortRowsText, WorldFormat& format,
                        int& pixelBytes)
{
    format = askPixelFormat(in_data, world);
    if (format.suiteMissing) {
        if (out_data)
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        writeHostReturnMessage(in_data, out_data, missingSuiteReturn);
        showHostMessage(in_data, out_data, Error, missingWorldSuite);
        return PF_Err_MISSING_SUITE;
    }
    pixelBytes = hostPixelBytes(format.format);
    if (format.error != PF_Err_NONE || pixelBytes == 0) {
        showHostMessage(in_data, out_data, Error, "Unsupported pixel format");
        return format.error != PF_Err_NONE ? format.error : PF_Err_BAD_PIXEL_FORMAT;
    }
    if (!rowsHoldTheWidth(*world, pixelBytes)) {
        showHostMessage(in_data, out_data, Error, shortRowsText);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

size_t countNonFinite(const float* values, size_t count)
{
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
        found += std::isfinite(values[i]) ? 0 : 1;
    return found;
}

} // namespace

int hostPixelBytes(PF_PixelFormat format)
{
    switch (format) {
    case PF_PixelFormat_ARGB128: return sizeof(PF_PixelFloat);
    case PF_PixelFormat_ARGB64: return sizeof(PF_Pixel16);
    case PF_PixelFormat_ARGB32: return sizeof(PF_Pixel);
    default: return 0;
    }
}

PF_Err layerToTexture(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world,
                      std::shared_ptr<TextureVK>& slot)
{
    if (!hasPixels(world))
        return PF_Err_NONE;
    WorldFormat format;
    int pixelBytes = 0;
    if (PF_Err error = checkWorldFormat(in_data, out_data, world, "The World Suite 2 is not available...",
                                        "Layer to Texture: The rows of " + std::to_string(world->rowbytes) +
                                            " bytes cannot hold the layer's width of " +
                                            std::to_string(world->width) + " pixels",
                                        format, pixelBytes))
        return error;

    const size_t values = static_cast<size_t>(world->width) * world->height * 4;
    ConversionHandle handle(in_data, static_cast<uint64_t>(world->width) * world->height * pixelBytes);
    if (!handle.data()) {
        showHostMessage(in_data, out_data, Error, "Layer to Texture: Could not allocate enough memory");
        return PF_Err_OUT_OF_MEMORY;
    }
    PF_Err pixelError = PF_Err_NONE;
    auto* pixels = static_cast<const uint8_t*>(worldPixels(in_data, world, format.format, pixelError));
    if (!pixels) {
        showHostMessage(in_data, out_data, Error, "Layer to Texture: Could not get pixel data from layer");
        return PF_Err_OUT_OF_MEMORY;
    }

    TextureVK::recreateAtMismatch(slot, world->width, world->height, false, textureFormat(format.format));
    if (!slot || slot->isFailed()) {
        showHostMessage(in_data, out_data, Error,
                        "Layer to Texture: Could not make a texture of " + std::to_string(world->width) + "x" +
                            std::to_string(world->height) + " pixels");
        return PF_Err_OUT_OF_MEMORY;
    }
    bool uploaded = false;
    if (format.format == PF_PixelFormat_ARGB128) {
        auto* out = static_cast<float*>(handle.data());
        hostToTexture<PF_PixelFloat>(*world, pixels, out, [](float v) { return v; });
        if (size_t nonFinite = countNonFinite(out, values))
            showHostMessage(in_data, out_data, Warning,
                            "Layer to Texture: The layer holds " + std::to_string(nonFinite) +
                                " values that are not finite numbers");
        uploaded = slot->setData32Bit(out, values, false);
    } else if (format.format == PF_PixelFormat_ARGB64) {
        auto* out = static_cast<uint16_t*>(handle.data());
        hostToTexture<PF_Pixel16>(*world, pixels, out, hostToTexture16);
        uploaded = slot->setData16Bit(out, values);
    } else {
        auto* out = static_cast<uint8_t*>(handle.data());
        hostToTexture<PF_Pixel>(*world, pixels, out, [](uint8_t v) { return v; });
        uploaded = slot->setData8Bit(out, values);
    }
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
    WorldFormat format;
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
    if (format.format == PF_PixelFormat_ARGB128)
        read = texture->getData32Bit(static_cast<float*>(handle.data()), values, 1.0f, false);
    else if (format.format == PF_PixelFormat_ARGB64)
        read = texture->getData16Bit(static_cast<uint16_t*>(handle.data()), values);
    else
        read = texture->getData8Bit(static_cast<uint8_t*>(handle.data()), values, 1.0f);
    if (!read) {
        showHostMessage(in_data, out_data, Error, "Cannot convert Texture to PF_LayerDef, could not read the texture");
        return PF_Err_OUT_OF_MEMORY;
    }

    PF_Err pixelError = PF_Err_NONE;
    auto* pixels = static_cast<uint8_t*>(worldPixels(in_data, world, format.format, pixelError));
    if (!pixels) {
        showHostMessage(in_data, out_data, Error,
                        "Cannot convert Texture to PF_LayerDef, could not get pixel data from layer");
        return pixelError != PF_Err_NONE ? pixelError : PF_Err_OUT_OF_MEMORY;
    }
    if (format.format == PF_PixelFormat_ARGB128)
        textureToHost<PF_PixelFloat>(static_cast<const float*>(handle.data()), *world, pixels,
                                     [](float v) { return v; });
    else if (format.format == PF_PixelFormat_ARGB64)
        textureToHost<PF_Pixel16>(static_cast<const uint16_t*>(handle.data()), *world, pixels, textureToHost16);
    else
        textureToHost<PF_Pixel>(static_cast<const uint8_t*>(handle.data()), *world, pixels,
                                [](uint8_t v) { return v; });
    return PF_Err_NONE;
}
