/*
 * Renders pipeline outputs, reads them back and stores them as reduced reference images for the
 * reference tests. A render sets the output selection and a request, then runs the pipeline. The
 * result is read from the output texture in any of three formats into floats and block-averaged
 * down to at most referenceMaximumPixels pixels. Reduced images go to and from a binary file made
 * of a tag, a six-word header and half-float values. They are compared per channel as error energy
 * over signal energy. referenceCases pairs each output with an optional parameter change that
 * returns its own undo.
 */
#include "pipeline/ReferenceRenders.h"

#include "core/AppState.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/Ghost.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TextureRegistries.h"

#include <glm/gtc/packing.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <type_traits>
#include <variant>

namespace {

// Every reference file opens with these four bytes, and readReference refuses a file whose first
// four differ.
constexpr std::array<char, 4> magic = {'G', 'D', 'R', 'F'};
// Written as the first header word; reading refuses a file holding any other value there.
constexpr uint32_t version = 1;

// Returns a factory instead of applying the change at once. Calling it saves the current value,
// sets the new one and returns a closure that puts the saved value back, so a case list can be
// built without touching the project.
template <class T>
std::function<std::function<void()>()> changeTo(std::shared_ptr<Parameter<T>> parameter, T value)
{
    return [parameter, value]() -> std::function<void()> {
        const T saved = parameter->value;
        parameter->setValueUnrecorded(value);
        return [parameter, saved] { parameter->setValueUnrecorded(saved); };
    };
}

} // namespace

std::string referenceStem(OutputSelection output)
{
    // Names are indexed by the enumeration value, so at throws for a value past the list. Spaces
    // become underscores, as in the stem Lens_Dirt_Defocus.
    const std::vector<std::string> names = enumerationNames(OutputSelection{});
    std::string stem;
    for (char c : names.at(static_cast<size_t>(output)))
        stem += c == ' ' ? '_' : c;
    return stem;
}

std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases;
    const size_t outputs = enumerationNames(OutputSelection{}).size();
    for (size_t i = 0; i < outputs; ++i)
        cases.push_back({referenceStem(static_cast<OutputSelection>(i)), static_cast<OutputSelection>(i), {}});
    PipelineParameterManager& p = *pipelineParameterManager;
    // Each change is looked at in the output nearest to it that shows it
    // plainly: in Composite the background outweighs most of the flare.
    cases.push_back({"Glow-Aperture_Blades_7", OutputGlow, changeTo(p.camera->aperture->apertureBlades, 7)});
    cases.push_back(
        {"Composite-Flare_Gamma_2", OutputComposite, changeTo(p.flareGeneration->processing->flareGamma, 2.0f)});
    cases.push_back({"Lens_Dirt_Defocus-Dust_Particles_Count_300", OutputLensDirtDefocus,
                     changeTo(p.lensDirt->generator->dustParticles->dustParticlesCount, 300)});
    // The doubled brightness is computed now, when the list is built, so it is twice whatever
    // value is current at that moment. With no ghosts, the ghost case is left out.
    const std::vector<std::shared_ptr<Ghost>>& ghosts = p.ghosts->general->ghostsList->value.ghosts;
    if (!ghosts.empty())
        cases.push_back({"Ghosts-First_Ghost_Brightness_Doubled", OutputGhosts,
                         changeTo(ghosts.front()->brightness, 2.0f * ghosts.front()->brightness->value)});
    return cases;
}

void prepareReferenceProject()
{
    for (ParameterVariant& parameter : pipelineParameterManager->collectParameters()) {
        std::visit(
            [](auto& pointer) {
                using Value = std::decay_t<decltype(pointer->value)>;
                // Ghost groups keep their value; every other collected parameter goes back to its
                // default.
                if constexpr (!std::is_same_v<Value, GhostGroup>)
                    pointer->setValueUnrecorded(pointer->defaultValue);
            },
            parameter);
    }
    pipelineParameterManager->projectResolution->setValueUnrecorded(
        {referenceProjectWidth, referenceProjectHeight, false});
    guiParameterManager->highBitDepth->value = false;
    getAppState().renderContinuously = false;
}

