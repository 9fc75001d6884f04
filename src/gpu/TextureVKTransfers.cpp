// Typed uploads and read-backs of TextureVK, its constructors from image
// data, and writing it to image files.
//
// Host pixels are RGBA, tightly packed, first row first. They pass through
// an intermediate texture in the host data's format: an upload copies the
// bytes into it and draws it into the target, which converts the format; a
// read-back draws the texture into it (which can also scale) and copies the
// bytes out.

#include "gpu/TextureVK.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Time.h"
#include "gpu/DecodedImage.h"
#include "gpu/DeviceImageLimit.h"
#include "gpu/ImageFile.h"
#include "gpu/TextureOperations.h"
#include "gpu/VulkanContext.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The single-precision value nearest 1 / 2.2: uploads of linear floats are
// stored with it and read back with 2.2.
constexpr float uploadGamma = 0.45454544f;
constexpr float readbackGamma = 2.2f;

std::string decimal(int value) { return std::to_string(value); }

uint32_t scaledSide(uint32_t side, float scale)
{
    const float scaled = static_cast<float>(side) * scale;
    // NaN, negative and absurd scales give no image at all.
    if (!(scaled >= 1.0f) || scaled >= static_cast<float>(INT_MAX))
        return 0;
    // The value is below INT_MAX here, so the cast to int stays in range and drops the fraction.
    return static_cast<uint32_t>(static_cast<int>(scaled));
}

// The intermediate at exactly the wanted size and format, or null: when it
// cannot be made, an older one of another size may remain, and copying
// through that would read or write past the caller's buffer.
TextureVK* prepareIntermediate(TransferDirection direction, uint32_t width, uint32_t height, VkFormat format,
                               const std::string& title)
{
    // A reference to the map's slot, so recreateAtMismatch can replace the texture stored there,
    // and later transfers of the same direction and format find the replacement.
    std::shared_ptr<TextureVK>& intermediate = getTransferTexture(direction, format);
    // Whatever recreateAtMismatch leaves in the slot is checked below, on every property the byte
    // copy depends on.
    TextureVK::recreateAtMismatch(intermediate, width, height, false, format);
    // A texture of the right size that has more than one mip level is refused too.
    if (!intermediate || intermediate->isFailed() || intermediate->getWidth() != width ||
        intermediate->getHeight() != height || intermediate->getFormat() != format ||
        intermediate->getMipLevels() != 1) {
        sendMessage(Error, title,
                    "Could not make the transfer texture of " + std::to_string(width) + " x " +
                        std::to_string(height) + ", nothing was transferred.");
        return nullptr;
    }
    // The raw pointer refers to the texture the map slot holds, so it stays valid while that slot
    // keeps it.
    return intermediate.get();
}

// The uploads' draws read the intermediate: it must not be replaced (and
// destroyed) by the next transfer while they run.
void waitForGraphicsQueue(const std::string& title)
{
    // Waits for all work on the graphics queue, not only the upload's draws.
    VkResult result = vkQueueWaitIdle(getGraphicsQueue());
    if (result != VK_SUCCESS)
        sendMessage(ErrorPopup, title,
                    "Failed to wait for the graphics queue to finish. Error code: " + vulkanResultName(result));
}

// Bytes per texel of the formats decodeTextureFile can choose; 4 covers VK_FORMAT_R8G8B8A8_UNORM
// and any other format. The value feeds deviceImageLimit, so the byte limit matches the texture
// the decoded pixels will fill.
uint64_t deviceBytesPerPixel(VkFormat format)
{
    switch (format) {
    case VK_FORMAT_R16G16B16A16_SFLOAT: return 8;
    case VK_FORMAT_R32G32B32A32_SFLOAT: return 16;
    default: return 4;
    }
}

} // namespace

