/*
 * Declares the enumerations used as parameter value types, each based on int32_t and numbered from
 * zero. Each type has one enumerationNames overload that returns its display names.
 */
#pragma once
// The enumerations that serve as parameter value types. Their display names
// are also their encoding in files and their labels in the interface, so the
// name lists are part of the file format.

#include <cstdint>
#include <string>
#include <vector>

// Each value is a position in its name list in Enumerations.cpp, so an enumerator added or moved
// here needs its name at the same position there.
enum DispersionType : int32_t { Radial = 0, Horizontal, Left, Right, Vertical, Up, Down, Cross, AngledCross };
enum GhostMultiplicityType : int32_t { Single = 0, Multiple };
enum GhostMirrorMode : int32_t { NoMirror = 0, MirrorX, MirrorY, MirrorDiagonally };
enum MultiGhostMirrorAxis : int32_t { MirrorAxisCenter = 0, MirrorAxisHorizontal };
// Unscoped enumerators share one scope, so this type's prefixed names keep it from clashing with
// DispersionType's Radial and Horizontal.
enum GhostGradientType : int32_t { GradientRadial = 0, GradientBilinear };
// precisionToFactor turns these into the factors 0.125, 0.25, 0.5 and 1.
enum PrecisionType : int32_t { Minimum = 0, Quarter, Half, Full };
enum ImageExtensionType : int32_t { Clip = 0, Repeat, Extend, Mirror };
enum OutputSelection : int32_t {
    OutputBackground = 0, OutputCamera, OutputFlare, OutputFlaremap, OutputGlow, OutputLensDirtGenerator,
    OutputLensDirtKernel, OutputLensDirtDefocus, OutputGhosts, OutputSelectedGhost, OutputComposite
};
enum FlaremapGenerationMode : int32_t { FlaremapCustom = 0, FlaremapGenerateFromBackground };
enum GlimmerdromeStage : int32_t {
    StageBackground = 0, StageCamera, StageFlareGeneration, StageFlaremap, StageGlow, StageLensDirt, StageGhosts,
    StageComposite
};
enum PresetBrowserMode : int32_t { SingleGhosts = 0, GhostGroups };
// aspectRatioToFloat turns these into 4:3, 16:9 and 7:3.
enum DisplayImageAspectRatio : int32_t { Fullscreen = 0, Widescreen, UltraWidescreen };
enum GhostSettingsTab : int32_t {
    TabGeneral = 0, TabMulti, TabOutsideMask, TabDynamicMask, TabInsideMask, TabBlackHole, TabCenterLines, TabPolar,
    TabGradient, TabAppearance, TabTransform, TabDispersion
};

// Display names in value order; the argument only selects the overload.
std::vector<std::string> enumerationNames(DispersionType);
std::vector<std::string> enumerationNames(GhostMultiplicityType);
std::vector<std::string> enumerationNames(GhostMirrorMode);
std::vector<std::string> enumerationNames(MultiGhostMirrorAxis);
std::vector<std::string> enumerationNames(GhostGradientType);
std::vector<std::string> enumerationNames(PrecisionType);
std::vector<std::string> enumerationNames(ImageExtensionType);
std::vector<std::string> enumerationNames(OutputSelection);
std::vector<std::string> enumerationNames(FlaremapGenerationMode);
std::vector<std::string> enumerationNames(GlimmerdromeStage);
std::vector<std::string> enumerationNames(PresetBrowserMode);
std::vector<std::string> enumerationNames(DisplayImageAspectRatio);
std::vector<std::string> enumerationNames(GhostSettingsTab);
