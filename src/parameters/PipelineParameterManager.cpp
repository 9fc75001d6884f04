/*
 * Builds the project's pipeline catalogue. Each nested constructor creates its parameters with
 * makeParameter and registers them through addParameter, while parent groups register their
 * children through addSubManager, so the tree is complete once the top constructor's initializers
 * have run. The top constructor's body then marks three parameters as favourites, attaches help
 * texts and seeds the ghost list from an optional preset loader kept in a file-level slot.
 * setGhostGroupLoader fills that slot, and it must be called before the catalogue is built to have
 * any effect. overridableTextureToParameter maps an override kind to its group's on/off switch.
 */
#include "parameters/PipelineParameterManager.h"

#include "core/Messages.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"

namespace {

// Returns the single stored loader slot; the function-local static is initialized on first call,
// so the slot exists before any constructor reads it, whatever the static initialization order
// across files.
GhostGroupLoader& ghostGroupLoader()
{
    // The slot is heap-allocated and never destroyed, so it stays usable even from code running
    // during static destruction.
    static auto& loader = *new GhostGroupLoader;
    return loader;
}

using PM = PipelineParameterManager;
using FloatPair = LinkedPair<float>;
using IntPair = LinkedPair<int>;

// Colour channels are given as 8-bit levels.
Color color255(float red, float green, float blue) { return Color(red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f); }

// Shared by the glow and lens dirt extension type parameters in the constructor body.
const std::string extensionTypeDescription =
    "Changes how the image is sampled from regions outside the visible frame.";
// Shared by the glow, lens dirt, ghost texture and ghosts precision parameters.
const std::string precisionDescription =
    "Determines how the images resolution is reduced before further processing. 'FULL' means no reduction, "
    "'MINIMUM' results in a resolution 1/16th of the original image.";

} // namespace

// Each initializer creates a parameter and registers it; addParameter hands back the same pointer,
// so the member and the group's list share one parameter. Members initialize in class declaration
// order, which therefore sets the order of parameters and items.
PM::Camera::Lens::Lens()
    : ParameterManager("Lens"),
      lensTextureRotation(addParameter(makeParameter("Lens Texture Rotation", 0, 0, 360))),
      lensTextureMaskSize(addParameter(makeParameter("Lens Texture Mask Size", 0.8f, 0.7f, 1.0f))),
      lensTextureMaskBlending(addParameter(makeParameter("Lens Texture Mask Blending", 0.15f, 0.05f, 0.5f)))
{
}

// No template argument is given here, so the value type follows the literals: 5, 3 and 11 make an
// int parameter (type id 1), while 45.0f and the other float literals make float ones (type id 2).
PM::Camera::Aperture::Aperture()
    : ParameterManager("Aperture"), apertureBlades(addParameter(makeParameter("Aperture Blades", 5, 3, 11))),
      apertureRotation(addParameter(makeParameter("Aperture Rotation", 45.0f, 0.0f, 360.0f))),
      apertureBlending(addParameter(makeParameter("Aperture Blending", 0.148f, 0.018f, 1.0f)))
{
}

// Group names are not checked for repeats, so this group and the flare generation group can both
// be called Effects; only parameter names within one group are compared.
PM::Camera::Effects::Effects()
    : ParameterManager("Effects"), cameraCurvature(addParameter(makeParameter("Camera Curvature", 0.2f, 0.0f, 1.4f)))
{
}

// The name parameter needs the explicit std::string argument, because an empty literal alone would
// deduce a character pointer, which is no alternative of the variant. Its Internal flag (8) keeps
// it out of the widgets, the host and search.
PM::Camera::Camera()
    : ParameterManager("Camera"), overrideLensTexture(addParameter(makeParameter("Override Lens Texture", false))),
      overrideLensTextureName(addParameter(
          makeParameter<std::string>("Override Lens Texture Name", "", ParameterFlags::Internal))),
      lensTexturePreset(addParameter(makeParameter("Lens Texture Preset", 0, 0, 100))),
      lens(addSubManager(std::make_shared<Lens>())), aperture(addSubManager(std::make_shared<Aperture>())),
      effects(addSubManager(std::make_shared<Effects>()))
{
}

// These five parameters carry no flags, so each is drawn, registered with the host and searched,
// and a stored change to any of them requests a render.
PM::FlareGeneration::Processing::Processing()
    : ParameterManager("Processing"), applyFlareMask(addParameter(makeParameter("Apply Flare Mask", true))),
      flareMaskSmoothness(addParameter(makeParameter("Flare Mask Smoothness", 0.1f, 0.0f, 1.0f))),
      flareSmoothingAmount(addParameter(makeParameter("Flare Smoothing Amount", 0.135f, 0.0f, 1.0f))),
      flareSmoothingSteps(addParameter(makeParameter("Flare Smoothing Steps", 100, 3, 200))),
      flareGamma(addParameter(makeParameter("Flare Gamma", 1.0f, 1.0f, 3.0f)))
{
}