// Gives the largest side, the largest byte count and the bytes per pixel an image may have on this
// device. The byte limit is half the largest device-local heap, lowered to the per-allocation
// maximum when the device reports one. For example, an 8 GiB heap with a 3 GiB allocation limit
// gives 3 GiB, while a 2 GiB heap with no reported limit gives 1 GiB.
ImageSizeLimit deviceImageLimit(uint64_t bytesPerPixel)
{
    // Without a device nothing can hold the image: refuse every size.
    if (getPhysicalDevice() == VK_NULL_HANDLE)
        return {0, 0, bytesPerPixel};
    // Chained into the query only on devices reporting Vulkan 1.1 or later; otherwise its
    // maxMemoryAllocationSize stays zero and is ignored below.
    VkPhysicalDeviceMaintenance3Properties allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    // The plain query runs first, so apiVersion is known before deciding whether the chained query
    // may be made.
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties.properties);
    const bool knowsAllocationLimit = properties.properties.apiVersion >= VK_API_VERSION_1_1;
    if (knowsAllocationLimit) {
        properties.pNext = &allocation;
        vkGetPhysicalDeviceProperties2(getPhysicalDevice(), &properties);
    }
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(getPhysicalDevice(), &memory);
    // Heaps without the device-local bit are skipped. With none, the byte limit stays 0, as it
    // does when there is no device.
    VkDeviceSize largestHeap = 0;
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            largestHeap = std::max(largestHeap, memory.memoryHeaps[i].size);
    VkDeviceSize maxBytes = largestHeap / 2;
    // One texture is one allocation; a device may allow less than its heap.
    if (knowsAllocationLimit && allocation.maxMemoryAllocationSize > 0)
        maxBytes = std::min(maxBytes, allocation.maxMemoryAllocationSize);
    return {properties.properties.limits.maxImageDimension2D, maxBytes, bytesPerPixel};
}


// Keeps one intermediate per pair of direction and format across calls. The map is allocated once
// and never freed, so its textures are not destroyed at exit. operator[] creates an empty slot the
// first time a pair is asked for, and prepareIntermediate then fills it.
std::shared_ptr<TextureVK>& getTransferTexture(TransferDirection direction, VkFormat format)
{
    static auto& intermediates = *new std::map<std::pair<TransferDirection, VkFormat>, std::shared_ptr<TextureVK>>;
    return intermediates[{direction, format}];
}

// The result may be a failed texture. Callers check that with isFailed(), as recreateFromFile
// does.
std::shared_ptr<TextureVK> makeTextureFromFile(const std::filesystem::path& file, bool mipmapped, VkFormat format)
{
    return std::make_shared<TextureVK>(file, mipmapped, format);
}

// Copies the caller's values, valueSize bytes each, into the upload intermediate of
// intermediateFormat. It then draws that intermediate into this texture, which converts to this
// texture's format, and applies uploadGamma when gamma is set. Only getNumberOfValues() values are
// copied, so any surplus at the end of a larger buffer is ignored.
bool TextureVK::uploadThroughIntermediate(const void* pixels, size_t valueCount, size_t valueSize,
                                          VkFormat intermediateFormat, const std::string& title, bool gamma)
{
    if (pixels == nullptr) {
        sendMessage(Debug, title, "Given pointer is a nullptr!");
        return false;
    }
    if (failed || image == VK_NULL_HANDLE) {
        sendMessage(Error, title, "Texture is failed, there is no image to upload into!");
        return false;
    }
    // Larger buffers pass this check; only the first getNumberOfValues() values are used.
    if (valueCount < getNumberOfValues()) {
        sendMessage(Error, title,
                    "Given data of " + std::to_string(valueCount) + " values is too small for the texture's " +
                        std::to_string(getNumberOfValues()) + " values!");
        return false;
    }
    // Sized to this texture's own width and height, so the draw maps pixel to pixel.
    TextureVK* intermediate = prepareIntermediate(TransferDirection::Upload, width, height, intermediateFormat, title);
    if (!intermediate || !intermediate->setDataNative(pixels, static_cast<size_t>(getNumberOfValues()) * valueSize))
        return false;
    // The wait below follows the draw even when the draw failed, so the intermediate is never
    // replaced while submitted work may still read it.
    const bool drawn = gamma ? applyGammaPreInit(intermediate, this, uploadGamma)
                             : copyTexturePreInit(intermediate, this);
    waitForGraphicsQueue(title);
    return drawn;
}

bool TextureVK::setData8Bit(const uint8_t* pixels, size_t valueCount)
{
    return uploadThroughIntermediate(pixels, valueCount, sizeof(uint8_t), VK_FORMAT_R8G8B8A8_UNORM,
                                     "TextureVK::setData8Bit()", false);
}

