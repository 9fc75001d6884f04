// The geometric operations against small CPU models of where each output
// pixel reads its input, and against the properties they promise (kept sums,
// cleared surroundings).

#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/GeometricOperations.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The band test compares only 0 and 1, which half floats store exactly; the tests that compare
// fractional gradient values use the 32-bit format.
constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;
// Opaque black, the value every cleared texel is expected to hold: colour 0 and alpha 1.
const glm::vec4 cleared(0.0f, 0.0f, 0.0f, 1.0f);

// The tolerance is scaled by max(1, |expected|), so it is absolute for values up to 1 and relative
// above: an expected 4.0 with tolerance 1e-4 allows 4e-4. A tolerance of 0 demands an exact match.
void expectPixel(const Pixels& pixels, uint32_t x, uint32_t y, glm::vec4 expected, float tolerance)
{
    const glm::vec4& actual = pixels.at(x, y);
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance * std::max(1.0f, std::abs(expected[c])))
            << "pixel (" << x << ", " << y << ") channel " << c;
    }
}

bool messageStartsWith(int level, const std::string& title, const std::string& start)
{
    // The same message must match level, title and text prefix. rfind with position 0 only tests a
    // match at the start. Messages stay recorded, which is why the refusal tests clear them at
    // their end.
    for (const auto& message : getMessages()) {
        if (message->getLevel() == level && message->getTitle() == title && message->getText().rfind(start, 0) == 0)
            return true;
    }
    return false;
}

// The distortion's geometry, computed on the CPU as the lens model states it.
glm::vec3 correctAspect(glm::vec3 p, float aspect)
{
    // Only the shorter axis is scaled, so radii are measured with the longer side spanning [-1,
    // 1]. With aspect 2, (0, 1) becomes (0, 0.5).
    if (aspect < 1.0f)
        p.x *= aspect;
    else
        p.y *= 1.0f / aspect;
    return p;
}

// The reference point is the one that stays on the border. A pincushion (negative amount) uses the
// corner. A barrel uses the middle of the shorter side's edge. With amount 0.5 and aspect 2, the
// reference is (0, 0.5), of length 0.5, giving 1.25. With amount -0.3, the corner becomes (1,
// 0.5), of length 1.118, giving |1 - 0.335| = 0.665.
float fittingScale(float amount, float aspect)
{
    glm::vec3 reference = amount < 0.0f ? correctAspect({1, 1, 0}, aspect)
                          : aspect < 1.0f ? correctAspect({1, 0, 0}, aspect)
                                          : correctAspect({0, 1, 0}, aspect);
    return std::abs(1.0f + amount * glm::length(reference));
}

glm::vec2 distorted(glm::vec2 p, float amount, float aspect)
{
    // Dividing by 1 + amount·radius and multiplying by the fitting scale maps the reference point
    // onto itself. With amount 0.5 and aspect 2, (0, 1) has radius 0.5 and goes to (0,
    // 1)/1.25·1.25 = (0, 1). The corner (1, 1) has radius 1.118 and goes to about (0.80, 0.80).
    float radius = glm::length(correctAspect({p, 0.0f}, aspect));
    return p / (1.0f + amount * radius) * fittingScale(amount, aspect);
}

// The fixture for the tests that create textures on the device; the ratio test below uses plain
// TEST with no fixture.
class GeometricOperationsTest : public gputest::GpuTest {};

