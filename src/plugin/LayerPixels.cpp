/*
 * Reads a host world into a packed RGBA buffer held in memory from the host's handle callbacks,
 * and provides the checks that conversion in both directions shares. checkWorldFormat asks the
 * World Suite for the pixel format, maps it to bytes per pixel and rejects rows too short for the
 * width. worldPixels finds the pixel pointer for that format. readLayerPixels runs these in order,
 * allocates a ConversionHandle, lets its caller's callback act once everything host-side is in
 * hand, then copies the pixels out.
 */
#include "plugin/LayerPixels.h"

#include "plugin/ConditionReports.h"
#include "plugin/HostMessage.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* missingWorldSuite = "World Suite 2 is not available...";

// Host rows hold rowbytes / pixel bytes pixels; a row shorter than the
// width would be read past its end.
bool rowsHoldTheWidth(const PF_EffectWorld& world, int pixelBytes)
{
    // This is integer division: rows of 7999 bytes at 4 bytes a pixel hold 1999 pixels, so a width
    // of 2000 is refused. A rowbytes of 0 or below fails too.
    return world.rowbytes > 0 && world.rowbytes / pixelBytes >= world.width;
}

// Rows of any length in bytes, at any address: a host may pad them to an
// odd length, so pixels are copied out rather than read in place.
template <class HostPixel, class Value, class Map>
void hostToTexture(const PF_EffectWorld& world, const uint8_t* base, Value* out, Map map)
{
    // Each pixel's fields are read by name, so the output is red, green, blue, alpha whatever
    // order the host struct stores them in. The output has four values a pixel and no padding
    // between rows.
    for (int y = 0; y < world.height; ++y) {
        const uint8_t* row = base + static_cast<size_t>(y) * world.rowbytes;
        for (int x = 0; x < world.width; ++x, out += 4) {
            HostPixel pixel;
            std::memcpy(&pixel, row + static_cast<size_t>(x) * sizeof pixel, sizeof pixel);
            out[0] = map(pixel.red);
            out[1] = map(pixel.green);
            out[2] = map(pixel.blue);
            out[3] = map(pixel.alpha);
        }
    }
}

size_t countNonFinite(const float* values, size_t count)
{
    // Counts NaN and infinite values; every channel, alpha included, is checked.
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
        found += std::isfinite(values[i]) ? 0 : 1;
    return found;
}

} // namespace

int hostPixelBytes(PF_PixelFormat format)
{
    // Any format but these three gives 0, which checkWorldFormat reports as unsupported.
    switch (format) {
    case PF_PixelFormat_ARGB128: return sizeof(PF_PixelFloat);
    case PF_PixelFormat_ARGB64: return sizeof(PF_Pixel16);
    case PF_PixelFormat_ARGB32: return sizeof(PF_Pixel);
    default: return 0;
    }
}

ConversionHandle::ConversionHandle(const PF_InData* in_data, uint64_t size)
    : suite_(in_data ? in_data->basic_suite : nullptr)
{
    // The handle is made only when all four callbacks exist, so the destructor calls unlock and
    // dispose without testing them. Callers test data() to learn whether memory was obtained.
    if (!suite_ || !suite_->host_new_handle || !suite_->host_lock_handle || !suite_->host_unlock_handle ||
        !suite_->host_dispose_handle)
        return;
    handle_ = suite_->host_new_handle(size);
    if (handle_)
        data_ = suite_->host_lock_handle(handle_);
}

ConversionHandle::~ConversionHandle()
{
    // Unlocks only when locking succeeded and disposes only a handle that was made, in that order.
    if (data_)
        suite_->host_unlock_handle(handle_);
    if (handle_)
        suite_->host_dispose_handle(handle_);
}

bool hasPixels(const PF_EffectWorld* world)
{
    // A null world, null data, or a side of zero or less all count as no pixels.
    return world && world->data && world->width > 0 && world->height > 0;
}