bool TextureVK::setData16Bit(const uint16_t* pixels, size_t valueCount)
{
    // The 16-bit values are read as unsigned normalized, so 65535 arrives in the texture as 1.0,
    // whatever the texture's format.
    return uploadThroughIntermediate(pixels, valueCount, sizeof(uint16_t), VK_FORMAT_R16G16B16A16_UNORM,
                                     "TextureVK::setData16Bit()", false);
}

bool TextureVK::setData32Bit(const float* pixels, size_t valueCount, bool applyGamma)
{
    // Only the float path can apply gamma. Data drawn with uploadGamma here are drawn back with
    // readbackGamma by getData32Bit when its applyGamma is set.
    return uploadThroughIntermediate(pixels, valueCount, sizeof(float), VK_FORMAT_R32G32B32A32_SFLOAT,
                                     "TextureVK::setData32Bit()", applyGamma);
}

// Validates the destination and the result size, then returns the readback intermediate at that
// size. A 10 x 5 result needs 200 values, so 199 fails. The product is taken in 64 bits: 65536 x
// 65536 x 4 would wrap in 32.
TextureVK* TextureVK::prepareReadback(const void* destination, size_t valueCount, uint32_t resultWidth,
                                      uint32_t resultHeight, VkFormat intermediateFormat, const std::string& title)
{
    if (destination == nullptr) {
        sendMessage(Error, title, "Given pointer is a nullptr!");
        return nullptr;
    }
    // The intermediate would keep what an earlier transfer left in it.
    if (failed || image == VK_NULL_HANDLE) {
        sendMessage(Error, title, "Texture is failed, there is nothing to read back!");
        return nullptr;
    }
    // scaledSide yields zero for a scale that shrinks a side below one pixel, and for NaN or
    // negative scales.
    if (resultWidth == 0 || resultHeight == 0) {
        sendMessage(Error, title, "The scaled size of the texture is empty, nothing to read back!");
        return nullptr;
    }
    const uint64_t needed = static_cast<uint64_t>(resultWidth) * resultHeight * 4;
    if (valueCount < needed) {
        sendMessage(Error, title,
                    "Destination of " + std::to_string(valueCount) + " values is too small for the result's " +
                        std::to_string(needed) + " values!");
        return nullptr;
    }
    return prepareIntermediate(TransferDirection::Readback, resultWidth, resultHeight, intermediateFormat,
                               title);
}

// Draws this texture into an 8-bit intermediate of the scaled size, which does the scaling, then
// copies its bytes out. For example, scale 0.5 on a 640 x 480 texture gives 320 x 240, which needs
// 307200 values.
bool TextureVK::getData8Bit(uint8_t* destination, size_t valueCount, float scale)
{
    const std::string title = "TextureVK::getData8Bit()";
    const uint32_t resultWidth = scaledSide(width, scale);
    const uint32_t resultHeight = scaledSide(height, scale);
    TextureVK* intermediate =
        prepareReadback(destination, valueCount, resultWidth, resultHeight, VK_FORMAT_R8G8B8A8_UNORM, title);
    if (!intermediate || !copyTexturePreInit(this, intermediate))
        return false;
    return intermediate->getDataNative(destination, valueCount * sizeof(uint8_t));
}

// Reads back at the texture's own size, since there is no scale. The draw goes through copyTexture
// with shared pointers, so this texture must be owned by a shared_ptr for shared_from_this to
// work.
bool TextureVK::getData16Bit(uint16_t* destination, size_t valueCount)
{
    const std::string title = "TextureVK::getData16Bit()";
    TextureVK* intermediate =
        prepareReadback(destination, valueCount, width, height, VK_FORMAT_R16G16B16A16_UNORM, title);
    if (!intermediate ||
        !copyTexture(shared_from_this(), getTransferTexture(TransferDirection::Readback, intermediate->getFormat())))
        return false;
    return intermediate->getDataNative(destination, valueCount * sizeof(uint16_t));
}

