/*
 * Computes two-dimensional FFTs of square power-of-two textures as compute dispatches, and builds
 * an FFT convolution on them that can keep transformed kernels between calls. fftStage checks its
 * four-texture list and picks a module through fftModule by line length, stage and transformed
 * channel count; fftForward runs stages 0 and 1 and fftInverse runs stages 2 and 3. convolve
 * places the base in a working square and transforms it into a size-keyed collection. It then
 * either finds a kept kernel spectrum by its InputSignature or scales, prepares and transforms the
 * kernel, multiplies the spectra, and inverts them into the output. The kept spectra form one
 * process-wide list: beginKernelSpectrumRun advances its run counter, and entries whose generation
 * no longer equals reusedResultsGeneration() are dropped on each lookup or count.
 */
#include "pipeline/FftConvolution.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "core/Messages.h"
#include "gpu/ComputeOperations.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationRecords.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanCaches.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/FormatVariants.h"
#include "pipeline/FourierSpectrumOperations.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/InputSignature.h"
#include "pipeline/RenderTargetPools.h"

#include "shaders/EmbeddedShaders.h"

namespace {

// Used both as the title of stage error messages and as the title storageVariant reports under.
const char* const stageTitle = "FFT Stage";
const char* const tooLargeText =
    "You can not render with a quality this high! reduce resolution, precision or disable tiling prevention.";

// Subtracting 1 flips the lowest set bit and the bits below it, so the AND is zero only when
// exactly one bit is set: 256 & 255 is 0, while 384 & 383 is 256. The zero test is needed because
// 0 & 0xFFFFFFFF is also 0.
bool isPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The specialised modules, by line length, stage and transformed channel
// count; the stages that read or write the image exist per image format.
#define FFT_IMAGE_MODULE(line, stage, channels)                                                                    \
    if (size == line && stage == stageNumber && channels == transformed)                                              \
        return storageVariant(format, shaders::fftCompLine##line##Stage##stage##Channels##channels##Half,            \
                              shaders::fftCompLine##line##Stage##stage##Channels##channels##Float, stageTitle);
// Returns the module's address directly with no format check, so a matching spectrum stage never
// yields null.
#define FFT_SPECTRUM_MODULE(line, stage, channels)                                                                 \
    if (size == line && stage == stageNumber && channels == transformed)                                              \
        return &shaders::fftCompLine##line##Stage##stage##Channels##channels;
// Stages 1 and 3 list only 1 and 3 channels because fftModule clamps them to 3. Any other count,
// such as 2, matches nothing here and falls through to the generic module.
#define FFT_LINE_MODULES(line)                                                                                       \
    FFT_IMAGE_MODULE(line, 0, 1)                                                                                     \
    FFT_IMAGE_MODULE(line, 0, 3)                                                                                     \
    FFT_IMAGE_MODULE(line, 0, 4)                                                                                     \
    FFT_SPECTRUM_MODULE(line, 1, 1)                                                                                  \
    FFT_SPECTRUM_MODULE(line, 1, 3)                                                                                  \
    FFT_SPECTRUM_MODULE(line, 2, 1)                                                                                  \
    FFT_SPECTRUM_MODULE(line, 2, 3)                                                                                  \
    FFT_SPECTRUM_MODULE(line, 2, 4)                                                                                  \
    FFT_IMAGE_MODULE(line, 3, 1)                                                                                     \
    FFT_IMAGE_MODULE(line, 3, 3)

// The module for lines of `size` elements (the first module up to 2048, the
// second for 4096, each specialised per stage and channel count), or the
// generic one for the channel counts and line lengths without a
// specialisation. Null for an image format without a module (reported).
// `linesPerGroup` is set to the lines each workgroup of the module transforms.
const EmbeddedResource* fftModule(uint32_t size, int stageNumber, int channels, VkFormat format, int& linesPerGroup)
{
    // As the specialised modules group their lines: short lines share a group.
    linesPerGroup = size == 256 ? 4 : size == 512 ? 2 : 1;
    // Alpha is replaced by 1 after stages 1 and 3, so it is transformed only in 0 and 2.
    const int transformed = std::clamp(channels, 0, stageNumber == 1 || stageNumber == 3 ? 3 : 4);
    // Each expansion is a chain of ifs, and the first match returns. For example, size 1024, stage
    // 2 and 4 channels keep transformed at 4 and return the stage-2 four-channel spectrum module.
    // Size 512, stage 3 and 4 channels clamp to 3 and return the stage-3 three-channel image
    // module.
    FFT_LINE_MODULES(256)
    FFT_LINE_MODULES(512)
    FFT_LINE_MODULES(1024)
    FFT_LINE_MODULES(2048)
    FFT_LINE_MODULES(4096)
    linesPerGroup = 1;
    // linesPerGroup must be reset here because it was already set to 4 or 2 for 256 or 512 lines,
    // and the generic module handles one line per group. Sizes above 4096 would also land here,
    // but fftStage rejects them first.
    return storageVariant(format, shaders::fftGenericCompHalf, shaders::fftGenericCompFloat, stageTitle);
}

#undef FFT_LINE_MODULES
#undef FFT_SPECTRUM_MODULE
#undef FFT_IMAGE_MODULE

// The transformed kernels of earlier convolutions, by the exact inputs they
// were made from.
struct KeptSpectrum {
    // Compared with InputSignature::matches in find; the first entry that matches is used.
    InputSignature key;
    // Both spectra are fixed square R32G32B32A32_SFLOAT textures with the working size as their
    // side.
    std::shared_ptr<TextureVK> real;
    std::shared_ptr<TextureVK> imaginary;
    // The size estimate computed in make, not a value queried from the textures; bytes() sums
    // these.
    uint64_t bytes = 0;
    // The run in which the entry was last found or made. make never evicts an entry stamped with
    // the current run.
    uint64_t lastRun = 0;
    // The reusedResultsGeneration() value at creation. Once that global value moves on,
    // dropForgotten erases the entry.
    uint64_t generation = 0;
};

struct KeptSpectra {
    std::vector<KeptSpectrum> entries;
    // Starts at 0 and is advanced only by beginKernelSpectrumRun.
    uint64_t run = 0;

    uint64_t bytes() const
    {
        uint64_t total = 0;
        for (const KeptSpectrum& entry : entries)
            total += entry.bytes;
        return total;
    }

    // Called before every lookup and count, so entries from an older generation are never returned
    // or counted.
    void dropForgotten()
    {
        const uint64_t generation = reusedResultsGeneration();
        std::erase_if(entries, [generation](const KeptSpectrum& entry) { return entry.generation != generation; });
    }

    // A hit restamps lastRun, which protects the entry from eviction by make for the rest of this
    // run.
    KeptSpectrum* find(const InputSignature& key)
    {
        dropForgotten();
        for (KeptSpectrum& entry : entries) {
            if (entry.key.matches(key)) {
                entry.lastRun = run;
                return &entry;
            }
        }
        return nullptr;
    }

    // A new entry with room for a spectrum of that size, or null when the
    // spectra of the current run fill the budget.
    KeptSpectrum* make(const InputSignature& key, int size)
    {
        // Two textures of four 32-bit floats (16 bytes) per texel. At size 2048 this is 2 × 2048²
        // × 16 = 128 MiB, so two fit in the 256 MiB budget. At size 4096 it is 512 MiB, which
        // exceeds the budget alone, so null is returned.
        const uint64_t needed = 2ull * static_cast<uint64_t>(size) * static_cast<uint64_t>(size) * 16ull;
        if (needed > kernelSpectrumBudget)
            return nullptr;
        // Evicts one entry at a time, always the one with the oldest lastRun among those not used
        // in this run. If every remaining entry was used this run, it gives up and returns null.
        while (bytes() + needed > kernelSpectrumBudget) {
            auto oldest = entries.end();
            for (auto entry = entries.begin(); entry != entries.end(); ++entry)
                if (entry->lastRun != run && (oldest == entries.end() || entry->lastRun < oldest->lastRun))
                    oldest = entry;
            if (oldest == entries.end())
                return nullptr;
            entries.erase(oldest);
        }
        KeptSpectrum entry;
        entry.key = key;
        entry.real = makeTexture(static_cast<uint32_t>(size), static_cast<uint32_t>(size), false,
                                 VK_FORMAT_R32G32B32A32_SFLOAT);
        entry.imaginary = makeTexture(static_cast<uint32_t>(size), static_cast<uint32_t>(size), false,
                                      VK_FORMAT_R32G32B32A32_SFLOAT);
        // If either allocation failed, null is returned and the entry is discarded, but the
        // entries evicted above stay evicted.
        if (entry.real->isFailed() || entry.imaginary->isFailed())
            return nullptr;
        entry.real->setTag("Kept Kernel Spectrum - Real");
        entry.imaginary->setTag("Kept Kernel Spectrum - Imaginary");
        entry.real->fixTexture();
        entry.imaginary->fixTexture();
        entry.bytes = needed;
        entry.lastRun = run;
        entry.generation = reusedResultsGeneration();
        entries.push_back(std::move(entry));
        // The pointer aims into the vector and stays valid only until entries next changes through
        // push_back, erase or clear.
        return &entries.back();
    }
};

KeptSpectra& keptSpectra()
{
    // The list is heap-allocated and never deleted, so no destructor releases its textures at
    // program exit.
    static auto& spectra = *new KeptSpectra;
    return spectra;
}

} // namespace

void beginKernelSpectrumRun()
{
    // Every existing entry's lastRun is now below the current run, so all of them become evictable
    // until they are found again.
    ++keptSpectra().run;
}

size_t keptKernelSpectrumCount()
{
    // Drops forgotten entries first, so an entry from an older generation is never counted.
    keptSpectra().dropForgotten();
    return keptSpectra().entries.size();
}

uint64_t keptKernelSpectrumBytes()
{
    keptSpectra().dropForgotten();
    return keptSpectra().bytes();
}

void dropKeptKernelSpectra()
{
    // Clears every entry regardless of its run or generation, releasing the list's references to
    // their textures.
    keptSpectra().entries.clear();
}

// The stage's uniform data: three 32-bit ints, whose 12-byte layout the static_assert pins.
struct FftUniforms {
    int32_t textureSize;
    int32_t stage;
    int32_t numberOfChannels;
};
static_assert(sizeof(FftUniforms) == 12);

void fftStage(const std::vector<std::shared_ptr<TextureVK>>& textures, int stage, int channels)
{
    if (textures.size() != 4) {
        sendMessage(Error, stageTitle, "Exactly 4 textures must be bound!");
        return;
    }
    for (const auto& texture : textures) {
        if (!texture) {
            sendMessage(Error, stageTitle, "Texture is nullptr!");
            return;
        }
        // This also rejects a zero-sized texture, since isPowerOfTwo(0) is false.
        if (texture->getWidth() != texture->getHeight() || !isPowerOfTwo(texture->getWidth())) {
            sendMessage(Error, stageTitle, "All textures must be square and power of 2!");
            return;
        }
        // Each texture is compared with the first, so all four share one size once the loop
        // finishes.
        if (texture->getWidth() != textures.front()->getWidth()) {
            sendMessage(Error, stageTitle, "All textures must be the same size!");
            return;
        }
    }

    const uint32_t size = textures.front()->getWidth();
    if (size > static_cast<uint32_t>(maxFftSize)) {
        // The modules hold at most 4096 values a line; a larger line would
        // be written past their arrays, so nothing is dispatched.
        sendMessage(ErrorPopup, "Glimmerdrome Rendering", tooLargeText);
        return;
    }
    // The shaders declare the spectra as 32-bit floats and both image
    // bindings in one format.
    if (textures[1]->getFormat() != VK_FORMAT_R32G32B32A32_SFLOAT ||
        textures[2]->getFormat() != VK_FORMAT_R32G32B32A32_SFLOAT) {
        sendMessage(Error, stageTitle, "The spectrum textures must be in R32G32B32A32_SFLOAT format!");
        return;
    }
    // Passes whenever bindings 0 and 3 hold one texture, as in fftForward and fftInverse.
    if (textures[3]->getFormat() != textures[0]->getFormat()) {
        sendMessage(Error, stageTitle, "The first and the last texture must have the same format!");
        return;
    }
    int linesPerGroup = 1;
    // The first texture's format selects the half or float variant of the image module.
    const EmbeddedResource* module = fftModule(size, stage, channels, textures.front()->getFormat(), linesPerGroup);
    // Null only when storageVariant had no module for the format; it has already reported this.
    if (!module)
        return;

    FftUniforms uniforms{static_cast<int32_t>(size), stage, channels};
    ComputeOperationInstructions instructions;
    // Dispatches size / linesPerGroup workgroups along x. For example, 256 lines give 64 groups of
    // 4, 512 give 256 groups of 2, and 4096 give 4096 groups. The generic module at 256 lines
    // gives 256 groups.
    fillComputeDispatch(instructions, "FFT Stage " + std::to_string(stage), textures, *module, uniforms,
                        static_cast<int>(size) / linesPerGroup, 1);
    // Needed because the image is bound both at slot 0 and at slot 3.
    instructions.allowSameTextureTwice = true;
    executeComputeShader(instructions);
}

void fftForward(std::shared_ptr<TextureVK> source, std::shared_ptr<TextureVK> real,
                std::shared_ptr<TextureVK> imaginary, int channels)
{
    // Stage 1 reads the spectra that stage 0 wrote, so the two dispatches must run in this order
    // on the same list.
    const std::vector<std::shared_ptr<TextureVK>> textures{source, real, imaginary, source};
    fftStage(textures, 0, channels);
    fftStage(textures, 1, channels);
}

void fftInverse(std::shared_ptr<TextureVK> real, std::shared_ptr<TextureVK> imaginary,
                std::shared_ptr<TextureVK> output, int channels)
{
    // The output is bound at both image slots, so stage 3 writes the image that stage 2's spectra
    // produce.
    const std::vector<std::shared_ptr<TextureVK>> textures{output, real, imaginary, output};
    fftStage(textures, 2, channels);
    fftStage(textures, 3, channels);
}

int convolutionSize(int baseWidth, int baseHeight, int applyPreventTiling)
{
    // Negative sides are clamped to 0 first. For example, 1920×1080 gives max(2048, 2048) = 2048,
    // and 200×100 gives max(256, 128), raised to 256 below.
    int size = std::max(nextPowerOfTwo(static_cast<unsigned>(std::max(baseWidth, 0))),
                        nextPowerOfTwo(static_cast<unsigned>(std::max(baseHeight, 0))));
    size = std::max(size, 256);
    // False when the parameter manager or its "Prevent Tiling" parameter is absent, so no doubling
    // happens then. For example, 3000×2000 gives 4096, or 8192 with prevent tiling, which convolve
    // then rejects.
    const bool preventTiling = pipelineParameterManager && pipelineParameterManager->preventTiling &&
                               pipelineParameterManager->preventTiling->value;
    if (applyPreventTiling == 1 && preventTiling)
        size *= 2;
    return size;
}

void convolve(std::shared_ptr<TextureVK> base, std::shared_ptr<TextureVK> kernel, std::shared_ptr<TextureVK> output,
              int channels, float kernelSizeX, float kernelSizeY, int extension, int applyPreventTiling,
              const InputSignature* kernelSignature)
{
    const char* title = "Convolution";
    if (!base || !kernel || !output) {
        sendMessage(Error, title, "Base, kernel and output textures must all be given!");
        return;
    }
    // A pooled texture is only reported; the convolution still goes on with it.
    auto& pairs = getTexturePairHandler();
    if (pairs.isPooledTexture(base))
        sendMessage(Error, title, "Base texture is loose, it must be fixed!");
    if (pairs.isPooledTexture(kernel))
        sendMessage(Error, title, "Kernel texture is loose, it must be fixed!");
    if (pairs.isPooledTexture(output))
        sendMessage(Error, title, "Output texture is loose, it must be fixed!");

    const int size = convolutionSize(static_cast<int>(base->getWidth()), static_cast<int>(base->getHeight()),
                                     applyPreventTiling);
    if (size > maxFftSize) {
        // Reported once, before anything of that size is allocated; the
        // output is cleared so that no earlier result passes for this one.
        // A square drawn at zero size leaves only the operation's clear.
        sendMessage(ErrorPopup, "Glimmerdrome Rendering", tooLargeText);
        // The source is chosen to differ from the output: the base, or the kernel when the base is
        // the output.
        transformTextureAffine(base != output ? base : kernel, glm::scale(glm::mat4(1.0f), glm::vec3(0.0f)),
                               output);
        return;
    }

    // The collection for this size supplies the base spectra, plus kernel spectra used when no
    // kept entry is taken.
    auto collection = getConvolutionCollectionHandler().getCollection(size);
    // A base that is itself a plain texture of the working square is
    // transformed where it is, as the output below takes the inverse: placed
    // inside a texture of its own size, the square would only be copied.
    const auto side = static_cast<uint32_t>(size);
    const auto isPlainSquare = [side](const std::shared_ptr<TextureVK>& texture, VkFormat format) {
        return texture->getWidth() == side && texture->getHeight() == side && texture->getMipLevels() == 1 &&
               texture->getFormat() == format;
    };
    // Requested even on the in-place path, because its format defines the working format that
    // isPlainSquare checks the base against.
    auto padded = pairs.getTexture(size, size, false);
    if (isPlainSquare(base, padded->getFormat())) {
        fftForward(base, collection->baseReal, collection->baseImaginary, channels);
    } else {
        placeInsideTexture(base, padded, extension);
        fftForward(padded, collection->baseReal, collection->baseImaginary, channels);
    }

    // Requested even when a kept spectrum makes them unneeded, so that the
    // pool hands out the same textures either way.
    auto scaledKernel = pairs.getTexture(size, size, true);
    auto preparedKernel = pairs.getTexture(size, size, false);
    // The larger of the base's side-to-square ratios. For example, 1920×1080 in 2048 gives
    // max(0.527, 0.9375) = 0.9375.
    const float kernelScale = std::max(static_cast<float>(base->getHeight()) / static_cast<float>(size),
                                       static_cast<float>(base->getWidth()) / static_cast<float>(size));
    const float inverseArea = static_cast<float>(1.0 / (static_cast<double>(size) * static_cast<double>(size)));
    // The product inverseArea × 3400000 is taken in float and then divided by s² in double. For
    // 2048 and s = 0.9375 this is about 0.8106 / 0.8789 ≈ 0.922.
    const float brightnessFactor = static_cast<float>(
        static_cast<double>(inverseArea * 3400000.0f) /
        (static_cast<double>(kernelScale) * static_cast<double>(kernelScale)));

    std::shared_ptr<TextureVK> kernelReal = collection->kernelReal;
    std::shared_ptr<TextureVK> kernelImaginary = collection->kernelImaginary;
    bool transformed = false;
    if (kernelSignature) {
        InputSignature key;
        // The key holds every value the kernel spectrum depends on, including the working texture
        // formats. A change to any of them therefore misses and transforms the kernel again.
        key.add("Kernel Spectrum")
            .add(*kernelSignature)
            .addTextureShape(kernel)
            .add(static_cast<int32_t>(size))
            .add(kernelScale)
            .add(kernelSizeX)
            .add(kernelSizeY)
            .add(brightnessFactor)
            .add(static_cast<int32_t>(channels))
            .addFormat(scaledKernel->getFormat())
            .addFormat(preparedKernel->getFormat());
        // On a hit, the kernel is not scaled, prepared or transformed at all.
        if (KeptSpectrum* kept = keptSpectra().find(key)) {
            kernelReal = kept->real;
            kernelImaginary = kept->imaginary;
            transformed = true;
        } else if (!key.isChanging()) {
            // When make succeeds, the transform below fills the new entry, and a later call with
            // the same key finds it. When make returns null, the collection's kernel textures are
            // used.
            if (KeptSpectrum* made = keptSpectra().make(key, size)) {
                kernelReal = made->real;
                kernelImaginary = made->imaginary;
            }
        }
    }
    if (!transformed) {
        transformTextureAffine(kernel, glm::scale(glm::mat4(1.0f), glm::vec3(kernelScale, kernelScale, 1.0f)),
                               scaledKernel);
        manipulateKernel(scaledKernel, preparedKernel, kernelSizeX, kernelSizeY, brightnessFactor);
        fftForward(preparedKernel, kernelReal, kernelImaginary, channels);
    }

    // The inverse below reads collection->baseReal and baseImaginary, so it depends on this call
    // leaving the product there.
    multiplySpectrums(collection->baseReal, kernelReal, collection->baseImaginary, kernelImaginary, channels);

    auto result = pairs.getTexture(size, size, false);
    // Same shortcut as for the base: a plain square output is inverted into directly, skipping the
    // result texture and the copy.
    if (isPlainSquare(output, result->getFormat())) {
        fftInverse(collection->baseReal, collection->baseImaginary, output, channels);
    } else {
        fftInverse(collection->baseReal, collection->baseImaginary, result, channels);
        // Extension 0 is passed here, while the base's placement above uses the caller's
        // extension.
        placeInsideTexture(result, output, 0);
    }
    // Only red was transformed, so green and blue are filled from it afterwards.
    if (channels == 1)
        distributeRToRGB(output);
}