void renderReferenceOutput(OutputSelection output)
{
    pipelineParameterManager->outputSelection->setValueUnrecorded(output);
    getAppState().renderRequested = true;
    runPipeline();
    // Waits for the GPU to finish so that the texture read back afterwards holds this render.
    vkDeviceWaitIdle(getDevice());
}

std::optional<ReferenceImage> captureReferenceOutput(OutputSelection output)
{
    const std::shared_ptr<TextureVK> texture = outputSelectionToTexture(output);
    if (!texture || texture->isFailed()) {
        std::cerr << "output " << static_cast<int>(output) << " has no texture\n";
        return std::nullopt;
    }
    // The count covers four values per pixel. getDataNative takes a size in bytes: count for 8-bit
    // data, twice count for halves and four times count for floats.
    const size_t count = static_cast<size_t>(texture->getNumberOfValues());
    std::vector<float> values(count);
    bool read = false;
    switch (texture->getFormat()) {
    case VK_FORMAT_R8G8B8A8_UNORM: {
        std::vector<uint8_t> bytes(count);
        read = texture->getDataNative(bytes.data(), bytes.size());
        for (size_t i = 0; i < count; ++i)
            values[i] = static_cast<float>(bytes[i]) / 255.0f;
        break;
    }
    case VK_FORMAT_R16G16B16A16_SFLOAT: {
        std::vector<uint16_t> halves(count);
        read = texture->getDataNative(halves.data(), halves.size() * sizeof(uint16_t));
        for (size_t i = 0; i < count; ++i)
            values[i] = glm::unpackHalf1x16(halves[i]);
        break;
    }
    case VK_FORMAT_R32G32B32A32_SFLOAT:
        read = texture->getDataNative(values.data(), values.size() * sizeof(float));
        break;
    default:
        std::cerr << "output " << static_cast<int>(output) << " has a format outside the working set\n";
        return std::nullopt;
    }
    if (!read) {
        std::cerr << "output " << static_cast<int>(output) << " could not be read back\n";
        return std::nullopt;
    }
    return reduceForReference(values, texture->getWidth(), texture->getHeight());
}

ReferenceImage reduceForReference(const std::vector<float>& rgba, uint32_t width, uint32_t height)
{
    ReferenceImage image;
    image.sourceWidth = width;
    image.sourceHeight = height;
    // Doubles the block until the reduced image fits referenceMaximumPixels; each doubling roughly
    // quarters the pixel count.
    while (static_cast<uint64_t>(width / image.blockSize) * (height / image.blockSize) > referenceMaximumPixels)
        image.blockSize *= 2;
    const uint32_t block = image.blockSize;
    // Integer division drops the remainder: a 1001-pixel row with block 2 gives 500 columns, and
    // the last source column is ignored.
    image.width = width / block;
    image.height = height / block;
    image.values.assign(static_cast<size_t>(image.width) * image.height * 4, 0.0f);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            for (uint32_t c = 0; c < 4; ++c) {
                // Averages block × block source values per channel in double, so a 2×2 block of 1,
                // 2, 3 and 6 gives 3.
                double sum = 0.0;
                for (uint32_t j = 0; j < block; ++j) {
                    for (uint32_t i = 0; i < block; ++i)
                        sum += rgba[((static_cast<size_t>(y) * block + j) * width + x * block + i) * 4 + c];
                }
                image.values[(static_cast<size_t>(y) * image.width + x) * 4 + c] =
                    static_cast<float>(sum / (static_cast<double>(block) * block));
            }
        }
    }
    return image;
}

std::filesystem::path referenceFile(const std::filesystem::path& directory, const std::string& stem)
{
    return directory / (stem + ".gdref");
}

