/*
 * Declares the project's parameter tree as nested structs that each derive from ParameterManager.
 * The root holds one shared sub-manager per stage, and each stage holds its own parameters plus
 * shared pointers to further sub-groups. Parameters are held as ParameterPtr of their value type,
 * so enumerations, colours, linked pairs and a whole GhostGroup sit beside plain numbers and
 * strings. Other code reaches the tree through the root, as ProjectResolution.cpp does with
 * pipelineParameterManager->projectResolution. The ghost-group loader declared at the end must be
 * in place before the root is built, or the initial group stays empty.
 */
#pragma once
// The project parameters: one group per pipeline stage after Background,
// nested sub-groups, and five parameters of the root. Member order is the
// order of the group's lists and of its items.

#include "parameters/OverridableTextures.h"
#include "parameters/ParameterManager.h"

#include <functional>
#include <memory>
#include <string>

// Only declared here: this header names GhostGroup in ghostsList and in the loader's signature but
// uses none of its members.
class GhostGroup;

class PipelineParameterManager : public ParameterManager {
public:
    // A stage struct is the same kind of container as the root, since it derives from
    // ParameterManager itself. Its sub-groups are held through shared_ptr members next to its own
    // parameters.
    struct Camera : ParameterManager {
        struct Lens : ParameterManager {
            Lens();
            ParameterPtr<int> lensTextureRotation;
            ParameterPtr<float> lensTextureMaskSize;
            ParameterPtr<float> lensTextureMaskBlending;
        };
        struct Aperture : ParameterManager {
            Aperture();
            ParameterPtr<int> apertureBlades;
            ParameterPtr<float> apertureRotation;
            ParameterPtr<float> apertureBlending;
        };
        struct Effects : ParameterManager {
            Effects();
            ParameterPtr<float> cameraCurvature;
        };
        Camera();
        // A bool override switch and a string of the same stem come as a pair here and again in
        // FlareGeneration, Flaremap, LensDirt::Generator and LensDirt::Defocus. The switch has the
        // type that overridableTextureToParameter returns.
        ParameterPtr<bool> overrideLensTexture;
        ParameterPtr<std::string> overrideLensTextureName;
        ParameterPtr<int> lensTexturePreset;
        std::shared_ptr<Lens> lens;
        std::shared_ptr<Aperture> aperture;
        std::shared_ptr<Effects> effects;
    };

    struct FlareGeneration : ParameterManager {
        struct Processing : ParameterManager {
            Processing();
            ParameterPtr<bool> applyFlareMask;
            ParameterPtr<float> flareMaskSmoothness;
            ParameterPtr<float> flareSmoothingAmount;
            ParameterPtr<int> flareSmoothingSteps;
            ParameterPtr<float> flareGamma;
        };
        struct Coloring : ParameterManager {
            Coloring();
            ParameterPtr<Color> flarePrimaryColor;
            ParameterPtr<Color> flareSecondaryColor;
            ParameterPtr<bool> flareInterpolateColorsDirectly;
            ParameterPtr<float> flareInterpolationBias;
            ParameterPtr<float> flareDiffractionAmount;
            ParameterPtr<int> flareDiffractionSteps;
        };
        struct Effects : ParameterManager {
            Effects();
            ParameterPtr<float> flareDiscometryAmount;
            ParameterPtr<float> flareDiscometryOffset;
        };
        FlareGeneration();
        ParameterPtr<bool> overrideFlare;
        ParameterPtr<std::string> overrideFlareName;
        std::shared_ptr<Processing> processing;
        std::shared_ptr<Coloring> coloring;
        std::shared_ptr<Effects> effects;
    };

    struct Flaremap : ParameterManager {
        struct Custom : ParameterManager {
            Custom();
            // LinkedPair holds two values of one type, read as first and second.
            // ProjectResolution.cpp builds one from a width and a height, with false as a third
            // argument.
            ParameterPtr<LinkedPair<float>> flaremapPosition;
            ParameterPtr<float> flaremapSize;
        };
        struct FromBackground : ParameterManager {
            FromBackground();
            ParameterPtr<float> flaremapThreshold;
            ParameterPtr<float> flaremapSmoothness;
        };
        Flaremap();
        ParameterPtr<bool> overrideFlaremap;
        ParameterPtr<std::string> overrideFlaremapName;
        // Enumeration parameters are stored by display name. A stored name that matches no value
        // comes back through parseEnumeration as value 0, after a Warning.
        ParameterPtr<FlaremapGenerationMode> flaremapGenerationMode;
        ParameterPtr<float> flaremapMultiplier;
        ParameterPtr<int> flaremapMultiplierExponent;
        std::shared_ptr<Custom> custom;
        std::shared_ptr<FromBackground> fromBackground;
    };

    struct Glow : ParameterManager {
        Glow();
        ParameterPtr<float> glowBrightness;
        ParameterPtr<int> glowBrightnessExponent;
        ParameterPtr<LinkedPair<float>> glowScale;
        ParameterPtr<float> glowDistortion;
        ParameterPtr<ImageExtensionType> glowExtensionType;
        ParameterPtr<PrecisionType> glowPrecision;
    };

