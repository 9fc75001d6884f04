/*
 * Stores a float image as one interleaved vector and turns it into files or bytes. resized first
 * box-averages by a whole factor when shrinking. It then reads each output pixel centre through
 * sample, whose bilinear read treats anything outside the image as 0. The PNG and JPEG writers
 * quantise through toBytes, which clamps to [0, 1], while HDR writes the floats unchanged. Each
 * writer throws std::runtime_error when stb_image_write reports failure.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <stb_image_write.h>

// The vector holds width × height × channels floats, each set to fill.
Image::Image(int width, int height, int channels, float fill)
    : imageWidth(width), imageHeight(height), imageChannels(channels),
      pixels(static_cast<size_t>(width) * height * channels, fill)
{
}

float Image::sample(float x, float y, int c) const
{
    // Shifting by half a pixel turns a pixel-centre coordinate into texel space. x = 1.5 gives fx
    // = 1, x0 = 1 and tx = 0, so pixel 1 is read alone. x = 2.0 mixes pixels 1 and 2 half and
    // half.
    float fx = x - 0.5f;
    float fy = y - 0.5f;
    int x0 = static_cast<int>(std::floor(fx));
    int y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0);
    float ty = fy - static_cast<float>(y0);
    // Neighbours outside the image read as 0, so samples within half a pixel of an edge fade
    // towards black.
    auto texel = [&](int px, int py) { return contains(px, py) ? at(px, py, c) : 0.0f; };
    float top = texel(x0, y0) * (1.0f - tx) + texel(x0 + 1, y0) * tx;
    float bottom = texel(x0, y0 + 1) * (1.0f - tx) + texel(x0 + 1, y0 + 1) * tx;
    return top * (1.0f - ty) + bottom * ty;
}

Image Image::resized(int newWidth, int newHeight) const
{
    // Shrinking by a whole factor averages blocks first, so fine detail is
    // filtered instead of skipped.
    const Image* source = this;
    Image reduced;
    // factor is the whole shrink ratio of the tighter axis. For example, 1000 × 800 to 300 × 300
    // gives min(3, 2) = 2, so the image passes through a 500 × 400 intermediate and bilinear
    // sampling does the rest. Enlarging gives 0, which skips the averaging.
    int factor = std::min(imageWidth / newWidth, imageHeight / newHeight);
    if (factor >= 2) {
        reduced = Image(imageWidth / factor, imageHeight / factor, imageChannels);
        // Each reduced pixel is the mean of a factor × factor block; source pixels past the last
        // whole block do not contribute.
        float weight = 1.0f / static_cast<float>(factor * factor);
        for (int y = 0; y < reduced.height(); ++y)
            for (int x = 0; x < reduced.width(); ++x)
                for (int c = 0; c < imageChannels; ++c) {
                    float sum = 0.0f;
                    for (int j = 0; j < factor; ++j)
                        for (int i = 0; i < factor; ++i)
                            sum += at(x * factor + i, y * factor + j, c);
                    reduced.at(x, y, c) = sum * weight;
                }
        source = &reduced;
    }
    Image result(newWidth, newHeight, imageChannels);
    float scaleX = static_cast<float>(source->width()) / static_cast<float>(newWidth);
    float scaleY = static_cast<float>(source->height()) / static_cast<float>(newHeight);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            // Clamping to half a pixel inside the source keeps edge pixels from mixing with the
            // black that sample returns outside.
            float sx = std::clamp((static_cast<float>(x) + 0.5f) * scaleX, 0.5f, static_cast<float>(source->width()) - 0.5f);
            float sy = std::clamp((static_cast<float>(y) + 0.5f) * scaleY, 0.5f, static_cast<float>(source->height()) - 0.5f);
            for (int c = 0; c < imageChannels; ++c)
                result.at(x, y, c) = source->sample(sx, sy, c);
        }
    return result;
}

std::vector<unsigned char> Image::toBytes() const
{
    std::vector<unsigned char> bytes(pixels.size());
    std::transform(pixels.begin(), pixels.end(), bytes.begin(), [](float v) {
        // Values are clamped to [0, 1] and rounded to one of 256 levels: 0.5 becomes 127.5, which
        // lround turns into 128.
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    });
    return bytes;
}

void Image::save(const std::filesystem::path& path, int jpegQuality) const
{
    // The comparison is exact and case-sensitive, so ".PNG" or ".jpeg" reach the throw.
    std::string extension = path.extension().string();
    if (extension == ".png")
        savePng(path);
    else if (extension == ".jpg")
        saveJpg(path, jpegQuality);
    else if (extension == ".hdr")
        saveHdr(path);
    else
        throw std::runtime_error("no image format for " + path.string());
}

void Image::savePng(const std::filesystem::path& path) const
{
    std::vector<unsigned char> bytes = toBytes();
    if (!stbi_write_png(path.c_str(), imageWidth, imageHeight, imageChannels, bytes.data(), imageWidth * imageChannels))
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<unsigned char> Image::pngBytes() const
{
    std::vector<unsigned char> bytes = toBytes();
    std::vector<unsigned char> file;
    // stb_image_write may call this several times; each call appends its piece to the vector
    // passed as context.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &file, imageWidth, imageHeight, imageChannels, bytes.data(),
                                imageWidth * imageChannels))
        throw std::runtime_error("cannot encode a PNG image");
    return file;
}

void Image::saveJpg(const std::filesystem::path& path, int quality) const
{
    std::vector<unsigned char> bytes = toBytes();
    if (!stbi_write_jpg(path.c_str(), imageWidth, imageHeight, imageChannels, bytes.data(), quality))
        throw std::runtime_error("cannot write " + path.string());
}

void Image::saveHdr(const std::filesystem::path& path) const
{
    // HDR keeps the floats unclamped, so values above 1 survive only in this format.
    if (!stbi_write_hdr(path.c_str(), imageWidth, imageHeight, imageChannels, pixels.data()))
        throw std::runtime_error("cannot write " + path.string());
}
