/*
 * Checks the name lists that enumerationNames returns for each enumeration. Each list must have
 * its expected size and distinct names, chosen names must sit at the index of their enumerator,
 * and a name shared by two enumerations must map to a different value in each. allLists pairs each
 * list with a hand-kept count, so an enumerator added without updating that count fails the first
 * test.
 */
#include "core/Enumerations.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// names is the list for the enumeration in enumeration; size is the count it must have.
struct NameList {
    const char* enumeration;
    std::vector<std::string> names;
    size_t size;
};

// Each default-constructed value only selects which list is returned.
std::vector<NameList> allLists()
{
    return {
        {"DispersionType", enumerationNames(DispersionType{}), 9},
        {"GhostMultiplicityType", enumerationNames(GhostMultiplicityType{}), 2},
        {"GhostMirrorMode", enumerationNames(GhostMirrorMode{}), 4},
        {"MultiGhostMirrorAxis", enumerationNames(MultiGhostMirrorAxis{}), 2},
        {"GhostGradientType", enumerationNames(GhostGradientType{}), 2},
        {"PrecisionType", enumerationNames(PrecisionType{}), 4},
        {"ImageExtensionType", enumerationNames(ImageExtensionType{}), 4},
        {"OutputSelection", enumerationNames(OutputSelection{}), 11},
        {"FlaremapGenerationMode", enumerationNames(FlaremapGenerationMode{}), 2},
        {"GlimmerdromeStage", enumerationNames(GlimmerdromeStage{}), 8},
        {"PresetBrowserMode", enumerationNames(PresetBrowserMode{}), 2},
        {"DisplayImageAspectRatio", enumerationNames(DisplayImageAspectRatio{}), 3},
        {"GhostSettingsTab", enumerationNames(GhostSettingsTab{}), 12},
    };
}

// Returns the position of the first exact match, or -1. The signed long lets -1 sit beside the
// enumerator values it is compared with.
long indexOf(const std::vector<std::string>& names, const std::string& name)
{
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : it - names.begin();
}

} // namespace

TEST(Enumerations, EveryListHasItsSizeAndDistinctNames)
{
    for (const NameList& list : allLists()) {
        SCOPED_TRACE(list.enumeration);
        EXPECT_EQ(list.names.size(), list.size);
        // The set is smaller than the list exactly when some name appears twice.
        EXPECT_EQ(std::set<std::string>(list.names.begin(), list.names.end()).size(), list.names.size());
        // Each name's first match must be its own position: a name's index is its enumerator's
        // value.
        for (size_t i = 0; i < list.names.size(); ++i)
            EXPECT_EQ(indexOf(list.names, list.names[i]), static_cast<long>(i));
    }
}

TEST(Enumerations, NamesAreExact)
{
    // Whole lists are compared in order, because position decides the value a name stands for.
    EXPECT_EQ(enumerationNames(DispersionType{}),
              (std::vector<std::string>{"Radial", "Horizontal", "Left", "Right", "Vertical", "Up", "Down", "Cross",
                                        "Angled Cross"}));
    EXPECT_EQ(enumerationNames(OutputSelection{}),
              (std::vector<std::string>{"Background", "Camera", "Flare", "Flaremap", "Glow", "Lens Dirt Generator",
                                        "Lens Dirt Kernel", "Lens Dirt Defocus", "Ghosts", "Selected Ghost",
                                        "Composite"}));
    EXPECT_EQ(enumerationNames(GlimmerdromeStage{}),
              (std::vector<std::string>{"Background", "Camera", "Flare Generation", "Flaremap", "Glow", "Lens Dirt",
                                        "Ghosts", "Composite"}));
    EXPECT_EQ(enumerationNames(GhostSettingsTab{}),
              (std::vector<std::string>{"General", "Multi", "Outside Mask", "Dynamic Mask", "Inside Mask",
                                        "Black Hole", "Center Lines", "Polar", "Gradient", "Appearance", "Transform",
                                        "Dispersion"}));
    // Indexing a list by an enumerator must give that enumerator's name.
    EXPECT_EQ(enumerationNames(GhostMirrorMode{})[MirrorDiagonally], "Mirror Diagonally");
    EXPECT_EQ(enumerationNames(ImageExtensionType{})[Mirror], "Mirror");
    EXPECT_EQ(enumerationNames(FlaremapGenerationMode{})[FlaremapGenerateFromBackground], "Generate From Background");
    EXPECT_EQ(enumerationNames(PresetBrowserMode{})[GhostGroups], "Ghost Groups");
    EXPECT_EQ(enumerationNames(DisplayImageAspectRatio{})[UltraWidescreen], "Ultra Widescreen");
    EXPECT_EQ(enumerationNames(MultiGhostMirrorAxis{})[MirrorAxisHorizontal], "Horizontal");
    EXPECT_EQ(enumerationNames(GhostGradientType{})[GradientBilinear], "Bilinear");
    EXPECT_EQ(enumerationNames(GhostMultiplicityType{})[Multiple], "Multiple");
    EXPECT_EQ(enumerationNames(PrecisionType{})[Quarter], "Quarter");
}

TEST(Enumerations, TheTypeDecidesTheValueOfASharedName)
{
    // "Ghosts" is 8 among the outputs and 6 among the stages, so a name alone does not fix a
    // value.
    EXPECT_EQ(indexOf(enumerationNames(OutputSelection{}), "Ghosts"), OutputGhosts);
    EXPECT_EQ(indexOf(enumerationNames(GlimmerdromeStage{}), "Ghosts"), StageGhosts);
    EXPECT_EQ(OutputGhosts, 8);
    EXPECT_EQ(StageGhosts, 6);
    EXPECT_EQ(indexOf(enumerationNames(OutputSelection{}), "Composite"), 10);
    EXPECT_EQ(indexOf(enumerationNames(GlimmerdromeStage{}), "Composite"), 7);
    EXPECT_EQ(indexOf(enumerationNames(MultiGhostMirrorAxis{}), "Horizontal"), 1);
    // "Horizontal" is index 1 both as a mirror axis and as a dispersion type.
    EXPECT_EQ(indexOf(enumerationNames(DispersionType{}), "Horizontal"), 1);
    // Matching is exact: case and blanks count.
    for (const char* near : {"mirror", "Mirror ", " Mirror", "Mirror X"})
        EXPECT_EQ(indexOf(enumerationNames(ImageExtensionType{}), near), -1) << near;
    // The argument only picks the list.
    EXPECT_EQ(enumerationNames(static_cast<PrecisionType>(99)), enumerationNames(Minimum));
}