// Reads back at the scaled size, like getData8Bit. With applyGamma the texture is drawn with
// readbackGamma, the counterpart of the uploadGamma that setData32Bit uses.
bool TextureVK::getData32Bit(float* destination, size_t valueCount, float scale, bool applyGamma)
{
    const std::string title = "TextureVK::getData32Bit()";
    const uint32_t resultWidth = scaledSide(width, scale);
    const uint32_t resultHeight = scaledSide(height, scale);
    TextureVK* intermediate =
        prepareReadback(destination, valueCount, resultWidth, resultHeight, VK_FORMAT_R32G32B32A32_SFLOAT, title);
    if (!intermediate)
        return false;
    const std::shared_ptr<TextureVK>& target = getTransferTexture(TransferDirection::Readback, intermediate->getFormat());
    // ::applyGamma names the free function, since the bool parameter of the same name hides it
    // here.
    const bool drawn = applyGamma ? ::applyGamma(shared_from_this(), target, readbackGamma)
                                  : copyTexture(shared_from_this(), target);
    if (!drawn)
        return false;
    return intermediate->getDataNative(destination, valueCount * sizeof(float));
}

// Records the target's directory and name on the texture, then reads the pixels back at the given
// scale and hands them to writeTextureFile, four channels per pixel. HDR names are read back as
// floats with readbackGamma; any other name is read back as 8-bit values.
bool TextureVK::writeToFile(const std::filesystem::path& file, float scale)
{
    const std::string title = "TextureVK::writeToFile()";
    const std::filesystem::path parent = file.parent_path();
    directory = parent;
    fileName = std::filesystem::path(file.filename().string());

    std::error_code error;
    // An empty parent, as for a bare file name, stands for the working directory.
    if (!std::filesystem::is_directory(parent.empty() ? std::filesystem::path(".") : parent, error))
        sendMessage(Error, title, "Directory does not exist: " + parent.string());
    const std::string name = file.filename().string();
    if (!isSupportedImageFile(name))
        sendMessage(Error, title, "Unsupported file format: " + file.extension().string());

    const uint32_t resultWidth = scaledSide(width, scale);
    const uint32_t resultHeight = scaledSide(height, scale);
    // Computed from the same scaledSide results the getters compute, so each buffer holds exactly
    // the count prepareReadback requires. A zero side gives an empty buffer, and the getter then
    // returns false.
    const size_t valueCount = static_cast<size_t>(resultWidth) * resultHeight * 4;

    if (isHdrFile(name)) {
        std::vector<float> floats(valueCount, 0.0f);
        if (!getData32Bit(floats.data(), floats.size(), scale, true))
            return false;
        return writeTextureFile(file, static_cast<int>(resultWidth), static_cast<int>(resultHeight), 4,
                                floats.data(), floats.size() * sizeof(float));
    }
    std::vector<uint8_t> bytes(valueCount, 0);
    if (!getData8Bit(bytes.data(), bytes.size(), scale))
        return false;
    return writeTextureFile(file, static_cast<int>(resultWidth), static_cast<int>(resultHeight), 4, bytes.data(),
                            bytes.size());
}

// Decodes the embedded image to 8-bit values, refusing images beyond the device limit at 4 bytes
// per pixel. It then sets up a VK_FORMAT_R8G8B8A8_UNORM texture of the decoded size and uploads
// the pixels through setData8Bit.
TextureVK::TextureVK(const EmbeddedResource& encoded, bool mipmapped)
{
    startConstruction();
    const std::string title = "Texture configuration from Resource";
    // This local named image hides the member image for the rest of the constructor.
    const DecodedImage image =
        decodeImageMemory(encoded.data, encoded.size, DecodedPixelType::UInt8, deviceImageLimit(4));
    if (image.status == ImageDecodeStatus::TooLarge) {
        sendMessage(Error, title, "Image of the resource is too large: " + image.problem);
        failed = true;
        return;
    }
    if (image.status != ImageDecodeStatus::Decoded) {
        sendMessage(Error, title, "Could not configure texture from resource! Data is a nullptr!");
        failed = true;
        return;
    }
    generalSetup(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), mipmapped,
                 VK_FORMAT_R8G8B8A8_UNORM);
    // generalSetup reports its own failure through failed; without an image, the upload would have
    // nothing to write into.
    if (failed)
        return;
    setData8Bit(static_cast<const uint8_t*>(image.pixels.get()), getNumberOfValues());
    listAsLive();
    sendMessage(Debug, "TextureVK", "Resource Texture created.");
    creationTime = currentTimeTicks();
}

