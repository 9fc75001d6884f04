#pragma once
// Image files and encoded images decoded to host RGBA pixels, with no device
// involved: the size is checked against the caller's limits from the header,
// before the decoder allocates anything for the pixels.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

enum class DecodedPixelType { UInt8, UInt16, Float32 };

struct ImageSizeLimit {
    uint32_t maxSide = 0;
    uint64_t maxBytes = 0; // 0: no limit on the bytes
    uint64_t bytesPerPixel = 4; // as the caller will store the pixels
};

enum class ImageDecodeStatus { Decoded, Unreadable, TooLarge };

struct DecodedImage {
    struct PixelsFree {
        void operator()(void* pixels) const;
    };

    ImageDecodeStatus status = ImageDecodeStatus::Unreadable;
    // Why the image was refused: for TooLarge "<w> x <h> pixels, ...", for
    // Unreadable what was wrong with the file.
    std::string problem;
    int width = 0;
    int height = 0;
    DecodedPixelType type = DecodedPixelType::UInt8;
    // width * height * 4 values of the type, first row first.
    std::unique_ptr<void, PixelsFree> pixels;

    size_t valueCount() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};

// The text of why width x height pixels break the limit, or empty.
std::string imageSizeProblem(int width, int height, const ImageSizeLimit& limit);

DecodedImage decodeImageFile(const std::filesystem::path& file, DecodedPixelType type, const ImageSizeLimit& limit);
DecodedImage decodeImageMemory(const void* data, size_t size, DecodedPixelType type, const ImageSizeLimit& limit);
