/*
 * Pools GPU textures for the stages so that scratch textures are not made on every run.
 * TexturePairHandler keeps pairs of equal textures keyed by width, height, mip flag and format,
 * and drops every pair when the project resolution or preferred format changes.
 * ConvolutionCollectionHandler keeps four square 32-bit float textures per size and drops them on
 * a resolution change only. Both handlers are built on first call and never destroyed.
 */
#include "pipeline/RenderTargetPools.h"

#include <string>
#include <utility>

#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/PreferredFormat.h"

namespace {

// A handler built before the managers exist starts at 0 x 0, and its first request after they
// exist clears its still-empty pool.
std::pair<int, int> currentProjectResolution()
{
    // Before the catalogues exist there is no resolution to follow.
    if (!pipelineParameterManager || !pipelineParameterManager->projectResolution)
        return {0, 0};
    const auto& resolution = pipelineParameterManager->projectResolution->value;
    return {resolution.first, resolution.second};
}

std::shared_ptr<TextureVK> makeFixedTexture(int width, int height, bool mipmapped, VkFormat format, const char* tag)
{
    auto texture = makeTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), mipmapped, format);
    texture->setTag(tag);
    texture->fixTexture();
    return texture;
}

} // namespace

TextureRenderPair::TextureRenderPair(int width, int height, bool mipmapped, VkFormat format) : mipmapped(mipmapped)
{
    sendMessage(Debug, "TextureRenderPair",
                "Creating new TextureRenderPair with width: " + std::to_string(width) +
                    " and height: " + std::to_string(height));
    front = makeFixedTexture(width, height, mipmapped, format, "Render Pair - Front");
    back = makeFixedTexture(width, height, mipmapped, format, "Render Pair - Back");
}

// Each call hands back the texture that was the back one, so two calls give two distinct textures
// and a third gives the first again. A caller may use at most two textures of one pair at a time.
std::shared_ptr<TextureVK> TextureRenderPair::swap()
{
    std::swap(front, back);
    return front;
}

TexturePairHandler::TexturePairHandler()
{
    auto [width, height] = currentProjectResolution();
    resolutionWidth = width;
    resolutionHeight = height;
    format = preferredFormat();
}

std::shared_ptr<TextureRenderPair> TexturePairHandler::getPair(int width, int height, bool mipmapped)
{
    const VkFormat currentFormat = preferredFormat();
    auto [projectWidth, projectHeight] = currentProjectResolution();
    // Any change drops every pair, whatever its size; textures that callers still hold stay alive
    // through their shared pointers but are no longer pooled.
    if (projectWidth != resolutionWidth || projectHeight != resolutionHeight) {
        sendMessage(Debug, "TexturePairHandler", "Project Resolution changed, clearing all texture pairs");
        pairs.clear();
        resolutionWidth = projectWidth;
        resolutionHeight = projectHeight;
    }
    if (currentFormat != format) {
        sendMessage(Debug, "TexturePairHandler", " Prefered Format changed, clearing all texture pairs");
        pairs.clear();
        format = currentFormat;
    }

    for (const auto& pair : pairs) {
        const auto& texture = pair->front;
        // A pair matches only on exact size, mip flag and format; any other request makes a new
        // pair and keeps it.
        if (static_cast<int>(texture->getWidth()) == width && static_cast<int>(texture->getHeight()) == height &&
            pair->mipmapped == mipmapped && texture->getFormat() == currentFormat)
            return pair;
    }
    auto pair = std::make_shared<TextureRenderPair>(width, height, mipmapped, currentFormat);
    pairs.push_back(pair);
    return pair;
}

std::shared_ptr<TextureVK> TexturePairHandler::getTexture(int width, int height, bool mipmapped)
{
    return getPair(width, height, mipmapped)->swap();
}

std::shared_ptr<TextureVK> TexturePairHandler::getTextureLike(const std::shared_ptr<TextureVK>& texture, bool mipmapped)
{
    return getTexture(static_cast<int>(texture->getWidth()), static_cast<int>(texture->getHeight()), mipmapped);
}

// Checks both textures of every pair; a null pointer is never pooled.
bool TexturePairHandler::isPooledTexture(const std::shared_ptr<TextureVK>& texture) const
{
    if (!texture)
        return false;
    for (const auto& pair : pairs)
        if (pair->front == texture || pair->back == texture)
            return true;
    return false;
}

ConvolutionTextureCollection::ConvolutionTextureCollection(int size) : size(size)
{
    sendMessage(Debug, "ConvolutionTextureCollection",
                "Creating new ConvolutionTextureCollection with size: " + std::to_string(size));
    // Always 32-bit float, whatever the preference, which is why getCollection checks only the
    // resolution.
    const VkFormat format = VK_FORMAT_R32G32B32A32_SFLOAT;
    baseReal = makeFixedTexture(size, size, false, format, "Convolution Textures - Base Real");
    baseImaginary = makeFixedTexture(size, size, false, format, "Convolution Textures - Base Imaginary");
    kernelReal = makeFixedTexture(size, size, false, format, "Convolution Textures - Kernel Real");
    kernelImaginary = makeFixedTexture(size, size, false, format, "Convolution Textures - Kernel Imaginary");
}

ConvolutionCollectionHandler::ConvolutionCollectionHandler()
{
    auto [width, height] = currentProjectResolution();
    resolutionWidth = width;
    resolutionHeight = height;
}

std::shared_ptr<ConvolutionTextureCollection> ConvolutionCollectionHandler::getCollection(int size)
{
    auto [projectWidth, projectHeight] = currentProjectResolution();
    if (projectWidth != resolutionWidth || projectHeight != resolutionHeight) {
        collections.clear();
        resolutionWidth = projectWidth;
        resolutionHeight = projectHeight;
    }
    for (const auto& collection : collections)
        if (collection->size == size)
            return collection;
    auto collection = std::make_shared<ConvolutionTextureCollection>(size);
    collections.push_back(collection);
    return collection;
}

TexturePairHandler& getTexturePairHandler()
{
    static auto& handler = *new TexturePairHandler;
    return handler;
}

ConvolutionCollectionHandler& getConvolutionCollectionHandler()
{
    static auto& handler = *new ConvolutionCollectionHandler;
    return handler;
}

// Rounds up to a power of two by copying the highest set bit of n - 1 into every lower bit. For 5,
// n - 1 is 4, which becomes 7 and then 8; for 8, n - 1 is 7, which gives 8. Both 0 and 1 give 2.
int nextPowerOfTwo(unsigned n)
{
    if (n <= 1)
        return 2;
    unsigned v = n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}
