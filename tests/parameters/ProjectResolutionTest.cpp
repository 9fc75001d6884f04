/*
 * Checks how an image size becomes the project resolution: the pure fitting step, the setter that
 * writes both value and default as one undoable change, and the lookup from overridable textures
 * to their switch parameters. The fixture takes the project resolution parameter from the
 * process-wide managers. It saves that parameter's value and default in SetUp and writes them back
 * in TearDown, so later tests start from the same state. History, favourites and messages are
 * cleared on both sides. The TemporaryRoot member is built before SetUp runs, so each test has its
 * own paths.
 */
#include "parameters/ParameterManagers.h"
#include "parameters/ProjectResolution.h"
#include "parameters/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class ProjectResolutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The managers live for the process: whichever test comes first makes
        // them, on this test's root without presets, and its reports are not
        // this test's.
        createParameterManagers();
        resetParameterState();
        // The setter under test changes this same parameter, as the checks on resolution->value
        // show, so every test here alters shared state that TearDown must put back.
        resolution = pipelineParameterManager->projectResolution;
        savedValue = resolution->value;
        savedDefault = resolution->defaultValue;
    }
    void TearDown() override
    {
        // These are direct field writes: they add no history entry, and the resetParameterState
        // that follows clears whatever the test itself recorded.
        resolution->value = savedValue;
        resolution->defaultValue = savedDefault;
        resetParameterState();
    }

    TemporaryRoot root;
    ParameterPtr<LinkedPair<int>> resolution;
    LinkedPair<int> savedValue;
    LinkedPair<int> savedDefault;
};

} // namespace

// Each side must end within 64 to 4096. A side above 4096 scales the pair down, keeping the aspect
// and rounding to nearest: 6000 x 4000 scales by 4096/6000, giving 2730.67 and then 2731. The
// minimum is applied after scaling: 20000 x 100 gives 20.48, which is raised to 64. Non-positive
// sides also become 64.
TEST_F(ProjectResolutionTest, ImageSizesFitTheWorkingRange)
{
    struct Case {
        int width, height;
        int fittedWidth, fittedHeight;
    };
    const Case cases[] = {
        {2048, 1024, 2048, 1024}, // inside: taken as it is
        {64, 4096, 64, 4096},     // both limits
        {6000, 4000, 4096, 2731}, // 2730.67 rounds up
        {4000, 6000, 2731, 4096},
        {8192, 8192, 4096, 4096},
        {4097, 100, 4096, 100},   // 99.98 rounds to 100
        {20000, 100, 4096, 64},   // the short side scales below the minimum
        {32, 48, 64, 64},         // small images grow to the minimum, aspect lost
        {0, 0, 64, 64},
        {-5, 300, 64, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const LinkedPair<int> fitted = fitProjectResolution(c.width, c.height);
        // The fitted pair is always expected unlinked, whatever the input.
        EXPECT_EQ(fitted, LinkedPair<int>(c.fittedWidth, c.fittedHeight, false));
    }
}

TEST_F(ProjectResolutionTest, ImageSetsValueAndDefaultAndWarnsOnlyWhenFitted)
{
    // Set without recording, so the undo depth measured next excludes it; the linked flag checks
    // that the setter replaces it with an unlinked pair.
    resolution->setValueUnrecorded(LinkedPair<int>(1920, 1080, true));
    const size_t undoDepth = undoStack.size();

    setProjectResolutionFromImage(2048, 1024);
    EXPECT_EQ(resolution->value, LinkedPair<int>(2048, 1024, false));
    EXPECT_EQ(resolution->defaultValue, LinkedPair<int>(2048, 1024, false));
    // One call adds exactly one history entry, although it changes both value and default.
    EXPECT_EQ(undoStack.size(), undoDepth + 1);
    EXPECT_TRUE(getAppState().renderRequested);
    // A size already inside the range is taken silently.
    EXPECT_TRUE(takeMessages().empty());

    setProjectResolutionFromImage(6000, 4000);
    EXPECT_EQ(resolution->value, LinkedPair<int>(4096, 2731, false));
    EXPECT_EQ(resolution->defaultValue, LinkedPair<int>(4096, 2731, false));
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 1u) << describe(messages);
    EXPECT_EQ(messages[0].level, Warning);
    EXPECT_EQ(messages[0].title, "Project Resolution");
    // The warning text must name both the image's size and the fitted size.
    EXPECT_NE(messages[0].text.find("6000 x 4000"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find("4096 x 2731"), std::string::npos) << messages[0].text;

    // A reset goes back to the image's fitted size, not the catalogue's.
    resetParameterToDefault(resolution);
    // Reset lands on the fitted size because the setter also wrote the default.
    EXPECT_EQ(resolution->value, LinkedPair<int>(4096, 2731, false));
}

TEST_F(ProjectResolutionTest, EachOverridableTextureHasItsSwitch)
{
    PipelineParameterManager& project = *pipelineParameterManager;
    struct Case {
        OverridableTextures which;
        const char* name; // empty: no switch
    };
    const Case cases[] = {
        {OverrideBackground, ""},
        {OverrideCamera, "Override Lens Texture"},
        {OverrideFlare, "Override Flare"},
        {OverrideFlaremap, "Override Flaremap"},
        {OverrideLensDirtGenerator, "Override Lens Dirt"},
        {OverrideLensDirtDefocus, "Override Lens Dirt Defocus"},
    };
    for (const Case& c : cases) {
        const ParameterPtr<bool> found = project.overridableTextureToParameter(c.which);
        // A null result stands for "no switch", which the table writes as an empty name.
        EXPECT_EQ(found ? found->getName() : "", c.name);
    }
    EXPECT_TRUE(takeMessages().empty());

    // A value outside the listed cases yields null and also reports an Error.
    EXPECT_EQ(project.overridableTextureToParameter(static_cast<OverridableTextures>(6)), nullptr);
    const auto messages = takeMessages();
    EXPECT_TRUE(containsMessage(messages, Error, "Overridable Texture to Parameter", "Unknown Overridable Texture!"))
        << describe(messages);
}