TEST(SquareRatiosTest, FittingKeepsTheAspectRatioAndTouchesTwoBorders)
{
    // Fitting keeps the input's shape inside the output. For 1920×1080 into 1000×1000 the width
    // limits, and the height ratio is 1080/1920 = 0.5625. For 100×400 into 200×200 the height
    // limits, and the width ratio is 0.25. Placing does no fitting: the ratios are input size over
    // output size, 512/1024 = 0.5 or 1024/512 = 2.
    SquareRatios wide = fittedRatios(1920, 1080, 1000, 1000);
    EXPECT_FLOAT_EQ(wide.widthRatio, 1.0f);
    EXPECT_NEAR(wide.heightRatio, 0.5625f, 1e-6f);
    SquareRatios same = fittedRatios(640, 480, 320, 240);
    EXPECT_FLOAT_EQ(same.widthRatio, 1.0f);
    EXPECT_FLOAT_EQ(same.heightRatio, 1.0f);
    SquareRatios tall = fittedRatios(100, 400, 200, 200);
    EXPECT_FLOAT_EQ(tall.widthRatio, 0.25f);
    EXPECT_FLOAT_EQ(tall.heightRatio, 1.0f);

    SquareRatios placed = placedRatios(512, 512, 1024, 1024);
    EXPECT_FLOAT_EQ(placed.widthRatio, 0.5f);
    EXPECT_FLOAT_EQ(placed.heightRatio, 0.5f);
    SquareRatios larger = placedRatios(1024, 1024, 512, 512);
    EXPECT_FLOAT_EQ(larger.widthRatio, 2.0f);
    EXPECT_FLOAT_EQ(larger.heightRatio, 2.0f);
    // An empty output gives an empty square, not a division by zero.
    EXPECT_FLOAT_EQ(fittedRatios(10, 10, 0, 0).widthRatio, 0.0f);
}

TEST_F(GeometricOperationsTest, ScaleToResolutionLeavesTwoClearedBands)
{
    auto input = makeTextureWith(Pixels(1920, 1080, glm::vec4(1.0f)), halfFormat);
    auto output = makeTexture(1000, 1000, false, halfFormat);
    // The picture spans rows 218.75 to 781.25. Rows 218–219 and 780–781 straddle the band edges
    // and are not checked.
    ASSERT_TRUE(scaleToResolution(input, output));
    Pixels result = download(output);
    // 562.5 rows of picture, centred: bands of 218.75 rows above and below.
    for (uint32_t x : {0u, 500u, 999u}) {
        for (uint32_t y : {0u, 100u, 217u, 782u, 900u, 999u})
            expectPixel(result, x, y, cleared, 0.0f);
        for (uint32_t y : {220u, 500u, 779u})
            expectPixel(result, x, y, glm::vec4(1.0f), 0.0f);
    }
}

TEST_F(GeometricOperationsTest, ScaleToResolutionWritesEightBitOutputs)
{
    // The plug-in fits its result into the host's output, which may be 8-bit.
    auto input = makeTextureWith(Pixels(40, 10, glm::vec4(0.5f, 1.0f, 2.0f, 1.0f)), floatFormat);
    // 40×10 into 20×20 gives a scale of 0.5, so 5 picture rows between 7.5-row bands. Row 2 and
    // row 17 lie in the bands and row 10 in the picture.
    auto output = makeTexture(20, 20, false, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(scaleToResolution(input, output));
    // Waits for the device to go idle so the draw has finished before the raw bytes are read.
    vkDeviceWaitIdle(getDevice());
    std::vector<uint8_t> bytes(20 * 20 * 4);
    ASSERT_TRUE(output->getDataNative(bytes.data(), bytes.size()));
    // Rows of 20 pixels at 4 bytes each, packed without padding as the buffer's size assumes.
    auto pixel = [&](uint32_t x, uint32_t y) { return &bytes[(y * 20 + x) * 4]; };
    // 5 rows of picture between bands of 7.5 rows.
    EXPECT_EQ(pixel(10, 2)[0], 0);
    EXPECT_EQ(pixel(10, 2)[3], 255);
    // 0.5 maps to 127.5, which may round either way, hence ±1. The input's 2.0 in blue saturates
    // to 255 in the normalised format.
    EXPECT_NEAR(pixel(10, 10)[0], 128, 1);
    EXPECT_EQ(pixel(10, 10)[1], 255);
    EXPECT_EQ(pixel(10, 10)[2], 255);
    EXPECT_EQ(pixel(10, 17)[1], 0);
}

TEST_F(GeometricOperationsTest, PlaceInsideTextureCentresAndClears)
{
    Pixels small = gradientPixels(32, 32);
    auto input = makeTextureWith(small, floatFormat);
    auto output = makeTexture(64, 64, false, floatFormat);
    // Extension 0 with a 32-pixel input in a 64-pixel output places the input at offset (64 −
    // 32)/2 = 16. Everything outside that square is cleared.
    ASSERT_TRUE(placeInsideTexture(input, output, 0));
    Pixels result = download(output);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            expectPixel(result, x, y, inside ? small.at(x - 16, y - 16) : cleared, 1e-5f);
        }
    }

    // The other way round the output shows the input's centre.
    Pixels large = gradientPixels(64, 64);
    auto largeInput = makeTextureWith(large, floatFormat);
    auto smallOutput = makeTexture(32, 32, false, floatFormat);
    // A larger input is cropped instead: output pixel x shows input pixel x + 16, the offset now
    // being (64 − 32)/2 on the input's side.
    ASSERT_TRUE(placeInsideTexture(largeInput, smallOutput, 0));
    Pixels centre = download(smallOutput);
    for (uint32_t y = 0; y < 32; y += 5) {
        for (uint32_t x = 0; x < 32; x += 5)
            expectPixel(centre, x, y, large.at(x + 16, y + 16), 1e-5f);
    }
}