// color255 divides by 255 and fixes alpha at 1: the primary colour 255, 139, 46 becomes about 1.0,
// 0.545, 0.180, 1.0.
PM::FlareGeneration::Coloring::Coloring()
    : ParameterManager("Coloring"),
      flarePrimaryColor(addParameter(makeParameter("Flare Primary Color", color255(255, 139, 46)))),
      flareSecondaryColor(addParameter(makeParameter("Flare Secondary Color", color255(24, 62, 237)))),
      flareInterpolateColorsDirectly(addParameter(makeParameter("Flare Interpolate Colors Directly", false))),
      flareInterpolationBias(addParameter(makeParameter("Flare Interpolation Bias", 0.0f, -0.5f, 0.5f))),
      flareDiffractionAmount(addParameter(makeParameter("Flare Diffraction Amount", 1.0f, 0.0f, 2.0f))),
      flareDiffractionSteps(addParameter(makeParameter("Flare Diffraction Steps", 50, 8, 200)))
{
}

PM::FlareGeneration::Effects::Effects()
    : ParameterManager("Effects"),
      flareDiscometryAmount(addParameter(makeParameter("Flare Discometry Amount", 0.0f, 0.0f, 1.0f))),
      flareDiscometryOffset(addParameter(makeParameter("Flare Discometry Offset", 0.0f, 0.0f, 1.0f)))
{
}

// Like the camera, lens dirt generator and defocus groups, this group pairs an override switch
// with a hidden name; overridableTextureToParameter returns these switches.
PM::FlareGeneration::FlareGeneration()
    : ParameterManager("Flare Generation"), overrideFlare(addParameter(makeParameter("Override Flare", false))),
      overrideFlareName(
          addParameter(makeParameter<std::string>("Override Flare Name", "", ParameterFlags::Internal))),
      processing(addSubManager(std::make_shared<Processing>())),
      coloring(addSubManager(std::make_shared<Coloring>())), effects(addSubManager(std::make_shared<Effects>()))
{
}

// FloatPair(-2, -2) and FloatPair(2, 2) are built from ints but are still LinkedPair<float>,
// matching the position's value type, alternative 4.
PM::Flaremap::Custom::Custom()
    : ParameterManager("Custom"),
      flaremapPosition(addParameter(
          makeParameter("Flaremap Position", FloatPair(0.31f, 0.33f), FloatPair(-2, -2), FloatPair(2, 2)))),
      flaremapSize(addParameter(makeParameter("Flaremap Size", 0.005f, 0.005f, 0.2f)))
{
}

PM::Flaremap::FromBackground::FromBackground()
    : ParameterManager("From Background"),
      flaremapThreshold(addParameter(makeParameter("Flaremap Threshold", 0.9f, 0.0f, 1.0f))),
      flaremapSmoothness(addParameter(makeParameter("Flaremap Smoothness", 0.3f, 0.0f, 1.0f)))
{
}

// collectParameters lists the five own parameters first, then Custom's two, then From Background's
// two.
PM::Flaremap::Flaremap()
    : ParameterManager("Flaremap"), overrideFlaremap(addParameter(makeParameter("Override Flaremap", false))),
      overrideFlaremapName(
          addParameter(makeParameter<std::string>("Override Flaremap Name", "", ParameterFlags::Internal))),
      flaremapGenerationMode(addParameter(makeParameter("Flaremap Generation Mode", FlaremapCustom))),
      flaremapMultiplier(addParameter(makeParameter("Flaremap Multiplier", 1.0f, 0.0f, 2.0f))),
      flaremapMultiplierExponent(addParameter(makeParameter("Flaremap Multiplier Exponent", 1, 1, 10))),
      custom(addSubManager(std::make_shared<Custom>())),
      fromBackground(addSubManager(std::make_shared<FromBackground>()))
{
}

// Glow Scale is a float pair; the two enum-valued parameters at the end get their help texts later
// in the top constructor.
PM::Glow::Glow()
    : ParameterManager("Glow"), glowBrightness(addParameter(makeParameter("Glow Brightness", 1.0f, 0.0f, 2.0f))),
      glowBrightnessExponent(addParameter(makeParameter("Glow Brightness Exponent", 1, 1, 10))),
      glowScale(addParameter(
          makeParameter("Glow Scale", FloatPair(0.8f, 0.8f), FloatPair(0.01f, 0.01f), FloatPair(1, 1)))),
      glowDistortion(addParameter(makeParameter("Glow Distortion", 0.0f, -0.6f, 2.0f))),
      glowExtensionType(addParameter(makeParameter("Glow Extension Type", Clip))),
      glowPrecision(addParameter(makeParameter("Glow Precision", Quarter)))
{
}

