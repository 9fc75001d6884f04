#pragma once
// A floating-point image with interleaved channels, written out as PNG, JPEG
// or Radiance HDR. Values are display values: 0 is black, 1 is full white.
#include <filesystem>
#include <vector>

class Image {
public:
    Image() = default;
    Image(int width, int height, int channels, float fill = 0.0f);

    int width() const { return imageWidth; }
    int height() const { return imageHeight; }
    int channels() const { return imageChannels; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < imageWidth && y < imageHeight; }

    float& at(int x, int y, int c = 0) { return pixels[(static_cast<size_t>(y) * imageWidth + x) * imageChannels + c]; }
    float at(int x, int y, int c = 0) const { return pixels[(static_cast<size_t>(y) * imageWidth + x) * imageChannels + c]; }
    std::vector<float>& data() { return pixels; }
    const std::vector<float>& data() const { return pixels; }

    // Bilinear read at a pixel-centre coordinate; black outside the image.
    float sample(float x, float y, int c) const;

    // Scaled copy by bilinear filtering (box-averaged first when shrinking).
    Image resized(int newWidth, int newHeight) const;

    // Chooses the format by the file's extension: .png, .jpg or .hdr.
    void save(const std::filesystem::path& path, int jpegQuality = 92) const;
    void savePng(const std::filesystem::path& path) const;
    // The PNG file's bytes, for writers that compare before they write.
    std::vector<unsigned char> pngBytes() const;
    void saveJpg(const std::filesystem::path& path, int quality) const;
    void saveHdr(const std::filesystem::path& path) const;

private:
    std::vector<unsigned char> toBytes() const;

    int imageWidth = 0;
    int imageHeight = 0;
    int imageChannels = 0;
    std::vector<float> pixels;
};