    // LensDirt has no parameters at its own level, only the Generator and Defocus groups, and each
    // of them carries its own override pair.
    struct LensDirt : ParameterManager {
        struct Generator : ParameterManager {
            struct Smudges : ParameterManager {
                Smudges();
                ParameterPtr<int> smudgesCount;
                ParameterPtr<float> smudgesBrightness;
                ParameterPtr<int> smudgesGamma;
                ParameterPtr<float> smudgesSize;
                ParameterPtr<int> smudgesSeed;
            };
            struct DustParticles : ParameterManager {
                DustParticles();
                ParameterPtr<int> dustParticlesCount;
                ParameterPtr<float> dustParticlesBrightness;
                ParameterPtr<int> dustParticlesGamma;
                ParameterPtr<float> dustParticlesSize;
                ParameterPtr<int> dustParticlesSeed;
            };
            Generator();
            ParameterPtr<bool> overrideLensDirt;
            ParameterPtr<std::string> overrideLensDirtName;
            std::shared_ptr<Smudges> smudges;
            std::shared_ptr<DustParticles> dustParticles;
            ParameterPtr<float> lensDirtBending;
        };
        struct Defocus : ParameterManager {
            struct Appearance : ParameterManager {
                Appearance();
                ParameterPtr<float> lensDirtGlowInfluence;
                ParameterPtr<float> lensDirtKernelVignette;
                ParameterPtr<float> lensDirtDistortion;
                ParameterPtr<LinkedPair<float>> lensDirtDefocusScale;
                ParameterPtr<ImageExtensionType> lensDirtExtensionType;
                ParameterPtr<PrecisionType> lensDirtPrecision;
            };
            struct Dispersion : ParameterManager {
                Dispersion();
                ParameterPtr<float> lensDirtDispersion;
                ParameterPtr<int> lensDirtDispersionSteps;
                ParameterPtr<float> lensDirtDispersionSaturation;
            };
            Defocus();
            ParameterPtr<bool> overrideLensDirtDefocus;
            ParameterPtr<std::string> overrideLensDirtDefocusName;
            std::shared_ptr<Appearance> appearance;
            std::shared_ptr<Dispersion> dispersion;
        };
        LensDirt();
        std::shared_ptr<Generator> generator;
        std::shared_ptr<Defocus> defocus;
    };

    struct Ghosts : ParameterManager {
        struct General : ParameterManager {
            General();
            ParameterPtr<PrecisionType> ghostsPrecision;
            // The whole ghost group is this parameter's value. ghostGroupFromJson clears it and
            // then adds newly made ghosts, so pointers kept elsewhere to earlier ghosts no longer
            // belong to the group after a load.
            ParameterPtr<GhostGroup> ghostsList;
            ParameterPtr<int> currentlySelectedGhost;
            ParameterPtr<int> currentlySelectedGhostTemplate;
        };
        struct Texture : ParameterManager {
            Texture();
            ParameterPtr<float> ghostTextureRinging;
            ParameterPtr<float> ghostTextureRingingDistribution;
            ParameterPtr<float> ghostTextureDefocusAmount;
            ParameterPtr<PrecisionType> ghostTexturePrecision;
        };
        Ghosts();
        ParameterPtr<bool> generateGhosts;
        std::shared_ptr<General> general;
        std::shared_ptr<Texture> texture;
    };

    struct Composite : ParameterManager {
        struct Tonemapping : ParameterManager {
            Tonemapping();
            ParameterPtr<float> acesA;
            ParameterPtr<float> acesB;
            ParameterPtr<float> acesC;
            ParameterPtr<float> acesD;
            ParameterPtr<float> acesE;
        };
        Composite();
        ParameterPtr<float> lensDirtBrightness;
        ParameterPtr<float> ghostsBrightness;
        std::shared_ptr<Tonemapping> tonemapping;
        ParameterPtr<bool> combineWithBackground;
    };

    // Builds the whole tree, marks the three initial favourites, sets the
    // descriptions and loads the initial ghost group from default.json
    // through the installed ghost-group loader.
    PipelineParameterManager();

    // The switch that turns the override of a replaceable input texture on;
    // empty for the background, which has none.
    ParameterPtr<bool> overridableTextureToParameter(OverridableTextures which) const;

    std::shared_ptr<Camera> camera;
    std::shared_ptr<FlareGeneration> flareGeneration;
    std::shared_ptr<Flaremap> flaremap;
    std::shared_ptr<Glow> glow;
    std::shared_ptr<LensDirt> lensDirt;
    std::shared_ptr<Ghosts> ghosts;
    std::shared_ptr<Composite> composite;
    ParameterPtr<std::string> overrideBackgroundTextureName;
    ParameterPtr<OutputSelection> outputSelection;
    // setProjectResolutionFromImage writes both the value and its default, and keeps each side
    // between 64 and 4096. For example, a 6000 x 4000 image becomes 4096 x 2731.
    ParameterPtr<LinkedPair<int>> projectResolution;
    ParameterPtr<bool> advancedDeflicker;
    ParameterPtr<bool> preventTiling;
};

// Reads the ghost-group preset file `fileName` into `group`. The persistence
// floor installs its reader here; without one the initial group stays empty.
using GhostGroupLoader = std::function<bool(const std::shared_ptr<GhostGroup>& group, const std::string& fileName)>;
// GhostJson.cpp calls this from a namespace-scope initializer with loadGhostGroupFromFile. That
// reader looks in the ghost-group presets folder, requires the Asset Type "Ghost Group", and
// records the load's success or failure in the app state.
void setGhostGroupLoader(GhostGroupLoader loader);