PM::LensDirt::Generator::Smudges::Smudges()
    : ParameterManager("Smudges"), smudgesCount(addParameter(makeParameter("Smudges Count", 20, 0, 1000))),
      smudgesBrightness(addParameter(makeParameter("Smudges Brightness", 0.7f, 0.0f, 2.0f))),
      smudgesGamma(addParameter(makeParameter("Smudges Gamma", 1, 1, 5))),
      smudgesSize(addParameter(makeParameter("Smudges Size", 1.0f, 0.0f, 2.0f))),
      smudgesSeed(addParameter(makeParameter("Smudges Seed", 331, 1, 1000)))
{
}

PM::LensDirt::Generator::DustParticles::DustParticles()
    : ParameterManager("Dust Particles"),
      dustParticlesCount(addParameter(makeParameter("Dust Particles Count", 100, 0, 1000))),
      dustParticlesBrightness(addParameter(makeParameter("Dust Particles Brightness", 1.0f, 0.0f, 2.0f))),
      dustParticlesGamma(addParameter(makeParameter("Dust Particles Gamma", 1, 1, 3))),
      dustParticlesSize(addParameter(makeParameter("Dust Particles Size", 0.5f, 0.0f, 1.0f))),
      dustParticlesSeed(addParameter(makeParameter("Dust Particles Seed", 302, 1, 1000)))
{
}

// If the class declares Lens Dirt Bending last, it is registered after the two groups and items
// read 0, 0, 1, 1, 0. collectParameters still lists it right after the name parameter and before
// any smudge or dust setting.
PM::LensDirt::Generator::Generator()
    : ParameterManager("Generator"), overrideLensDirt(addParameter(makeParameter("Override Lens Dirt", false))),
      overrideLensDirtName(
          addParameter(makeParameter<std::string>("Override Lens Dirt Name", "", ParameterFlags::Internal))),
      smudges(addSubManager(std::make_shared<Smudges>())),
      dustParticles(addSubManager(std::make_shared<DustParticles>())),
      lensDirtBending(addParameter(makeParameter("Lens Dirt Bending", 1.0f, -0.4f, 3.0f)))
{
}

PM::LensDirt::Defocus::Appearance::Appearance()
    : ParameterManager("Appearance"),
      lensDirtGlowInfluence(addParameter(makeParameter("Lens Dirt Glow Influence", 0.0f, 0.0f, 1.0f))),
      lensDirtKernelVignette(addParameter(makeParameter("Lens Dirt Kernel Vignette", 0.5f, 0.0f, 1.0f))),
      lensDirtDistortion(addParameter(makeParameter("Lens Dirt Distortion", -0.35f, -0.6f, 1.4f))),
      lensDirtDefocusScale(addParameter(makeParameter("Lens Dirt Defocus Scale", FloatPair(0.15f, 0.15f),
                                                      FloatPair(0.01f, 0.01f), FloatPair(1, 1)))),
      lensDirtExtensionType(addParameter(makeParameter("Lens Dirt Extension Type", Mirror))),
      lensDirtPrecision(addParameter(makeParameter("Lens Dirt Precision", Quarter)))
{
}

PM::LensDirt::Defocus::Dispersion::Dispersion()
    : ParameterManager("Dispersion"),
      lensDirtDispersion(addParameter(makeParameter("Lens Dirt Dispersion", 1.0f, 0.0f, 4.0f))),
      lensDirtDispersionSteps(addParameter(makeParameter("Lens Dirt Dispersion Steps", 50, 10, 200))),
      lensDirtDispersionSaturation(addParameter(makeParameter("Lens Dirt Dispersion Saturation", 0.5f, 0.0f, 1.0f)))
{
}

PM::LensDirt::Defocus::Defocus()
    : ParameterManager("Defocus"),
      overrideLensDirtDefocus(addParameter(makeParameter("Override Lens Dirt Defocus", false))),
      overrideLensDirtDefocusName(addParameter(
          makeParameter<std::string>("Override Lens Dirt Defocus Name", "", ParameterFlags::Internal))),
      appearance(addSubManager(std::make_shared<Appearance>())),
      dispersion(addSubManager(std::make_shared<Dispersion>()))
{
}

