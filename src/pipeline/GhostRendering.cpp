/*
 * Renders each ghost into its slot of the ghost texture map from the ghost flaremap and the ghost
 * kernel. It skips the work when an InputSignature of every input matches what was remembered for
 * that ghost id. renderGhost runs a fixed chain: outer mask, padding, scaling by distance,
 * distortion, deflicker, multiple copies, convolution (plain or the polar path in convolvePolar),
 * undistortion, dynamic mask, cropping, inner mask, halo, centre lines, and finishing with
 * optional dispersion. Intermediates come from the texture pair pool, while textures handed to the
 * convolution are file-level statics. ghostEnergy carries the deflicker target from renderGhost to
 * generateMultiFlaremap.
 */
#include "pipeline/GhostRendering.h"

#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "parameters/Ghost.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/CameraStage.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/DispersionOperations.h"
#include "pipeline/FftConvolution.h"
#include "pipeline/FlaremapStage.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/GhostOperations.h"
#include "pipeline/GhostsStage.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/RenderTargetPools.h"
#include "pipeline/TextureRegistries.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

// Deflicker target for the ghost being rendered. renderGhost sets it before generateMultiFlaremap
// reads it for every copy, so calling the latter alone uses whatever value the last ghost left.
uint64_t ghostEnergy = 0;

namespace {

// Shared by all ghosts of a run, one after the other; never pooled, so that
// the convolution accepts them.
std::shared_ptr<TextureVK> ghostMipmappedBaseTexture;
std::shared_ptr<TextureVK> ghostPlainBaseTexture;
std::shared_ptr<TextureVK> ghostGradientKernel;
std::shared_ptr<TextureVK> ghostConvolvedTexture;
std::shared_ptr<TextureVK> ghostUndistortedTexture;
std::shared_ptr<TextureVK> dynamicMaskScaledTexture;
std::shared_ptr<TextureVK> dynamicMaskConvolvedTexture;
// Intermediate of convolvePolar, kept across calls and passed to recreateAtMismatch with the polar
// size each time.
std::shared_ptr<TextureVK> polarTexture;
std::shared_ptr<TextureVK> polarConvolvedTexture;

// Passed wherever an extension is taken in this file, so every placement, distortion and
// convolution here uses the same value.
constexpr int clipExtension = 0;

// The inputs each ghost's texture was made from, by ghost id; entries go
// with their ghost's texture when the ghost texture map prunes it. Never
// destroyed: a render on another thread may still read it while the process
// ends.
std::unordered_map<int, ReusedResult>& ghostResults()
{
    static auto& results = *new std::unordered_map<int, ReusedResult>;
    const auto& textures = getGhostTextureMap().textures;
    // Pruned on every access, so a ghost whose texture the map dropped also loses its remembered
    // inputs.
    std::erase_if(results, [&textures](const auto& entry) { return !textures.contains(entry.first); });
    return results;
}

float ghostsPrecisionFactor()
{
    // Reads through pipelineParameterManager without a check, so it must be set whenever ghosts
    // render.
    return precisionToFactor(pipelineParameterManager->ghosts->general->ghostsPrecision->value);
}

bool advancedDeflicker()
{
    return pipelineParameterManager->advancedDeflicker->value;
}

// Multiplies the convolved ghost by the lens mask convolved over the
// flaremap, so that the ghost fades where the lens would cut its light off.
std::shared_ptr<TextureVK> applyDynamicMask(const Ghost& ghost, std::shared_ptr<TextureVK> current,
                                            const std::shared_ptr<TextureVK>& flaremap)
{
    TexturePairHandler& pairs = getTexturePairHandler();
    const VkFormat format = preferredFormat();
    // The flaremap is padded to power-of-two sides before the mask work, the same rounding
    // renderGhost applies to its own sizes.
    const int width = nextPowerOfTwo(flaremap->getWidth());
    const int height = nextPowerOfTwo(flaremap->getHeight());
    std::shared_ptr<TextureVK> placed = pairs.getTexture(width, height, true);
    placeInsideTexture(flaremap, placed, clipExtension);

    // With distance 0.5, shrink is 0.5 and grow stays 1. With distance 2, shrink stays 1 and grow
    // is 2, so the mask is convolved at half size and then enlarged twice. Distance 1 leaves both
    // factors at 1.
    const float distance = ghost.dynamicMaskDistance->value;
    const float shrink = distance < 1.0f ? distance : 1.0f;
    const float grow = distance > 1.0f ? distance : 1.0f;
    TextureVK::recreateAtMismatch(dynamicMaskScaledTexture, width, height, true, format);
    scaleGeometric(placed, dynamicMaskScaledTexture, shrink, shrink);

    const LinkedPair<float> maskSize = ghost.dynamicMaskSize->value;
    TextureVK::recreateAtTextureSize(dynamicMaskConvolvedTexture, dynamicMaskScaledTexture, false, format);
    const InputSignature maskSignature = lensMaskSignature();
    convolve(dynamicMaskScaledTexture, getStageOutputTextures().lensMask, dynamicMaskConvolvedTexture, 1,
             maskSize.first / grow, maskSize.second / grow, clipExtension, 1, &maskSignature);

    std::shared_ptr<TextureVK> enlarged = pairs.getTextureLike(dynamicMaskConvolvedTexture, false);
    transformTextureAffine(dynamicMaskConvolvedTexture, glm::scale(glm::mat4(1.0f), glm::vec3(grow, grow, 1.0f)),
                           enlarged);

    std::shared_ptr<TextureVK> masked = pairs.getTextureLike(current, false);
    // The ghost is multiplied texel by texel with the enlarged mask into a pooled texture, which
    // becomes the new current.
    multiplyTextures(current, enlarged, masked);
    return masked;
}

} // namespace