PF_Err checkWorldFormat(const PF_InData* in_data, PF_OutData* out_data, const PF_EffectWorld* world,
                        const char* missingSuiteReturn, const std::string& shortRowsText, PF_PixelFormat& format,
                        int& pixelBytes)
{
    AcquiredSuite<PF_WorldSuite2> suite(in_data ? in_data->basic_suite : nullptr);
    if (!suite || !suite->PF_GetPixelFormat) {
        // Besides the report, PF_OutFlag_DISPLAY_ERROR_MESSAGE is set so the host shows the
        // caller's return text.
        if (out_data)
            out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
        writeHostReturnMessage(in_data, out_data, missingSuiteReturn);
        reportCondition(in_data, out_data, Error, missingWorldSuite);
        return PF_Err_MISSING_SUITE;
    }
    // format is reset so that a query failing without writing leaves 0, which hostPixelBytes maps
    // to 0 bytes.
    format = 0;
    PF_Err error = suite->PF_GetPixelFormat(world, &format);
    pixelBytes = hostPixelBytes(format);
    if (error != PF_Err_NONE || pixelBytes == 0) {
        reportCondition(in_data, out_data, Error, "Unsupported pixel format");
        return error != PF_Err_NONE ? error : PF_Err_BAD_PIXEL_FORMAT;
    }
    if (!rowsHoldTheWidth(*world, pixelBytes)) {
        showHostMessage(in_data, out_data, Error, shortRowsText);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

void* worldPixels(const PF_InData* in_data, PF_EffectWorld* world, PF_PixelFormat format, PF_Err& error)
{
    error = PF_Err_NONE;
    // Float worlds are read straight from world->data; 16-bit and 8-bit worlds go through the
    // host's utility callbacks. A missing utils table or callback returns null with error still
    // PF_Err_NONE.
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

PF_Err readLayerPixels(PF_InData* in_data, PF_OutData* out_data, PF_EffectWorld* world, LayerPixels& pixels,
                       const std::function<PF_Err(PF_PixelFormat)>& beforeConversion)
{
    // The reset means a world without pixels leaves an empty LayerPixels and PF_Err_NONE. After a
    // later failure, pixels may hold a format and a handle, while values stays 0 until the copy is
    // about to start.
    pixels = LayerPixels();
    if (!hasPixels(world))
        return PF_Err_NONE;
    int pixelBytes = 0;
    if (PF_Err error = checkWorldFormat(in_data, out_data, world, "The World Suite 2 is not available...",
                                        "Layer to Texture: The rows of " + std::to_string(world->rowbytes) +
                                            " bytes cannot hold the layer's width of " +
                                            std::to_string(world->width) + " pixels",
                                        pixels.format, pixelBytes))
        return error;

    // The handle is allocated and the pixel pointer fetched before the callback. A refusal there
    // therefore comes only after all host-side steps succeeded, and before any pixel is copied.
    pixels.handle = std::make_unique<ConversionHandle>(
        in_data, static_cast<uint64_t>(world->width) * world->height * pixelBytes);
    if (!pixels.handle->data()) {
        showHostMessage(in_data, out_data, Error, "Layer to Texture: Could not allocate enough memory");
        return PF_Err_OUT_OF_MEMORY;
    }
    PF_Err pixelError = PF_Err_NONE;
    auto* base = static_cast<const uint8_t*>(worldPixels(in_data, world, pixels.format, pixelError));
    // The callback's own error in pixelError is not passed on; a null pointer becomes
    // PF_Err_OUT_OF_MEMORY.
    if (!base) {
        showHostMessage(in_data, out_data, Error, "Layer to Texture: Could not get pixel data from layer");
        return PF_Err_OUT_OF_MEMORY;
    }
    if (beforeConversion) {
        // Any non-zero result from the callback is returned as is, leaving the handle unfilled.
        if (PF_Err error = beforeConversion(pixels.format))
            return error;
    }

    pixels.values = static_cast<size_t>(world->width) * world->height * 4;
    if (pixels.format == PF_PixelFormat_ARGB128) {
        auto* out = static_cast<float*>(pixels.handle->data());
        hostToTexture<PF_PixelFloat>(*world, base, out, [](float v) { return v; });
        // The render goes on: its return message stays for a failure. The
        // count changes from frame to frame of the same layer.
        if (size_t nonFinite = countNonFinite(out, pixels.values))
            reportCondition(in_data, out_data, Warning,
                            "Layer to Texture: The layer holds " + std::to_string(nonFinite) +
                                " values that are not finite numbers",
                            false, "Layer to Texture: values that are not finite numbers");
    } else if (pixels.format == PF_PixelFormat_ARGB64) {
        // 16-bit values go through hostToTexture16; 8-bit and float values are copied unchanged.
        hostToTexture<PF_Pixel16>(*world, base, static_cast<uint16_t*>(pixels.handle->data()), hostToTexture16);
    } else {
        hostToTexture<PF_Pixel>(*world, base, static_cast<uint8_t*>(pixels.handle->data()),
                                [](uint8_t v) { return v; });
    }
    return PF_Err_NONE;
}