// With no own parameters, this group's collected list begins with the generator's three own
// parameters, followed by Smudges, Dust Particles, then everything under Defocus.
PM::LensDirt::LensDirt()
    : ParameterManager("Lens Dirt"), generator(addSubManager(std::make_shared<Generator>())),
      defocus(addSubManager(std::make_shared<Defocus>()))
{
}

// Flags add up: the selected-ghost index gets 2 | 4 = 6, hidden and not rendering on change, while
// the template index is Internal. The ghost list is hidden and starts with an Active Ghosts group
// as its default.
PM::Ghosts::General::General()
    : ParameterManager("General"), ghostsPrecision(addParameter(makeParameter("Ghosts Precision", Quarter))),
      ghostsList(addParameter(makeParameter("Ghosts List", GhostGroup("Active Ghosts"), ParameterFlags::Hidden))),
      currentlySelectedGhost(addParameter(makeParameter("Currently Selected Ghost", 0, 0, 99,
                                                        ParameterFlags::NoRender | ParameterFlags::Hidden))),
      currentlySelectedGhostTemplate(
          addParameter(makeParameter("Currently Selected Ghost Template", 0, 0, 99, ParameterFlags::Internal)))
{
}

PM::Ghosts::Texture::Texture()
    : ParameterManager("Texture"),
      ghostTextureRinging(addParameter(makeParameter("Ghost Texture Ringing", 3.0f, 0.0f, 10.0f))),
      ghostTextureRingingDistribution(
          addParameter(makeParameter("Ghost Texture Ringing Distribution", 3.0f, 1.0f, 5.0f))),
      ghostTextureDefocusAmount(addParameter(makeParameter("Ghost Texture Defocus Amount", 0.03f, 0.02f, 0.25f))),
      ghostTexturePrecision(addParameter(makeParameter("Ghost Texture Precision", Quarter)))
{
}

PM::Ghosts::Ghosts()
    : ParameterManager("Ghosts"), generateGhosts(addParameter(makeParameter("Generate Ghosts", true))),
      general(addSubManager(std::make_shared<General>())), texture(addSubManager(std::make_shared<Texture>()))
{
}

// findParameter compares exact strings, so these five must be looked up as "ACES a" to "ACES e",
// with the lower-case letter.
PM::Composite::Tonemapping::Tonemapping()
    : ParameterManager("Tonemapping"), acesA(addParameter(makeParameter("ACES a", 2.51f, 0.0f, 10.0f))),
      acesB(addParameter(makeParameter("ACES b", 0.03f, 0.0f, 10.0f))),
      acesC(addParameter(makeParameter("ACES c", 2.43f, 0.0f, 10.0f))),
      acesD(addParameter(makeParameter("ACES d", 2.35f, 0.0f, 10.0f))),
      acesE(addParameter(makeParameter("ACES e", 0.14f, 0.0f, 10.0f)))
{
}

// Combine with Background follows the tonemapping group in item order only when it is declared
// that way; in collected order it comes right after the two brightness values.
PM::Composite::Composite()
    : ParameterManager("Composite"),
      lensDirtBrightness(addParameter(makeParameter("Lens Dirt Brightness", 2.0f, 0.0f, 10.0f))),
      ghostsBrightness(addParameter(makeParameter("Ghosts Brightness", 1.0f, 0.0f, 10.0f))),
      tonemapping(addSubManager(std::make_shared<Tonemapping>())),
      combineWithBackground(addParameter(makeParameter("Combine with Background", false)))
{
}