void renderGhost(const Ghost& ghost)
{
    TexturePairHandler& pairs = getTexturePairHandler();
    const VkFormat format = preferredFormat();
    const std::shared_ptr<TextureVK> flaremap = getStageOutputTextures().ghostFlaremap;
    // Without a flaremap the ghost's texture is left as it was and nothing is remembered.
    if (!flaremap) {
        sendMessage(Error, "renderGhost", "The ghost flaremap is missing; the ghost is not rendered.");
        return;
    }
    const int flaremapWidth = static_cast<int>(flaremap->getWidth());
    const int flaremapHeight = static_cast<int>(flaremap->getHeight());
    const bool deflicker = advancedDeflicker();

    // Everything the ghost is made from: its own parameters, the ghost
    // flaremap, the ghost kernel and, for the dynamic mask, the lens mask.
    const StageOutputTextures& outputs = getStageOutputTextures();
    InputSignature signature;
    signature.add("Ghost")
        .addGhost(ghost)
        .add(ghostFlaremapSignature())
        .addTextureShape(flaremap)
        .add(ghostKernelSignature())
        .addTextureShape(outputs.ghostKernel)
        .add(lensMaskSignature())
        .addTextureShape(outputs.lensMask)
        .add(deflicker)
        .add(pipelineParameterManager->preventTiling->value)
        .addFormat(format);
    // With deflicker, the target energy depends on the flaremap energy and the precision factor,
    // so both join the signature.
    if (deflicker)
        signature.add(flaremapEnergy()).add(ghostsPrecisionFactor());
    ReusedResult& kept = ghostResults()[ghost.getId()];
    // Skips all work when the remembered signature matches and the ghost's texture is still the
    // one remembered; otherwise forget drops the stale record before the chain runs.
    if (kept.holds(signature, {getGhostTextureMap().getGhostTexture(ghost.getId())}))
        return;
    kept.forget();

    std::shared_ptr<TextureVK> current = flaremap;
    if (ghost.outsideMask->value) {
        std::shared_ptr<TextureVK> masked = pairs.getTexture(flaremapWidth, flaremapHeight, true);
        applyOuterMaskToFlaremap(current, masked, ghost);
        current = masked;
    }

    // With an outer mask, the energy is measured on the masked flaremap, whose light the mask has
    // cut; otherwise it is derived from the flaremap energy and the precision factor.
    if (deflicker) {
        if (ghost.outsideMask->value) {
            ghostEnergy = getTextureEnergy(current);
        } else {
            ghostEnergy = ghostTargetEnergy(flaremapEnergy(), ghostsPrecisionFactor());
        }
    }

    const int width = nextPowerOfTwo(current->getWidth());
    const int height = nextPowerOfTwo(current->getHeight());

    // The possibly masked flaremap is centred at its own pixel size in a texture of the padded
    // size, which every step up to the crop keeps.
    std::shared_ptr<TextureVK> placed = pairs.getTexture(width, height, true);
    placeInsideTexture(current, placed, clipExtension);
    current = placed;

    // A single ghost goes straight into the convolution's base: a copy of the
    // same size would give back the same texels. Without distortion the lens
    // model maps every point onto itself, so both of its passes are left out.
    const bool multiple = ghost.multiplicityType->value == Multiple;
    const float distortion = ghost.distortion->value;
    const bool distorted = !(distortion == 0.0f);
    // Mip levels only where they are read: by the deflicker's brightness and
    // by the polar path, which shrinks the base. A plain base is transformed
    // where it is.
    const bool mipmappedBase = deflicker || ghost.polar->value;
    // Separate statics keep the mipmapped base and the plain base apart, so ghosts of the two
    // kinds each keep their own texture.
    std::shared_ptr<TextureVK>& base = mipmappedBase ? ghostMipmappedBaseTexture : ghostPlainBaseTexture;
    TextureVK::recreateAtMismatch(base, width, height, mipmappedBase, format);

    const float distance = ghost.distance->value;
    std::shared_ptr<TextureVK> scaled =
        multiple || distorted ? pairs.getTexture(width, height, true) : base;
    scaleGeometric(current, scaled, distance, distance);
    current = scaled;

    if (distorted) {
        std::shared_ptr<TextureVK> target = multiple ? pairs.getTexture(width, height, true) : base;
        distortTexture(current, target, clipExtension, distortion);
        current = target;
    }

    // Here current is base for a single ghost or a pooled texture for multiple ones; its mips are
    // rebuilt after normalising so they reflect the new brightness.
    if (deflicker) {
        normalizeBrightness(current, ghostEnergy);
        current->buildMipmaps();
    }

    if (multiple) {
        std::shared_ptr<TextureVK> copies = pairs.getTexture(width, height, true);
        // The copies are drawn into a pooled texture, then placed into base at equal size, which
        // is the texture the convolution reads.
        generateMultiFlaremap(current, copies, ghost);
        placeInsideTexture(copies, base, clipExtension);
        current = base;
    }

    std::shared_ptr<TextureVK> kernel = getStageOutputTextures().ghostKernel;
    InputSignature kernelSignature = ghostKernelSignature();
    // A gradient kernel replaces the stage's kernel, and its signature becomes the kernel
    // signature plus the six gradient settings, so the signature passed to the convolution changes
    // whenever any of them changes.
    if (ghost.applyGradient->value) {
        TextureVK::recreateAtTextureSize(ghostGradientKernel, kernel, false, format);
        applyGradient(kernel, ghostGradientKernel, ghost);
        kernel = ghostGradientKernel;
        InputSignature gradient;
        gradient.add("Ghost Gradient").add(kernelSignature).addFormat(format);
        for (const ParameterVariant& parameter :
             {ParameterVariant(ghost.gradientType), ParameterVariant(ghost.gradientCenter),
              ParameterVariant(ghost.gradientLength), ParameterVariant(ghost.gradientRotation),
              ParameterVariant(ghost.invertGradient), ParameterVariant(ghost.gradientStrength)})
            gradient.addParameter(parameter);
        kernelSignature = gradient;
    }

    // A NaN variation counts as colour, as any value other than 0 does.
    const int channels = (multiple && !(ghost.multiColorVariation->value == 0.0f)) ? 3 : 1;

    TextureVK::recreateAtTextureSize(ghostConvolvedTexture, current, false, format);
    const LinkedPair<float> dimensions = ghost.dimensions->value;
    // The polar path also takes polarStretching; the plain path passes 1 where convolvePolar
    // passes 0 in the same argument position.
    if (ghost.polar->value)
        convolvePolar(current, kernel, ghostConvolvedTexture, channels, dimensions.first, dimensions.second,
                      ghost.polarStretching->value, clipExtension, &kernelSignature);
    else
        convolve(current, kernel, ghostConvolvedTexture, channels, dimensions.first, dimensions.second,
                 clipExtension, 1, &kernelSignature);
    current = ghostConvolvedTexture;

    // Undistortion uses the same amount, taking the convolved ghost back to the undistorted
    // geometry.
    if (distorted) {
        TextureVK::recreateAtTextureSize(ghostUndistortedTexture, current, false, format);
        undistortTexture(current, ghostUndistortedTexture, distortion);
        current = ghostUndistortedTexture;
    }

    // The dynamic mask applies to single ghosts only.
    if (!multiple && ghost.dynamicMask->value)
        current = applyDynamicMask(ghost, current, flaremap);

    // Cropping to the flaremap's size undoes the padding; both placements are centred.
    std::shared_ptr<TextureVK> cropped = pairs.getTexture(flaremapWidth, flaremapHeight, true);
    placeInsideTexture(current, cropped, clipExtension);
    current = cropped;

    if (ghost.insideMask->value) {
        std::shared_ptr<TextureVK> masked = pairs.getTextureLike(current, false);
        applyInnerMaskToFlaremap(current, masked, ghost);
        current = masked;
    }
    if (ghost.applyBlackHoleDistortion->value) {
        std::shared_ptr<TextureVK> halo = pairs.getTextureLike(current, false);
        blackHoleDistortion(current, halo, ghost);
        current = halo;
    }
    if (ghost.centerLines->value) {
        std::shared_ptr<TextureVK> lines = pairs.getTextureLike(current, true);
        applyRadialDisplace(current, lines, ghost);
        current = lines;
    }

    std::shared_ptr<TextureVK>& ghostTexture = getGhostTextureMap().getGhostTexture(ghost.getId());
    // The ghost's texture is brought to the flaremap's size and the preferred format before either
    // finishing path writes it.
    TextureVK::recreateAtTextureSize(ghostTexture, flaremap, true, format);
    // With dispersion, the finished ghost goes into a pooled texture and dispersion writes the
    // ghost's texture; the dispersion type is passed as an integer.
    if (ghost.dispersion->value) {
        std::shared_ptr<TextureVK> finished = pairs.getTextureLike(current, false);
        finalizeGhost(current, finished, ghost);
        dispersion(finished, ghostTexture, ghost.dispersionAmount->value, ghost.dispersionSaturation->value,
                   ghost.dispersionIterations->value, static_cast<int>(ghost.dispersionType->value));
    } else {
        finalizeGhost(current, ghostTexture, ghost);
    }
    // Remembered only at the end of a full run, together with the texture this run wrote.
    kept.remember(signature, {ghostTexture});
}

