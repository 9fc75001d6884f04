#pragma once
// The two process-wide pools of intermediate render targets. Stages and the
// FFT convolution take their scratch textures from here instead of creating
// them, so that the textures (and the GPU objects cached on their ids) stay
// the same from one pipeline run to the next.
//
// The pair pool hands out the two textures of a pair in turn, so an
// operation's output is never the input it reads from the previous request.
// A result that must outlive two further requests of its key belongs in a
// texture of its own.

#include <memory>
#include <vector>

#include <vulkan/vulkan.h>

class TextureVK;

struct TextureRenderPair {
    TextureRenderPair(int width, int height, bool mipmapped, VkFormat format);

    // Exchanges front and back; returns the new front.
    std::shared_ptr<TextureVK> swap();

    std::shared_ptr<TextureVK> front;
    std::shared_ptr<TextureVK> back;
    bool mipmapped = false;
};

class TexturePairHandler {
public:
    TexturePairHandler();

    // The pair of exactly that size and mip state in the preferred working
    // format; the pool is emptied first when "Project Resolution" or the
    // preferred format changed since it was filled.
    std::shared_ptr<TextureRenderPair> getPair(int width, int height, bool mipmapped);
    std::shared_ptr<TextureVK> getTexture(int width, int height, bool mipmapped);
    std::shared_ptr<TextureVK> getTextureLike(const std::shared_ptr<TextureVK>& texture, bool mipmapped);

    // The very object, front or back of a pair in the pool (not its size).
    bool isPooledTexture(const std::shared_ptr<TextureVK>& texture) const;

    size_t pairCount() const { return pairs.size(); }

private:
    std::vector<std::shared_ptr<TextureRenderPair>> pairs;
    int resolutionWidth = 0;
    int resolutionHeight = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
};

// Four square 32-bit float textures: the real and imaginary spectra of an
// image and of a kernel.
class ConvolutionTextureCollection {
public:
    explicit ConvolutionTextureCollection(int size);

    std::shared_ptr<TextureVK> baseReal;
    std::shared_ptr<TextureVK> baseImaginary;
    std::shared_ptr<TextureVK> kernelReal;
    std::shared_ptr<TextureVK> kernelImaginary;
    int size = 0;
};

class ConvolutionCollectionHandler {
public:
    ConvolutionCollectionHandler();

    // The collection of that edge length; the pool is emptied first (without
    // a message) when "Project Resolution" changed since it was filled.
    std::shared_ptr<ConvolutionTextureCollection> getCollection(int size);

    size_t collectionCount() const { return collections.size(); }

private:
    std::vector<std::shared_ptr<ConvolutionTextureCollection>> collections;
    int resolutionWidth = 0;
    int resolutionHeight = 0;
};

TexturePairHandler& getTexturePairHandler();
ConvolutionCollectionHandler& getConvolutionCollectionHandler();

// 2 for 0 and 1, else the smallest power of two not below n.
int nextPowerOfTwo(unsigned n);