// The catalogue has seven groups and five own parameters. The own ones collect first, so Output
// Selection precedes every camera parameter in a full collection. Project Resolution has only
// NoHostControl, so it is still drawn and searched.
PM::PipelineParameterManager()
    : ParameterManager("Pipeline Parameters"), camera(addSubManager(std::make_shared<Camera>())),
      flareGeneration(addSubManager(std::make_shared<FlareGeneration>())),
      flaremap(addSubManager(std::make_shared<Flaremap>())), glow(addSubManager(std::make_shared<Glow>())),
      lensDirt(addSubManager(std::make_shared<LensDirt>())), ghosts(addSubManager(std::make_shared<Ghosts>())),
      composite(addSubManager(std::make_shared<Composite>())),
      overrideBackgroundTextureName(addParameter(
          makeParameter<std::string>("Override Background Texture Name", "", ParameterFlags::Internal))),
      outputSelection(addParameter(makeParameter("Output Selection", OutputComposite))),
      projectResolution(addParameter(makeParameter("Project Resolution", IntPair(1920, 1080), IntPair(64, 64),
                                                   IntPair(4096, 4096), ParameterFlags::NoHostControl))),
      advancedDeflicker(addParameter(makeParameter("Advanced Deflicker", false))),
      preventTiling(addParameter(makeParameter("Prevent Tiling", false)))
{
    // The unrecorded setter marks these favourites without adding an undo record.
    flaremap->custom->flaremapPosition->setFavoriteUnrecorded(true);
    glow->glowPrecision->setFavoriteUnrecorded(true);
    ghosts->general->ghostsPrecision->setFavoriteUnrecorded(true);

    // Help texts are attached here because every target is reached through groups that exist only
    // once the initializer list has finished.
    camera->lens->lensTextureMaskBlending->setDescription("How faded the lens texture mask will appear.");
    camera->lens->lensTextureMaskSize->setDescription(
        "A circular mask is applied onto the lens texture This value decides how big this mask will be.");
    camera->aperture->apertureBlades->setDescription(
        "How many blades the aperture will have. 5 implies a pentagon, 6 a hexagon, etc.");
    camera->aperture->apertureBlending->setDescription("How blurred the aperture will appear.");
    camera->effects->cameraCurvature->setDescription("Applies a bending effect to the camera texture.");
    // A reference keeps the long paths short; the group is still owned by flareGeneration.
    auto& processing = *flareGeneration->processing;
    processing.applyFlareMask->setDescription("Applies a circular mask before further processing.");
    processing.flareMaskSmoothness->setDescription("How soft the circular mask will appear.");
    processing.flareSmoothingAmount->setDescription(
        "Applies an additional radial smoothing effect before the actual diffraction takes place.");
    auto& coloring = *flareGeneration->coloring;
    coloring.flarePrimaryColor->setDescription("The flares color towards the center.");
    coloring.flareSecondaryColor->setDescription("The flares color towards the outside.");
    coloring.flareInterpolateColorsDirectly->setDescription("Interpolates the colors in RGB instead of HSV.");
    coloring.flareInterpolationBias->setDescription("Shifts the resulting colors towards one of the two colors.");
    coloring.flareDiffractionAmount->setDescription(
        "Determines the way that the colors are pulled towards the center.");
    flareGeneration->effects->flareDiscometryAmount->setDescription(
        "Separates the colors into a spectrum in a circular manner.");
    glow->glowExtensionType->setDescription(extensionTypeDescription);
    lensDirt->defocus->appearance->lensDirtExtensionType->setDescription(extensionTypeDescription);
    glow->glowPrecision->setDescription(precisionDescription);
    lensDirt->defocus->appearance->lensDirtPrecision->setDescription(precisionDescription);
    ghosts->texture->ghostTexturePrecision->setDescription(precisionDescription);
    ghosts->general->ghostsPrecision->setDescription(precisionDescription);
    advancedDeflicker->setDescription("Small light sources require additional deflickering");
    preventTiling->setDescription(
        "This will prevent the output to repeat periodically, but render times will increase significantly");

    // The initial ghost group comes from the presets; the parameter's default
    // stays the empty "Active Ghosts" group whatever the file held.
    auto loaded = std::make_shared<GhostGroup>("default");
    // An unset loader is skipped, leaving the freshly built group named default as the starting
    // value.
    if (ghostGroupLoader())
        ghostGroupLoader()(loaded, "default.json");
    GhostGroup copy(*loaded);
    // The value is written unrecorded, so no undo record leads back to the empty default group.
    ghosts->general->ghostsList->setValueUnrecorded(copy);
}

// Moves the loader into the slot, replacing any earlier one; only catalogues constructed
// afterwards use it.
void setGhostGroupLoader(GhostGroupLoader loader)
{
    ghostGroupLoader() = std::move(loader);
}

ParameterPtr<bool> PipelineParameterManager::overridableTextureToParameter(OverridableTextures which) const
{
    switch (which) {
    case OverrideBackground:
        // Background overrides have no on/off switch here, only the name parameter, so callers get
        // an empty pointer, as for an unknown kind, and must test for it.
        return {};
    case OverrideCamera:
        return camera->overrideLensTexture;
    case OverrideFlare:
        return flareGeneration->overrideFlare;
    case OverrideFlaremap:
        return flaremap->overrideFlaremap;
    case OverrideLensDirtGenerator:
        return lensDirt->generator->overrideLensDirt;
    case OverrideLensDirtDefocus:
        return lensDirt->defocus->overrideLensDirtDefocus;
    }
    // Reached only by a value outside the listed cases, which reports an error and returns an
    // empty pointer.
    sendMessage(Error, "Overridable Texture to Parameter", "Unknown Overridable Texture!");
    return {};
}
