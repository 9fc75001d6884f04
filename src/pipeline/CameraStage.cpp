/*
 * Runs the camera stage and tells later stages what its outputs were made from. runCameraStage
 * builds an input signature from the camera parameters, the working format and the chosen lens
 * image. When cameraResult still holds that signature for the kept textures, it only republishes
 * the lens mask and camera texture. Otherwise it turns the lens image into cameraLensTexture,
 * draws the lens mask and an aperture, multiplies aperture, mask and turned lens together, and
 * curves the product into cameraTexture. cameraSignature and lensMaskSignature read cameraInputs
 * as the last run left it.
 */
#include "pipeline/CameraStage.h"

#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ColorOperations.h"
#include "pipeline/GeneratorOperations.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/InputSignature.h"
#include "pipeline/PlaceholderTextures.h"
#include "pipeline/PreferredFormat.h"
#include "pipeline/RenderTargetPools.h"
#include "pipeline/TextureFolder.h"
#include "pipeline/TextureRegistries.h"

#include <algorithm>
#include <vector>

std::shared_ptr<TextureVK> cameraLensTexture;
std::shared_ptr<TextureVK> cameraLensMaskTexture;
std::shared_ptr<TextureVK> cameraTexture;

namespace {

// The signature of the last run. It is set before the reuse check, so it matches the published
// textures on both the reuse path and the redraw path.
InputSignature cameraInputs;
// Pairs the signature of the last full redraw with the lens mask and camera textures it produced.
ReusedResult cameraResult;

} // namespace

std::shared_ptr<TextureVK> chooseLensTexture()
{
    const PipelineParameterManager::Camera& camera = *pipelineParameterManager->camera;
    const std::vector<std::shared_ptr<TextureVK>> lensTextures = getLensTextures();
    // The override is returned even when the lens folder holds no images.
    if (camera.overrideLensTexture->value)
        return getInputTextures().lens;
    // Without any lens image the camera still shows its aperture, through the
    // placeholder, instead of indexing an empty list.
    if (lensTextures.empty())
        return getPlaceholderTextures().missingIcon;
    // The preset is clamped into the list. With three images, a preset of 5 gives index 2 and a
    // preset of -1 gives index 0.
    const int last = static_cast<int>(lensTextures.size()) - 1;
    return lensTextures[static_cast<size_t>(std::clamp(camera.lensTexturePreset->value, 0, last))];
}

InputSignature cameraSignature()
{
    // If another texture now sits in the published slot, cameraInputs does not describe it, so the
    // signature is marked changing.
    if (getStageOutputTextures().camera != cameraTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Camera").add(cameraInputs);
}

InputSignature lensMaskSignature()
{
    if (getStageOutputTextures().lensMask != cameraLensMaskTexture)
        return InputSignature().markChanging();
    return InputSignature().add("Lens Mask").add(cameraInputs);
}

void runCameraStage()
{
    const PipelineParameterManager::Camera& parameters = *pipelineParameterManager->camera;
    const bool overrideLensTexture = parameters.overrideLensTexture->value;
    const float curvature = parameters.effects->cameraCurvature->value;
    const std::shared_ptr<TextureVK> lens = chooseLensTexture();
    const VkFormat format = preferredFormat();
    StageOutputTextures& outputs = getStageOutputTextures();
    TexturePairHandler& pairs = getTexturePairHandler();

    InputSignature signature;
    signature.addParameters(parameters).addFormat(format);
    // A replaced lens image may be rewritten in place by its owner.
    if (overrideLensTexture)
        signature.markChanging();
    else
        signature.addLoadedTexture(lens);
    cameraInputs = signature;
    if (cameraResult.holds(signature, {cameraLensMaskTexture, cameraTexture})) {
        outputs.lensMask = cameraLensMaskTexture;
        outputs.camera = cameraTexture;
        return;
    }
    // The old record is dropped before the textures are redrawn. A run that stops partway
    // therefore leaves no record that matches half-redrawn textures.
    cameraResult.forget();

    // The turned lens, the lens mask and the camera texture are all sized to the chosen lens
    // image.
    TextureVK::recreateAtMismatch(cameraLensTexture, lens->getWidth(), lens->getHeight(), false, format);
    transformLensTexture(lens, cameraLensTexture);

    TextureVK::recreateAtMismatch(cameraLensMaskTexture, lens->getWidth(), lens->getHeight(), false, format);
    generateLensMask(cameraLensMaskTexture);
    outputs.lensMask = cameraLensMaskTexture;

    // The mask's size sets the size of both the aperture and the masked aperture taken from the
    // pair pool.
    const int maskWidth = static_cast<int>(cameraLensMaskTexture->getWidth());
    const int maskHeight = static_cast<int>(cameraLensMaskTexture->getHeight());
    const std::shared_ptr<TextureVK> aperture = pairs.getPair(maskWidth, maskHeight, false)->swap();
    generateAperture(aperture);
    const std::shared_ptr<TextureVK> maskedAperture = pairs.getPair(maskWidth, maskHeight, false)->swap();
    multiplyTextures(aperture, cameraLensMaskTexture, maskedAperture);

    // The opening is taken at the turned lens's size with the third flag true, the same flag
    // cameraTexture is made with below.
    const std::shared_ptr<TextureVK> opening =
        pairs.getPair(static_cast<int>(cameraLensTexture->getWidth()), static_cast<int>(cameraLensTexture->getHeight()),
                      true)
            ->swap();
    multiplyTextures(maskedAperture, cameraLensTexture, opening);

    TextureVK::recreateAtMismatch(cameraTexture, lens->getWidth(), lens->getHeight(), true, format);
    // The curvature from the camera effects bends the opening into the camera texture, in Clip
    // mode.
    distortTexture(opening, cameraTexture, Clip, curvature);
    outputs.camera = cameraTexture;
    // The signature is remembered only after both outputs have been redrawn and published.
    cameraResult.remember(signature, {cameraLensMaskTexture, cameraTexture});
}