TEST_F(GeometricOperationsTest, PlaceInsideTextureFillsTheSurroundingsByExtension)
{
    Pixels small = gradientPixels(32, 32);
    auto input = makeTextureWith(small, floatFormat);
    auto output = makeTexture(64, 64, false, floatFormat);
    // Input column (or row) that output column 8 (or 4) shows, per extension:
    // Clip (and unknown values) none, Repeat wraps, Extend clamps, Mirror
    // reflects at the edge.
    struct Case {
        int extension;
        int column8;
        int row4;
    };
    // Output column 8 lies at input column 8 − 16 = −8, and row 4 at −12. Repeat wraps these to 24
    // and 20. Extend clamps both to 0. Mirror repeats the edge texel, so −1 reads 0 and −8 reads
    // 7, −12 reads 11. Extension 9 behaves like Clip.
    const Case cases[] = {{0, -1, -1}, {1, 24, 20}, {2, 0, 0}, {3, 7, 11}, {9, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("extension " + std::to_string(c.extension));
        ASSERT_TRUE(placeInsideTexture(input, output, c.extension));
        Pixels result = download(output);
        if (c.column8 < 0) {
            expectPixel(result, 8, 30, cleared, 0.0f);
            expectPixel(result, 30, 4, cleared, 0.0f);
        } else {
            expectPixel(result, 8, 30, small.at(c.column8, 14), 1e-4f);
            expectPixel(result, 30, 4, small.at(14, c.row4), 1e-4f);
        }
        // Output (40, 20) lies inside the placed square at input (24, 4), so every extension must
        // show the same texel there.
        expectPixel(result, 40, 20, small.at(24, 4), 1e-5f);
    }
}

TEST_F(GeometricOperationsTest, ScaleGeometricKeepsTheSum)
{
    Pixels input = gradientPixels(64, 64);
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(64, 64, false, floatFormat);

    // Shrunk to the central quarter at four times the brightness.
    ASSERT_TRUE(scaleGeometric(source, output, 0.5f, 0.5f));
    Pixels shrunk = download(output);
    EXPECT_NEAR(shrunk.colourSum(), input.colourSum(), 1e-4 * input.colourSum());
    expectPixel(shrunk, 5, 5, cleared, 0.0f);
    expectPixel(shrunk, 60, 30, cleared, 0.0f);
    for (uint32_t i : {0u, 7u, 31u}) {
        // Output pixel 16 + i reads between input pixels 2i and 2i + 1.
        float u = (2.0f * static_cast<float>(i) + 1.0f) / 64.0f;
        // Output row 19 is row 3 of the shrunk square, so it reads between input rows 6 and 7. The
        // mean of the centres 6.5/64 and 7.5/64 is 7/64.
        float v = (2.0f * 3.0f + 1.0f) / 64.0f;
        // The expected colour is the gradient at (u, v) times four: its red is u, green v and blue
        // (u + v)/2.
        expectPixel(shrunk, 16 + i, 19, glm::vec4(4.0f * u, 4.0f * v, 2.0f * (u + v), 1.0f), 1e-4f);
    }

    // Grown: the central half fills the output at a quarter of the brightness.
    ASSERT_TRUE(scaleGeometric(source, output, 2.0f, 2.0f));
    Pixels grown = download(output);
    for (uint32_t i : {0u, 21u, 63u}) {
        // Output pixel i reads input coordinate 16 + (i + 0.5)/2 texels. For i = 21 that is
        // 26.75/64, and red is expected to be a quarter of that.
        float u = (16.0f + (static_cast<float>(i) + 0.5f) / 2.0f) / 64.0f;
        // A one-texel error would be 0.004.
        EXPECT_NEAR(grown.at(i, 10).r, u / 4.0f, 5e-4f);
        EXPECT_FLOAT_EQ(grown.at(i, 10).a, 1.0f);
    }

    // A negative factor mirrors without changing the brightness.
    ASSERT_TRUE(scaleGeometric(source, output, -1.0f, 1.0f));
    Pixels mirrored = download(output);
    for (uint32_t x : {0u, 13u, 63u}) {
        glm::vec4 expected = input.at(63 - x, 40);
        expected.a = 1.0f;
        expectPixel(mirrored, x, 40, expected, 1e-5f);
    }
}

// Draws whose square covers the output skip the clear: every texel must
// still be written, none left from what the output held before.
TEST_F(GeometricOperationsTest, CoveringDrawsLeaveNothingOfThePreviousContents)
{
    Pixels input = gradientPixels(64, 48);
    auto source = makeTextureWith(input, floatFormat);
    auto larger = makeTextureWith(gradientPixels(80, 64), floatFormat);
    // The stale value 7 lies above anything these draws can produce from the gradients, so any
    // texel that was not written fails the bound of 3.
    Pixels stale(64, 48);
    for (glm::vec4& value : stale.values)
        value = glm::vec4(7.0f);
    struct Case {
        const char* name;
        std::function<bool(std::shared_ptr<TextureVK>)> draw;
    };
    const Case cases[] = {
        {"place, same size", [&](auto output) { return placeInsideTexture(source, output, 0); }},
        {"place, cropped", [&](auto output) { return placeInsideTexture(larger, output, 0); }},
        {"scale 1", [&](auto output) { return scaleGeometric(source, output, 1.0f, 1.0f); }},
        {"scale 2, 1.5", [&](auto output) { return scaleGeometric(source, output, 2.0f, 1.5f); }},
        {"mirrored", [&](auto output) { return scaleGeometric(source, output, -1.0f, -1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = makeTextureWith(stale, floatFormat);
        ASSERT_TRUE(c.draw(output));
        const Pixels drawn = download(output);
        for (const glm::vec4& value : drawn.values)
            ASSERT_LT(std::max({value.r, value.g, value.b, value.a}), 3.0f);
        // Only the same-size placement is also a plain copy, checked texel by texel against the
        // input.
        if (std::string(c.name) != "place, same size")
            continue;
        for (size_t i = 0; i < drawn.values.size(); ++i)
            ASSERT_NEAR(glm::length(drawn.values[i] - input.values[i]), 0.0f, 1e-6f) << i;
    }
}

TEST_F(GeometricOperationsTest, QuarterTurnsFollowTheModelAndUndoEachOther)
{
    const uint32_t n = 32;
    Pixels input = gradientPixels(n, n);
    auto source = makeTextureWith(input, floatFormat);
    auto turned = makeTexture(n, n, false, floatFormat);
    auto back = makeTexture(n, n, false, floatFormat);
    // false turns clockwise and true turns back. The square size keeps the output's dimensions
    // equal to the input's.
    ASSERT_TRUE(rotate90Degrees(source, turned, false));
    ASSERT_TRUE(rotate90Degrees(turned, back, true));
    Pixels clockwise = download(turned);
    Pixels restored = download(back);
    for (uint32_t y = 0; y < n; y += 3) {
        for (uint32_t x = 0; x < n; x += 3) {
            // Clockwise: the first row becomes the last column.
            expectPixel(clockwise, x, y, input.at(y, n - 1 - x), 1e-4f);
            expectPixel(restored, x, y, input.at(x, y), 1e-4f);
        }
    }
}

TEST_F(GeometricOperationsTest, LensTextureTurnsByTheProjectRotation)
{
    const uint32_t n = 32;
    Pixels input = gradientPixels(n, n);
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(n, n, false, floatFormat);
    // The rotation is shared pipeline state read by transformLensTexture. It is saved here and set
    // back after the three draws, so later tests see the project's value.
    auto& rotation = pipelineParameterManager->camera->lens->lensTextureRotation;
    const int saved = rotation->value;

    rotation->setValueUnrecorded(0);
    ASSERT_TRUE(transformLensTexture(source, output));
    Pixels copy = download(output);
    rotation->setValueUnrecorded(180);
    ASSERT_TRUE(transformLensTexture(source, output));
    Pixels halfTurn = download(output);
    rotation->setValueUnrecorded(45);
    ASSERT_TRUE(transformLensTexture(source, output));
    Pixels diagonal = download(output);
    rotation->setValueUnrecorded(saved);

    for (uint32_t y = 0; y < n; y += 5) {
        for (uint32_t x = 0; x < n; x += 5) {
            expectPixel(copy, x, y, input.at(x, y), 1e-6f);
            // A half turn maps (x, y) to (n − 1 − x, n − 1 − y).
            expectPixel(halfTurn, x, y, input.at(n - 1 - x, n - 1 - y), 1e-4f);
        }
    }
    // The turned square leaves the corners free, and they are cleared.
    expectPixel(diagonal, 0, 0, cleared, 0.0f);
    expectPixel(diagonal, n - 1, n - 1, cleared, 0.0f);
    EXPECT_GT(diagonal.at(n / 2, n / 2).r, 0.0f);
}

TEST_F(GeometricOperationsTest, AffineTransformDrawsThroughTheMatrixAndKeepsAlpha)
{
    Pixels input = gradientPixels(64, 64);
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(64, 64, false, floatFormat);
    // Scaling by 0.5 about the centre draws the input into pixels 16 to 47, the same square as
    // scaleGeometric's 0.5 case.
    ASSERT_TRUE(transformTextureAffine(source, glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 1.0f)), output));
    Pixels result = download(output);
    expectPixel(result, 3, 40, cleared, 0.0f);
    // Output pixel 16 + i reads between input pixels 2i and 2i + 1; no
    // brightness change, and the input's alpha stays.
    float u = 21.0f / 64.0f, v = 41.0f / 64.0f;
    // The gradient's alpha, 0.25 + 0.5·u·v, is bilinear. Its 2×2 average equals its value at the
    // mean u and mean v, so the affine draw must pass alpha through unchanged.
    expectPixel(result, 26, 36, glm::vec4(u, v, 0.5f * (u + v), 0.25f + 0.5f * (u * v)), 2e-3f);
}

TEST_F(GeometricOperationsTest, DistortionZeroIsACopyWithAlphaOne)
{
    Pixels input = gradientPixels(64, 32);
    auto source = makeTextureWith(input, floatFormat);
    auto distortedOutput = makeTexture(64, 32, false, floatFormat);
    auto undistortedOutput = makeTexture(64, 32, false, floatFormat);
    // With amount 0 the fitting scale is |1 + 0| = 1 and the radial factor is 1, so both
    // operations are identities apart from alpha becoming 1. The distortion's mesh is checked with
    // a looser tolerance than undistortion.
    ASSERT_TRUE(distortTexture(source, distortedOutput, 0, 0.0f));
    ASSERT_TRUE(undistortTexture(source, undistortedOutput, 0.0f));
    Pixels distortedPixels = download(distortedOutput);
    Pixels undistortedPixels = download(undistortedOutput);
    for (uint32_t y = 0; y < 32; y += 3) {
        for (uint32_t x = 0; x < 64; x += 3) {
            glm::vec4 expected = input.at(x, y);
            expected.a = 1.0f;
            expectPixel(distortedPixels, x, y, expected, 1e-3f);
            expectPixel(undistortedPixels, x, y, expected, 1e-5f);
        }
    }
}

TEST_F(GeometricOperationsTest, DistortionMovesPointsByTheRadialLaw)
{
    // Red carries the input's x and green is 1, so red / green names the
    // point of the input that arrived, whatever brightness the stretch gave.
    const uint32_t width = 128, height = 64;
    Pixels input(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            input.at(x, y) = glm::vec4((static_cast<float>(x) + 0.5f) / width, 1.0f, 0.0f, 1.0f);
    }
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(width, height, false, floatFormat);
    const float aspect = 2.0f;
    for (float amount : {0.5f, -0.3f}) {
        SCOPED_TRACE("amount " + std::to_string(amount));
        ASSERT_TRUE(distortTexture(source, output, 0, amount));
        Pixels result = download(output);
        // Mesh vertices, where the warp is exact.
        for (glm::vec2 p : {glm::vec2(0.5f, 0.25f), glm::vec2(-0.75f, 0.5f), glm::vec2(0.25f, -0.875f)}) {
            glm::vec2 q = distorted(p, amount, aspect);
            // For amount 0.5 and p = (0.5, 0.25), the model gives q ≈ (0.497, 0.248). That is
            // column (1.497/2)·128 ≈ 95.8, truncated to 95, and row 39. The ratio read there must
            // be (0.5 + 1)/2 = 0.75.
            auto column = static_cast<uint32_t>((q.x + 1.0f) / 2.0f * width);
            auto row = static_cast<uint32_t>((q.y + 1.0f) / 2.0f * height);
            const glm::vec4& pixel = result.at(column, row);
            ASSERT_GT(pixel.g, 0.0f);
            // The tolerance is 1.5 input texels of red/green, covering the truncation to a whole
            // output pixel.
            EXPECT_NEAR(pixel.r / pixel.g, (p.x + 1.0f) / 2.0f, 1.5f / width);
        }
    }

    // A barrel draws the corners in, a pincushion the middles of the edges.
    ASSERT_TRUE(distortTexture(source, output, 0, 0.5f));
    Pixels barrel = download(output);
    // Barrel: the corner (1, 1) moves in to about 0.80 while the top edge's middle stays on the
    // border. Pincushion: the corner stays and the edge middles move inward. So opposite texels
    // are cleared in the two cases.
    expectPixel(barrel, 0, 0, cleared, 0.0f);
    EXPECT_GT(barrel.at(width / 2, 0).g, 0.0f);
    ASSERT_TRUE(distortTexture(source, output, 0, -0.3f));
    Pixels pincushion = download(output);
    expectPixel(pincushion, width / 2, 0, cleared, 0.0f);
    EXPECT_GT(pincushion.at(1, 1).g, 0.0f);
}

TEST_F(GeometricOperationsTest, DistortionKeepsTheBrightness)
{
    Pixels input(64, 64, glm::vec4(1.0f));
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(64, 64, false, floatFormat);
    // The stretch is the mean of four directions, so its square follows the
    // true change of area less closely as the warp grows.
    const std::pair<float, double> cases[] = {{0.2f, 0.03}, {-0.2f, 0.03}, {0.6f, 0.08}};
    // Each tolerance is a fraction of the input's total: 0.03 allows the sum to change by 3%.
    for (auto [amount, tolerance] : cases) {
        ASSERT_TRUE(distortTexture(source, output, 0, amount));
        EXPECT_NEAR(download(output).colourSum(), input.colourSum(), tolerance * input.colourSum()) << amount;
    }
}

TEST_F(GeometricOperationsTest, UndistortionReadsWhereTheLensModelSays)
{
    const uint32_t width = 128, height = 64;
    Pixels input = gradientPixels(width, height);
    auto source = makeTextureWith(input, floatFormat);
    auto output = makeTexture(width, height, false, floatFormat);
    for (float amount : {0.5f, -0.3f, 1.4f}) {
        SCOPED_TRACE("amount " + std::to_string(amount));
        ASSERT_TRUE(undistortTexture(source, output, amount));
        Pixels result = download(output);
        for (uint32_t y = 4; y < height; y += 13) {
            for (uint32_t x = 4; x < width; x += 17) {
                // Output pixel centres are mapped to [-1, 1], sent through the model with aspect
                // 128/64 = 2, and brought back to [0, 1] texture coordinates. For x = 4,
                // (4.5/128)·2 − 1 ≈ −0.930.
                glm::vec2 position((static_cast<float>(x) + 0.5f) / width * 2.0f - 1.0f,
                                   (static_cast<float>(y) + 0.5f) / height * 2.0f - 1.0f);
                glm::vec2 sample = (distorted(position, amount, 2.0f) + 1.0f) / 2.0f;
                // The gradient's red and green are linear in the sample
                // position, so the filtered value is the position itself.
                sample = glm::clamp(sample, glm::vec2(0.5f / width, 0.5f / height),
                                    glm::vec2(1.0f - 0.5f / width, 1.0f - 0.5f / height));
                EXPECT_NEAR(result.at(x, y).r, sample.x, 2e-3f) << x << ", " << y;
                EXPECT_NEAR(result.at(x, y).g, sample.y, 2e-3f) << x << ", " << y;
                EXPECT_FLOAT_EQ(result.at(x, y).a, 1.0f);
            }
        }
    }
}

TEST_F(GeometricOperationsTest, DistortionWithAnUnknownExtensionIsRefused)
{
    Pixels before = gradientPixels(32, 32);
    auto source = makeTextureWith(Pixels(32, 32, glm::vec4(1.0f)), floatFormat);
    auto output = makeTextureWith(before, floatFormat);
    // Extension 4 is refused: the call returns false, raises the error popup whose text is
    // checked, and leaves the output exactly as it was.
    EXPECT_FALSE(distortTexture(source, output, 4, 0.3f));
    EXPECT_TRUE(messageStartsWith(ErrorPopup, "TextureOperationInstructions::isValid()", "Mesh is not given! "));
    Pixels after = download(output);
    for (size_t i = 0; i < after.values.size(); ++i)
        EXPECT_EQ(after.values[i], before.values[i]);
    // Clears the message boxes this refusal recorded, so they are not left behind for the tests
    // that follow.
    gputest::clearRecordedMessageBoxes();
}

TEST_F(GeometricOperationsTest, OutputAmongTheInputsIsRefused)
{
    auto texture = makeTextureWith(Pixels(16, 16, glm::vec4(0.5f)), floatFormat);
    // The same texture as input and output is refused before any draw.
    EXPECT_FALSE(scaleGeometric(texture, texture, 2.0f, 2.0f));
    EXPECT_TRUE(messageStartsWith(ErrorPopup, "TextureOperationInstructions::isValid()",
                                  "Output texture is among the input textures! "));
    // A missing texture is reported, not dereferenced.
    EXPECT_FALSE(scaleToResolution(nullptr, texture));
    EXPECT_FALSE(placeInsideTexture(texture, nullptr, 0));
    gputest::clearRecordedMessageBoxes();
}

} // namespace