bool writeReference(const std::filesystem::path& file, const ReferenceImage& image)
{
    std::ofstream out(file, std::ios::binary);
    // The header words are, in order: version, reduced size, source size and block size. They are
    // written as raw uint32 values in host byte order.
    const std::array<uint32_t, 6> header = {version,           image.width,        image.height,
                                            image.sourceWidth, image.sourceHeight, image.blockSize};
    out.write(magic.data(), magic.size());
    out.write(reinterpret_cast<const char*>(header.data()), sizeof(header));
    // Values are narrowed to half floats, two bytes each, so a stored image keeps about 11
    // significant bits.
    std::vector<uint16_t> halves(image.values.size());
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = glm::packHalf1x16(image.values[i]);
    out.write(reinterpret_cast<const char*>(halves.data()), static_cast<std::streamsize>(halves.size() * 2));
    // The result is the stream state after all writes, so a file that failed to open gives false.
    return static_cast<bool>(out);
}

std::optional<ReferenceImage> readReference(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<char, 4> fileMagic{};
    std::array<uint32_t, 6> header{};
    in.read(fileMagic.data(), fileMagic.size());
    in.read(reinterpret_cast<char*>(header.data()), sizeof(header));
    // Zero sizes and sizes over referenceMaximumPixels are refused before the value buffer is
    // allocated. The source sizes and block size are taken without checks.
    if (!in || fileMagic != magic || header[0] != version || header[1] == 0 || header[2] == 0 ||
        static_cast<uint64_t>(header[1]) * header[2] > referenceMaximumPixels)
        return std::nullopt;
    ReferenceImage image;
    image.width = header[1];
    image.height = header[2];
    image.sourceWidth = header[3];
    image.sourceHeight = header[4];
    image.blockSize = header[5];
    std::vector<uint16_t> halves(static_cast<size_t>(image.width) * image.height * 4);
    in.read(reinterpret_cast<char*>(halves.data()), static_cast<std::streamsize>(halves.size() * 2));
    // The file must end right after the values; trailing bytes, like a short read, mean the header
    // and the data disagree.
    if (!in || in.peek() != std::ifstream::traits_type::eof())
        return std::nullopt;
    image.values.resize(halves.size());
    for (size_t i = 0; i < halves.size(); ++i)
        image.values[i] = glm::unpackHalf1x16(halves[i]);
    return image;
}

double ReferenceDifference::relativeError() const
{
    double largest = 0.0;
    // The worst channel decides. Each channel's error energy is divided by its signal energy, or
    // taken as is when the reference channel is all zero; for example, error 1e-4 over signal 4
    // gives 2.5e-5.
    for (size_t c = 0; c < 4; ++c)
        largest = std::max(largest, signalEnergy[c] > 0.0 ? errorEnergy[c] / signalEnergy[c] : errorEnergy[c]);
    return largest;
}

ReferenceDifference compareWithReference(const ReferenceImage& actual, const ReferenceImage& reference)
{
    ReferenceDifference difference;
    difference.sameShape = actual.width == reference.width && actual.height == reference.height &&
                           actual.sourceWidth == reference.sourceWidth &&
                           actual.sourceHeight == reference.sourceHeight && actual.blockSize == reference.blockSize &&
                           actual.values.size() == reference.values.size();
    difference.finite = true;
    // Finiteness is checked on the actual values even when the shapes differ.
    for (float value : actual.values)
        difference.finite = difference.finite && std::isfinite(value);
    // On a shape mismatch the energies stay as a fresh difference holds them, so callers must read
    // sameShape before trusting relativeError.
    if (!difference.sameShape)
        return difference;
    for (size_t i = 0; i < actual.values.size(); ++i) {
        const double error = static_cast<double>(actual.values[i]) - reference.values[i];
        // Values are interleaved RGBA, so i % 4 picks the channel that each squared error and
        // squared reference value is summed into.
        difference.errorEnergy[i % 4] += error * error;
        difference.signalEnergy[i % 4] += static_cast<double>(reference.values[i]) * reference.values[i];
    }
    return difference;
}
