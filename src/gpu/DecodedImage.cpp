#include "gpu/DecodedImage.h"

#include <stb_image.h>

#include <climits>
#include <system_error>

void DecodedImage::PixelsFree::operator()(void* pixels) const { stbi_image_free(pixels); }

std::string imageSizeProblem(int width, int height, const ImageSizeLimit& limit)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > limit.maxSide ||
        static_cast<uint32_t>(height) > limit.maxSide)
        return size + ", each side must be between 1 and " + std::to_string(limit.maxSide);
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * limit.bytesPerPixel;
    if (limit.maxBytes != 0 && bytes > limit.maxBytes)
        return size + " need " + std::to_string(bytes) + " bytes, more than the device can hold";
    return {};
}

namespace {

// The decoder may report other dimensions than the header did; the pixels
// are only handed out when those pass the limit as well.
DecodedImage finish(DecodedImage image, void* pixels, int width, int height, const ImageSizeLimit& limit)
{
    image.pixels.reset(pixels);
    if (!image.pixels)
        return image;
    if (std::string problem = imageSizeProblem(width, height, limit); !problem.empty()) {
        image.pixels.reset();
        image.status = ImageDecodeStatus::TooLarge;
        image.problem = std::move(problem);
        return image;
    }
    image.width = width;
    image.height = height;
    image.status = ImageDecodeStatus::Decoded;
    return image;
}

bool refuseLarge(DecodedImage& image, int width, int height, const ImageSizeLimit& limit)
{
    image.problem = imageSizeProblem(width, height, limit);
    if (image.problem.empty())
        return false;
    image.status = ImageDecodeStatus::TooLarge;
    return true;
}

} // namespace

DecodedImage decodeImageFile(const std::filesystem::path& file, DecodedPixelType type, const ImageSizeLimit& limit)
{
    DecodedImage image;
    image.type = type;
    const std::string path = file.string();
    int width = 0;
    int height = 0;
    int channels = 0;
    // A directory, a device or a pipe is no image; reading a pipe could block.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || !stbi_info(path.c_str(), &width, &height, &channels))
        return image;
    if (refuseLarge(image, width, height, limit))
        return image;

    void* pixels = nullptr;
    if (type == DecodedPixelType::UInt16)
        pixels = stbi_load_16(path.c_str(), &width, &height, &channels, 4);
    else if (type == DecodedPixelType::Float32)
        pixels = stbi_loadf(path.c_str(), &width, &height, &channels, 4);
    else
        pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    return finish(std::move(image), pixels, width, height, limit);
}

DecodedImage decodeImageMemory(const void* data, size_t size, DecodedPixelType type, const ImageSizeLimit& limit)
{
    DecodedImage image;
    image.type = type;
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
        return image;
    const auto* bytes = static_cast<const stbi_uc*>(data);
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels))
        return image;
    if (refuseLarge(image, width, height, limit))
        return image;

    void* pixels = nullptr;
    if (type == DecodedPixelType::UInt16)
        pixels = stbi_load_16_from_memory(bytes, length, &width, &height, &channels, 4);
    else if (type == DecodedPixelType::Float32)
        pixels = stbi_loadf_from_memory(bytes, length, &width, &height, &channels, 4);
    else
        pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    return finish(std::move(image), pixels, width, height, limit);
}