// Draws up to multiCount scaled, tinted copies of the input into output, each placed by
// multiGhostCopy for its index.
void generateMultiFlaremap(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output, const Ghost& ghost)
{
    if (!input || !output)
        return;
    if (input->getWidth() != output->getWidth() || input->getHeight() != output->getHeight())
        sendMessage(Error, "generateMultiFlaremap", "Downscaled Flaremap and MultiFlaremap must have the same size!");

    const int width = static_cast<int>(input->getWidth());
    const int height = static_cast<int>(input->getHeight());
    int count = ghost.multiCount->value;
    // A single ghost or a count of zero or less returns with the output untouched.
    if (ghost.multiplicityType->value == Single || count <= 0)
        return;
    // A count read from a file is not held to the range; each copy costs
    // three GPU operations, so an absurd count would stall the render.
    if (count > ghost.multiCount->maximum) {
        sendMessage(Warning, "generateMultiFlaremap",
                    "\"Multi Ghost Count\" " + std::to_string(count) + " is drawn with " +
                        std::to_string(ghost.multiCount->maximum) + " copies.");
        count = ghost.multiCount->maximum;
    }

    TexturePairHandler& pairs = getTexturePairHandler();
    const bool deflicker = advancedDeflicker();
    const bool horizontal = ghost.multiMirrorAxis->value == MirrorAxisHorizontal;
    // With scale 0.5 on a horizontal mirror axis, a copy is drawn at half width and full height;
    // on any other axis, both dimensions are halved.
    for (int i = 0; i < count; ++i) {
        const MultiGhostCopy placement = multiGhostCopy(ghost, i);
        const float k = placement.scale;
        std::shared_ptr<TextureVK> copy = pairs.getTexture(width, height, false);
        scaleGeometric(input, copy, k, horizontal ? 1.0f : k);
        // Each copy is normalised to the ghostEnergy that renderGhost set.
        if (deflicker)
            normalizeBrightness(copy, ghostEnergy);
        std::shared_ptr<TextureVK> tinted = pairs.getTexture(width, height, false);
        colorize(copy, tinted, placement.tint);
        // The flag is true only for the first copy.
        addTextureToBase(output, tinted, i == 0);
    }
}