namespace {

// The three formats the file paths can decode into; any other format falls back to 8-bit.
bool fileFormatSupported(VkFormat format)
{
    return format == VK_FORMAT_R8G8B8A8_UNORM || format == VK_FORMAT_R16G16B16A16_SFLOAT ||
           format == VK_FORMAT_R32G32B32A32_SFLOAT;
}

} // namespace

// Reads and decodes one file into host memory, touching no texture, which is why
// decodeTextureFiles can run it on several threads. A missing or unreadable file returns with
// exists false, with unreadable holding any text lookAtFile gave and the image left as default.
DecodedTextureFile decodeTextureFile(const std::filesystem::path& file, VkFormat format)
{
    DecodedTextureFile decoded;
    decoded.file = file;
    decoded.exists = lookAtFile(file, decoded.unreadable) == FileCheck::Readable;
    if (!decoded.exists)
        return decoded;
    if (!fileFormatSupported(format))
        format = VK_FORMAT_R8G8B8A8_UNORM;
    // Half-float textures are decoded as 16-bit unsigned integers, which reach the texture through
    // the normalized 16-bit intermediate.
    const DecodedPixelType type = format == VK_FORMAT_R16G16B16A16_SFLOAT ? DecodedPixelType::UInt16
                                  : format == VK_FORMAT_R32G32B32A32_SFLOAT ? DecodedPixelType::Float32
                                                                            : DecodedPixelType::UInt8;
    // The limit uses the size of the texture format. A float image, at 16 bytes per pixel, may be
    // refused at a size an 8-bit image passes.
    decoded.image = decodeImageFile(file, type, deviceImageLimit(deviceBytesPerPixel(format)));
    return decoded;
}

TextureVK::TextureVK(const std::filesystem::path& file, bool mipmapped, VkFormat format)
    : TextureVK(decodeTextureFile(file, format), mipmapped, format)
{
}

// Turns one decode result into a texture. Each early failure sets failed and returns, and a
// missing file still gets a 100 x 100 8-bit image before being marked failed.
TextureVK::TextureVK(const DecodedTextureFile& decoded, bool mipmapped, VkFormat format)
{
    startConstruction();
    const std::string path = decoded.file.string();
    const std::string title = "Texture File Constructor";

    if (!decoded.exists) {
        sendMessage(ErrorPopup, "TextureVK::TextureVK()",
                    decoded.unreadable.empty() ? "File does not exist: " + path : decoded.unreadable);
        generalSetup(100, 100, false, VK_FORMAT_R8G8B8A8_UNORM);
        failed = true;
        return;
    }
    // decodeTextureFile already fell back to 8-bit pixels for such a format, so the texture format
    // must follow it to match the decoded data.
    if (!fileFormatSupported(format)) {
        sendMessage(ErrorPopup, "TextureVK::TextureVK()",
                    "Unsupported format: " + decimal(static_cast<int>(format)) + " for file constructor.");
        format = VK_FORMAT_R8G8B8A8_UNORM;
    }

    const DecodedImage& image = decoded.image;
    if (image.status == ImageDecodeStatus::TooLarge) {
        sendMessage(ErrorPopup, title, "Image file is too large: " + path + " (" + image.problem + ")");
        failed = true;
        return;
    }
    if (image.status != ImageDecodeStatus::Decoded) {
        sendMessage(ErrorPopup, title, "Unable to load texture file: " + path);
        failed = true;
        return;
    }

    generalSetup(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), mipmapped, format);
    if (failed)
        return;
    const size_t values = getNumberOfValues();
    // Mirrors the pixel type decodeTextureFile chose for each format, so each pointer cast matches
    // the bytes that were decoded.
    if (format == VK_FORMAT_R16G16B16A16_SFLOAT)
        setData16Bit(static_cast<const uint16_t*>(image.pixels.get()), values);
    else if (format == VK_FORMAT_R32G32B32A32_SFLOAT)
        setData32Bit(static_cast<const float*>(image.pixels.get()), values, true);
    else
        setData8Bit(static_cast<const uint8_t*>(image.pixels.get()), values);

    listAsLive();
    sendMessage(Debug, "TextureVK", "File Texture created. File: " + decoded.file.filename().string());
    creationTime = currentTimeTicks();
}

