// Every output, and four outputs with one parameter of the camera, the flare,
// the lens dirt or a ghost changed, against the renders the engine gave
// before its speed work (tests/fixtures/renders, written by
// glimmerdrome_referencegen).
//
// Tolerance: in every channel the error energy is at most 1e-5 of the
// signal energy (an RMS error of about 0.3 %), and no value is NaN or
// infinite. The working format holds half floats (11-bit significands): a
// pass that rounds differently, sums in another order or is merged with its
// neighbour moves values by parts in 10^4, an error energy near 10^-7. The
// parameter changes below move their outputs by 10^-3 and more, and "Glow
// Brightness" 1% up already moves Composite by 3e-5.
//
// A failed comparison writes the render, the stored render and their
// difference as PNG files into the build folder (test-output/reference-
// renders) and names them, so that a person can look at what changed.

#include "FailurePictures.h"
#include "pipeline/ReferenceRenders.h"
#include "support/GpuTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double tolerance = 1e-5;

const std::filesystem::path storedRenders = std::filesystem::path(GLIMMERDROME_TEST_FIXTURES) / "renders";

ReferenceImage stored(const std::string& stem)
{
    const std::optional<ReferenceImage> image = readReference(referenceFile(storedRenders, stem));
    EXPECT_TRUE(image) << "missing or unreadable stored render " << stem;
    return image ? *image : ReferenceImage{};
}

ReferenceImage rendered(OutputSelection output)
{
    renderReferenceOutput(output);
    const std::optional<ReferenceImage> image = captureReferenceOutput(output);
    EXPECT_TRUE(image) << "output " << static_cast<int>(output) << " could not be read";
    return image ? *image : ReferenceImage{};
}

void expectMatches(const ReferenceImage& actual, const ReferenceImage& reference, const std::string& what)
{
    const ReferenceDifference difference = compareWithReference(actual, reference);
    const bool matches = difference.sameShape && difference.finite && difference.relativeError() <= tolerance;
    const std::string pictures =
        matches ? ""
                : writeFailurePictures("reference-renders", what, actual.width, actual.height, actual.values,
                                       reference.width, reference.height, reference.values);
    EXPECT_TRUE(difference.sameShape) << what << ": " << actual.sourceWidth << " x " << actual.sourceHeight
                                      << " instead of " << reference.sourceWidth << " x " << reference.sourceHeight
                                      << pictures;
    EXPECT_TRUE(difference.finite) << what << ": NaN or infinity" << pictures;
    EXPECT_LE(difference.relativeError(), tolerance) << what << pictures;
}

class ReferenceRenderTest : public gputest::GpuTest {
protected:
    void SetUp() override
    {
        gputest::GpuTest::SetUp();
        prepareReferenceProject();
    }
};

// The first render of an output builds its work afresh; the second is where
// unchanged work may be reused. Both must give the stored result.
TEST_F(ReferenceRenderTest, EveryOutputMatchesItsStoredRenderColdAndWarm)
{
    for (const ReferenceCase& c : referenceCases()) {
        if (c.change)
            continue;
        const ReferenceImage reference = stored(c.stem);
        expectMatches(rendered(c.output), reference, c.stem + " (first render)");
        expectMatches(rendered(c.output), reference, c.stem + " (second render)");
    }
}

// Work kept from the renders before must notice a change, and the change
// back: the changed render matches the plain engine's render of that value
// and differs plainly from the defaults; after the change back the output
// and Composite match the defaults again.
TEST_F(ReferenceRenderTest, AChangedParameterAndItsReturnAreSeenByTheNextRender)
{
    const ReferenceImage composite = stored("Composite");
    for (const ReferenceCase& c : referenceCases()) {
        if (!c.change)
            continue;
        const ReferenceImage reference = stored(c.stem);
        const ReferenceImage defaults = stored(referenceStem(c.output));
        EXPECT_GT(compareWithReference(reference, defaults).relativeError(), 10 * tolerance)
            << c.stem << " is too close to the defaults to show a missed change";
        expectMatches(rendered(OutputComposite), composite, "Composite before " + c.stem);
        const std::function<void()> restore = c.change();
        expectMatches(rendered(c.output), reference, c.stem);
        expectMatches(rendered(c.output), reference, c.stem + " (second render)");
        restore();
        expectMatches(rendered(c.output), defaults, c.stem + " put back");
        expectMatches(rendered(OutputComposite), composite, "Composite after " + c.stem + " was put back");
    }
}

} // namespace
