#pragma once
// The one image type: a 2D RGBA image in one of the working formats, with its
// own memory, a sampler, a view over all levels (sampling and storage), a
// view of level 0 (colour attachment) and, after the first native transfer,
// a host-visible staging buffer of exactly one level-0 copy.
//
// Always owned through std::shared_ptr. Between operations every level is in
// layout GENERAL.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "gpu/DecodedImage.h"
#include "gpu/EmbeddedResource.h"

// How a sampler may filter anisotropically on this device: only when the
// device feature was enabled, never beyond the device's limit.
struct SamplerAnisotropy {
    VkBool32 enable = VK_FALSE;
    float maxAnisotropy = 1.0f;
};
SamplerAnisotropy chooseSamplerAnisotropy(bool featureEnabled, float deviceLimit);

// An image file decoded for the file constructor, which needs no device: a
// missing or unreadable file is noted, and the pixels are in the type the
// format stores (8-bit for a format the constructor does not take).
struct DecodedTextureFile {
    std::filesystem::path file;
    bool exists = false;
    DecodedImage image;
    // Why a file that is there could not be read; the constructor reports it
    // in the order of its other messages, on its own thread.
    std::string unreadable;
};
DecodedTextureFile decodeTextureFile(const std::filesystem::path& file, VkFormat format);

class TextureVK : public std::enable_shared_from_this<TextureVK> {
public:
    // An empty texture; its contents are undefined until written.
    TextureVK(uint32_t width, uint32_t height, bool mipmapped, VkFormat format);
    // Decoded from embedded PNG bytes; always R8G8B8A8_UNORM. Bytes that do
    // not decode give a failed texture without an image.
    TextureVK(const EmbeddedResource& encoded, bool mipmapped);
    // Read from an image file as R8G8B8A8_UNORM, R16G16B16A16_SFLOAT or
    // R32G32B32A32_SFLOAT (floats are stored with gamma 1/2.2). A missing
    // file gives a failed 100 x 100 texture; a file that does not decode, or
    // is too large for the device, a failed texture without an image.
    TextureVK(const std::filesystem::path& file, bool mipmapped, VkFormat format);
    // The same from a file decoded ahead by decodeTextureFile.
    TextureVK(const DecodedTextureFile& decoded, bool mipmapped, VkFormat format);
    ~TextureVK();
    TextureVK(const TextureVK&) = delete;
    TextureVK& operator=(const TextureVK&) = delete;

    // Records the mip chain, or records and submits it in its own command
    // buffer (kept alive until the end of the run, not waited for).
    void buildMipmaps();
    void buildMipmaps(VkCommandBuffer commandBuffer);
    void setLayout(VkCommandBuffer commandBuffer, VkImageLayout oldLayout, VkImageLayout newLayout,
                   VkImageSubresourceRange range);

    // The texture's id for Dear ImGui, an ImTextureID (its descriptor set,
    // made on first use and given back to the pool when the texture is
    // destroyed); null for a failed texture. Defined by the interface floor
    // (interface/InterfaceTexture.cpp): only programs that link it show
    // textures.
    void* getImGuiTextureId();
    // Interface descriptors held by live textures (the pool they come from
    // is finite).
    static size_t interfaceDescriptorCount();
    // Textures constructed so far in this process (ids are never reused, so
    // this is also the latest id).
    static int constructedCount();

    // Switches the sampler to repeat addressing; call before the texture is
    // first sampled or shown.
    void sampleRepeat();

    // A fixed texture is never replaced by the recreate family.
    void fixTexture() { loose = false; }
    bool isLoose() const { return loose; }
    void setTag(std::string text) { tag = std::move(text); }
    const std::string& getTag() const { return tag; }

    // Replace the texture held by `texture` when its size, format or mip
    // state differ; a null reference gets a new texture. Fixed textures are
    // refused. The new texture has undefined contents.
    static void recreateAtMismatch(std::shared_ptr<TextureVK>& texture, uint32_t width, uint32_t height,
                                   bool mipmapped, VkFormat format);
    static void recreateAtTextureSize(std::shared_ptr<TextureVK>& texture, const std::shared_ptr<TextureVK>& model,
                                      bool mipmapped, VkFormat format);
    // At the "Project Resolution" the caller read (width, height); a
    // negative side gives a size the set-up refuses.
    static void recreateAtProjectResolution(std::shared_ptr<TextureVK>& texture, int projectWidth,
                                            int projectHeight, bool mipmapped, VkFormat format);

    // Replaces the texture held by `texture` by one read from file (floats
    // for ".hdr", else 8-bit). False, with the reference unchanged, when the
    // texture is fixed or the file cannot be read.
    static bool recreateFromFile(std::shared_ptr<TextureVK>& texture, const std::filesystem::path& file);

    // Typed transfers of RGBA host pixels (four values a pixel, rows tightly
    // packed, first row first) through the intermediate transfer texture,
    // which converts between the host type and the texture's format.
    // `valueCount` is the number of values the caller's buffer holds; it must
    // cover the whole image (for read-backs the scaled image, each side
    // (int)(side x scale)). Uploads wait until their draw has finished. All
    // return true when the pixels were transferred.
    bool setData8Bit(const uint8_t* pixels, size_t valueCount);
    bool setData16Bit(const uint16_t* pixels, size_t valueCount);
    // With applyGamma the values are stored raised to 1/2.2.
    bool setData32Bit(const float* pixels, size_t valueCount, bool applyGamma);
    bool getData8Bit(uint8_t* destination, size_t valueCount, float scale = 1.0f);
    bool getData16Bit(uint16_t* destination, size_t valueCount);
    // With applyGamma the values are read back raised to 2.2.
    bool getData32Bit(float* destination, size_t valueCount, float scale = 1.0f, bool applyGamma = false);