// Convolves in polar space. It stretches the base, turns it wide if it is tall, maps it to polar
// coordinates and convolves. It then maps back with repeat sampling, turns it back and undoes the
// stretch into output.
void convolvePolar(std::shared_ptr<TextureVK> base, std::shared_ptr<TextureVK> kernel,
                   std::shared_ptr<TextureVK> output, int channels, float kernelSizeX, float kernelSizeY,
                   float stretching, int extension, const InputSignature* kernelSignature)
{
    TexturePairHandler& pairs = getTexturePairHandler();
    // Pooled textures are only reported; the function stops only when a texture is null.
    if (pairs.isPooledTexture(base))
        sendMessage(Error, "Convolution", "Base texture is loose, it must be fixed!");
    if (pairs.isPooledTexture(kernel))
        sendMessage(Error, "Convolution", "Kernel texture is loose, it must be fixed!");
    if (pairs.isPooledTexture(output))
        sendMessage(Error, "Convolution", "Output texture is loose, it must be fixed!");
    if (!base || !kernel || !output)
        return;

    const VkFormat format = preferredFormat();
    // Stretching 0.25 gives factors 0.75 and 1, stretching -0.25 gives 1 and 0.75, and 0 leaves
    // both at 1; the end of the function undoes these same factors.
    const float stretchX = stretching > 0.0f ? 1.0f - stretching : 1.0f;
    const float stretchY = stretching > 0.0f ? 1.0f : 1.0f + stretching;

    std::shared_ptr<TextureVK> current = pairs.getTextureLike(base, false);
    scaleGeometric(base, current, stretchX, stretchY);

    // The polar image is wider than tall: a tall image is turned first.
    const bool turned = base->getWidth() < base->getHeight();
    if (turned) {
        std::shared_ptr<TextureVK> rotated = pairs.getTexture(static_cast<int>(base->getHeight()),
                                                              static_cast<int>(base->getWidth()), false);
        rotate90Degrees(current, rotated, false);
        current = rotated;
    }

    const PolarSize size = polarSize(current->getWidth(), current->getHeight());
    TextureVK::recreateAtMismatch(polarTexture, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height),
                                  false, format);
    transformPolar(current, polarTexture, false);

    // The polar image is brought to the energy measured on the base before stretching.
    if (advancedDeflicker())
        normalizeBrightness(polarTexture, getTextureEnergy(base));

    TextureVK::recreateAtTextureSize(polarConvolvedTexture, polarTexture, false, format);
    convolve(polarTexture, kernel, polarConvolvedTexture, channels, kernelSizeX, kernelSizeY, extension, 0,
             kernelSignature);

    std::shared_ptr<TextureVK> back = pairs.getTextureLike(current, false);
    // Repeat sampling is set before the inverse transform because transformPolar needs it of its
    // polar input.
    polarConvolvedTexture->sampleRepeat();
    transformPolar(polarConvolvedTexture, back, true);
    current = back;

    // The texture is created at the base's width and height, which restores the tall orientation.
    if (turned) {
        std::shared_ptr<TextureVK> unturned = pairs.getTexture(static_cast<int>(base->getWidth()),
                                                               static_cast<int>(base->getHeight()), false);
        rotate90Degrees(current, unturned, true);
        current = unturned;
    }

    const glm::mat4 stretch = glm::scale(glm::mat4(1.0f), glm::vec3(stretchX, stretchY, 1.0f));
    // Inverting the stretch matrix scales by the reciprocal factors, for example 1/0.75, restoring
    // the base's proportions in the output.
    transformTextureAffine(current, glm::inverse(stretch), output);
}