// Decodes every request in parallel and returns the results in request order. The threads share
// the atomic counter next, and each takes the next unclaimed index, so every request is decoded
// exactly once by whichever thread claims it. For 10 requests on 4 cores, 3 helpers start and the
// calling thread works as the fourth.
std::vector<DecodedTextureFile> decodeTextureFiles(const std::vector<TextureFileRequest>& requests)
{
    std::vector<DecodedTextureFile> decoded(requests.size());
    std::atomic<size_t> next{0};
    const auto decodeNext = [&] {
        // next++ is an atomic fetch-and-add, so no two threads get the same i. Each thread writes
        // only its own decoded[i], in a vector sized before any thread starts.
        for (size_t i = next++; i < requests.size(); i = next++) {
            // A file too large for memory fails as a file that cannot be
            // read, on whichever thread decodes it.
            try {
                decoded[i] = decodeTextureFile(requests[i].file, requests[i].format);
            } catch (const std::exception& error) {
                // exists is true, so the constructor does not take the missing-file branch; the
                // exception's text goes into image.problem.
                decoded[i] = DecodedTextureFile{requests[i].file, true, {}, {}};
                decoded[i].image.problem = error.what();
            }
        }
    };
    // hardware_concurrency() may return 0, so at least one worker is counted.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // One helper fewer than the workers, since the caller is the last worker. The empty check
    // keeps min() - 1 from wrapping when there are no requests.
    const size_t helpers = requests.empty() ? 0 : std::min(requests.size(), cores) - 1;
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(decodeNext);
        } catch (const std::system_error&) {
            break; // the threads started and this one decode the rest
        }
    }
    // The caller decodes as well, and the joins wait for every helper before the results are
    // returned.
    decodeNext();
    for (std::thread& thread : threads)
        thread.join();
    return decoded;
}

// Builds the textures on the calling thread, in request order. A decoded list of a different
// length, an empty one for example, is decoded again here from requests.
std::vector<std::shared_ptr<TextureVK>> makeTexturesFromFiles(const std::vector<TextureFileRequest>& requests,
                                                              std::vector<DecodedTextureFile> decoded)
{
    if (decoded.size() != requests.size())
        decoded = decodeTextureFiles(requests);
    std::vector<std::shared_ptr<TextureVK>> textures;
    textures.reserve(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        textures.push_back(std::make_shared<TextureVK>(decoded[i], requests[i].mipmapped, requests[i].format));
        // Each image's pixels are released once its texture is built, so the host memory is freed
        // image by image rather than all at the end.
        decoded[i].image.pixels.reset();
    }
    return textures;
}

// Replaces texture with one loaded from file, and only a null texture or a loose one may be
// replaced. HDR files load as 32-bit float and other files as 8-bit. The new texture is mipmapped
// when the old one had more than one mip level.
bool TextureVK::recreateFromFile(std::shared_ptr<TextureVK>& texture, const std::filesystem::path& file)
{
    const std::string title = "TextureVK::recreateFromFile()";
    if (texture && !texture->isLoose()) {
        sendMessage(ErrorPopup, title, "Texture may not be recreated!");
        return false;
    }
    switch (checkFile(file, title, Error)) {
    case FileCheck::Readable:
        break;
    case FileCheck::Missing:
        sendMessage(Error, title, "File does not exist: " + file.string());
        return false;
    case FileCheck::Unreadable:
        return false;
    }
    const bool mipmapped = texture && texture->getMipLevels() > 1;
    const VkFormat format = isHdrFile(file.string()) ? VK_FORMAT_R32G32B32A32_SFLOAT : VK_FORMAT_R8G8B8A8_UNORM;
    std::shared_ptr<TextureVK> loaded = makeTextureFromFile(file, mipmapped, format);
    // texture is assigned only after a successful load, so on any failure the caller keeps its old
    // texture.
    if (loaded->isFailed())
        return false;
    texture = std::move(loaded);
    return true;
}