    // Writes the texture, scaled, to an image file whose format follows the
    // extension (png, jpg/jpeg, bmp, tga: 8-bit; hdr: floats read back with
    // gamma 2.2). True when the file was written.
    bool writeToFile(const std::filesystem::path& file, float scale = 1.0f);

    // Byte copies of level 0 in the texture's own format, through the
    // staging buffer; both wait for the GPU. `byteCount` is the size of the
    // caller's buffer, which must hold getNumberOfBytes(); a smaller buffer,
    // a null pointer or a failed texture is refused with a report.
    bool setDataNative(const void* data, size_t byteCount);
    // Clears every level to transparent black, queued as set-up work without
    // a wait (the queue runs it before anything submitted later); false when
    // it could not be submitted (reported).
    bool clearQueued();
    bool getDataNative(void* destination, size_t byteCount);
    void createStagingBuffer();
    bool hasStagingBuffer() const { return stagingBuffer != VK_NULL_HANDLE; }
    VkBuffer getStagingBuffer() const { return stagingBuffer; }

    // ".png" or ".hdr" for the formats files are written in, else reported.
    std::string formatToFileExtension() const;

    VkImage getImage() const { return image; }
    VkFormat getFormat() const { return format; }
    uint32_t getMipLevels() const { return mipLevels; }
    const VkDescriptorImageInfo* getDescriptorImageInfo() const { return &descriptorImageInfo; }
    VkImageView getFramebufferView() const { return framebufferView; }
    const VkSamplerCreateInfo& getSamplerCreateInfo() const { return samplerCreateInfo; }
    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    int getId() const { return id; }
    bool isFailed() const { return failed; }
    int64_t getCreationTime() const { return creationTime; }
    float getAspectRatio() const { return static_cast<float>(width) / static_cast<float>(height); }
    uint32_t getNumberOfValues() const { return width * height * 4; }
    // width x height x bytes per pixel; a format outside the working set is
    // reported and gives 0.
    uint64_t getNumberOfBytes() const;

    const std::filesystem::path& getDirectory() const { return directory; }
    const std::filesystem::path& getFileName() const { return fileName; }
    void setFile(const std::filesystem::path& newDirectory, const std::filesystem::path& newFileName)
    {
        directory = newDirectory;
        fileName = newFileName;
    }

private:
    void startConstruction();
    void generalSetup(uint32_t width, uint32_t height, bool mipmapped, VkFormat format);
    bool transitionInOneShot(uint32_t levelCount);
    bool nativeTransferAllowed(const void* pointer, size_t byteCount, const std::string& title,
                               const std::string& role);
    // Lists the texture for the inspector; the image-data constructors call
    // it only after a successful upload.
    void listAsLive();
    // Gives the interface's descriptor back, if the texture has one.
    void releaseImGuiTextureId();
    bool uploadThroughIntermediate(const void* pixels, size_t valueCount, size_t valueSize,
                                   VkFormat intermediateFormat, const std::string& title, bool gamma);
    TextureVK* prepareReadback(const void* destination, size_t valueCount, uint32_t resultWidth,
                               uint32_t resultHeight, VkFormat intermediateFormat, const std::string& title);

    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // The number of the image's first layout transition among the set-up
    // submissions (0: none made).
    uint64_t setupSerial = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    uint32_t mipLevels = 1;
    VkDescriptorImageInfo descriptorImageInfo{};
    void* interfaceTextureId = nullptr;
    // Installed by the interface floor with the first id it makes.
    static void (*interfaceTextureRelease)(void* id);
    static size_t interfaceDescriptors;
    VkSamplerCreateInfo samplerCreateInfo{};
    uint32_t width = 0;
    uint32_t height = 0;
    std::string tag;
    int id = 0;
    bool failed = false;
    bool loose = true;
    int64_t creationTime = 0;
    VkBuffer stagingBuffer = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
    VkMemoryRequirements stagingMemoryRequirements{};
    std::filesystem::path directory;
    std::filesystem::path fileName;
    VkImageView framebufferView = VK_NULL_HANDLE;
};

std::shared_ptr<TextureVK> makeTexture(uint32_t width, uint32_t height, bool mipmapped, VkFormat format);
std::shared_ptr<TextureVK> makeTextureFromFile(const std::filesystem::path& file, bool mipmapped, VkFormat format);

struct TextureFileRequest {
    std::filesystem::path file;
    bool mipmapped = false;
    VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
};
// The files of the requests decoded side by side, on up to one thread a
// core, in the requests' order. Needs no device beyond its limits.
std::vector<DecodedTextureFile> decodeTextureFiles(const std::vector<TextureFileRequest>& requests);
// Textures of several files, in the requests' order, each as the file
// constructor makes it (failed ones included), from `decoded` when it holds
// one file a request (as decodeTextureFiles gave it), otherwise decoded here.
std::vector<std::shared_ptr<TextureVK>> makeTexturesFromFiles(const std::vector<TextureFileRequest>& requests,
                                                              std::vector<DecodedTextureFile> decoded = {});

// The intermediate textures of typed transfers: one for uploads and one for
// read-backs in each host format, empty until the first transfer of its kind,
// which brings it to the size it needs. One shared by all would be remade
// whenever a host render uploads its layer and reads back a frame of another
// size or depth, and every cached framebuffer, descriptor set and pipeline
// made over it would be made anew with it.
enum class TransferDirection { Upload, Readback };
std::shared_ptr<TextureVK>& getTransferTexture(TransferDirection direction, VkFormat format);

// Every live texture, oldest first (non-owning; read by the texture inspector).
const std::vector<TextureVK*>& getLiveTextures();
