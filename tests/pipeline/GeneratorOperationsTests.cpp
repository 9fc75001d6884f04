// The generators against small CPU models of their formulas, and the
// properties the rest of the pipeline relies on: the aperture's blade count,
// the flaremap spot's peak and place, the particles' placement and texture
// choice with short and long texture lists.

#include "CpuSampling.h"
#include "FailurePictures.h"
#include "ScopedParameter.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/GeneratorOperations.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks each generator against a small CPU model of its formula. Each test sets parameters
// through ScopedParameter objects, runs the generator into a texture, downloads it as Pixels and
// compares every pixel through expectMatchesModel, whose skip predicate drops pixels lying on a
// model discontinuity. Particle placement has no CPU model, so loneParticle isolates one particle
// by differencing the layers of i and i + 1 particles, and the tests compare such particles across
// seeds, indices and texture lists. Tiled particle drawing is compared bit for bit with
// particleSystemFullLoop. The two formats below are the working formats, half and full float RGBA.
constexpr VkFormat halfFormat = VK_FORMAT_R16G16B16A16_SFLOAT;
constexpr VkFormat floatFormat = VK_FORMAT_R32G32B32A32_SFLOAT;

// A smoothstep: with edges 0.65 and 0.8, x = 0.725 gives t = 0.5 and a result of 0.5.
float smoothEdge(float edge0, float edge1, float x)
{
    // The negated test also catches NaN edges. Equal or crossed edges become a step at their
    // midpoint: size 0.8 with smoothness -0.1 gives edges 0.9 and 0.8, so the step falls at 0.85.
    if (!(edge1 > edge0))
        return x < 0.5f * (edge0 + edge1) ? 0.0f : 1.0f;
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Gives each channel a triangle of the hue, then mixes toward white by saturation and scales by
// value. At hue 0, red has f = 0, so |0 - 3| - 1 = 2, clamped to 1; green has f = 2/3, so |4 - 3|
// - 1 = 0; blue has f = 1/3, so |2 - 3| - 1 = 0, giving pure red.
glm::vec3 hsvToRgb(glm::vec3 hsv)
{
    glm::vec3 pure;
    const float offsets[3] = {1.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    for (int c = 0; c < 3; ++c) {
        float f = hsv.x + offsets[c];
        f -= std::floor(f);
        pure[c] = std::clamp(std::fabs(f * 6.0f - 3.0f) - 1.0f, 0.0f, 1.0f);
    }
    return hsv.z * glm::mix(glm::vec3(1.0f), pure, hsv.y);
}

// Compares every pixel with the model; `skip` leaves out pixels where the
// model sits on a discontinuity.
template <class Model, class Skip>
void expectMatchesModel(const Pixels& actual, Model model, float tolerance, Skip skip)
{
    // Every mismatching channel is counted, but only the first five are written out, so one broken
    // region does not flood the log.
    int mismatches = 0;
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            glm::vec2 uv = pixelUV(actual, x, y);
            if (skip(uv))
                continue;
            glm::vec4 expected = model(uv);
            glm::vec4 got = actual.at(x, y);
            for (int c = 0; c < 4; ++c) {
                // An absolute tolerance for values up to 1 in size and a relative one above: with
                // tolerance 1e-3, an expected 200 allows 0.2.
                float allowed = tolerance * std::max(1.0f, std::fabs(expected[c]));
                // Written as a negated <= so that a NaN in either value counts as a mismatch.
                if (!(std::fabs(got[c] - expected[c]) <= allowed) && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << got[c]
                                  << " instead of " << expected[c];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

template <class Model>
void expectMatchesModel(const Pixels& actual, Model model, float tolerance)
{
    // Checks every pixel, skipping none.
    expectMatchesModel(actual, model, tolerance, [](glm::vec2) { return false; });
}

class GeneratorOperationsTest : public gputest::GpuTest {};

// --- Aperture ---------------------------------------------------------------

float apertureModel(glm::vec2 uv, int blades, float rotation, float blurriness)
{
    // Maps uv to [-1, 1] with the centre at 0.
    glm::vec2 p = uv * 2.0f - 1.0f;
    float open = 1.0f;
    // With 0 blades the loop never runs, so the model is open (1) everywhere.
    for (int i = 0; i < blades; ++i) {
        float angle = static_cast<float>(i) / static_cast<float>(blades) * 3.14f * 2.0f + rotation * 3.14f / 180.0f;
        // Rotates p by minus the blade angle, so every blade is tested as the same half-plane.
        glm::vec2 r(p.x * std::cos(angle) + p.y * std::sin(angle), -p.x * std::sin(angle) + p.y * std::cos(angle));
        // Positive on the open side of the blade's line r.x + r.y = -1.
        float edge = r.x + r.y + 1.0f;
        // A positive blurriness ramps the edge from 0 to 1 over a width of blurriness / 2; 0 takes
        // a hard step, so nothing is divided by zero.
        open *= blurriness > 0.0f ? std::clamp(edge * 2.0f / blurriness, 0.0f, 1.0f) : (edge > 0.0f ? 1.0f : 0.0f);
    }
    return open;
}

struct ApertureCase {
    int blades;
    float rotation;
    float blurriness;
};

TEST_F(GeneratorOperationsTest, ApertureFollowsTheBladeFormula)
{
    auto& aperture = *pipelineParameterManager->camera->aperture;
    // The last two: no blades is open everywhere; no blurriness is a sharp
    // edge (no division by 0).
    const ApertureCase cases[] = {{6, 0.0f, 0.5f}, {5, 45.0f, 1.0f}, {11, 360.0f, 0.018f}, {0, 0.0f, 0.2f},
                                  {7, 30.0f, 0.0f}};
    // One 64 x 64 float texture, reused by every case.
    auto output = makeTexture(64, 64, false, floatFormat);
    for (const ApertureCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.blades) + " blades, blurriness " + std::to_string(c.blurriness));
        ScopedParameter blades(aperture.apertureBlades, c.blades);
        ScopedParameter rotation(aperture.apertureRotation, c.rotation);
        ScopedParameter blending(aperture.apertureBlending, c.blurriness);
        generateAperture(output);
        // The skip compares the model at blurriness 0.01 with the sharp one, so it leaves out only
        // pixels within a small distance of a sharp edge.
        expectMatchesModel(
            download(output),
            [&](glm::vec2 uv) { return glm::vec4(glm::vec3(apertureModel(uv, c.blades, c.rotation, c.blurriness)), 1.0f); },
            2e-3f,
            [&](glm::vec2 uv) {
                // A sharp edge through a pixel centre may fall either way.
                return c.blurriness == 0.0f &&
                       apertureModel(uv, c.blades, c.rotation, 0.01f) != apertureModel(uv, c.blades, c.rotation, 0.0f);
            });
    }
}

// The boundary's distance from the centre, walked round the circle, rises to
// a corner and falls to an edge's middle once per blade.
int countApertureEdges(const Pixels& image)
{
    // 1440 rays, a quarter of a degree apart.
    constexpr int angles = 1440;
    constexpr float reach = 0.99f; // corners of few blades lie outside the image
    std::vector<float> radius(angles);
    for (int a = 0; a < angles; ++a) {
        float theta = 6.2831853f * static_cast<float>(a) / angles;
        glm::vec2 direction(std::cos(theta), std::sin(theta));
        // Samples the red channel along the ray, from the centre (r = 0) to r = 1 at the image
        // edge.
        auto value = [&](float r) { return sampleLinear(image, (direction * r + 1.0f) * 0.5f).r; };
        float previous = 0.0f;
        // If the image never falls below 0.5 along the ray, the radius stays at `reach`.
        radius[a] = reach;
        // Marches out in steps of 0.002 until the value drops below 0.5, then interpolates between
        // the last two samples. With v0 = 0.8 at 0.5 and v1 = 0.2 at 0.502, the crossing is 0.5 +
        // 0.002 x 0.3 / 0.6 = 0.501.
        for (float r = 0.0f; r <= reach; r += 0.002f) {
            if (value(r) < 0.5f) {
                float v0 = value(previous);
                float v1 = value(r);
                radius[a] = previous + (r - previous) * (v0 - 0.5f) / (v0 - v1);
                break;
            }
            previous = r;
        }
    }
    auto [low, high] = std::minmax_element(radius.begin(), radius.end());
    // Only swings of 30 % of the radius range count, so sampling noise along a flat edge makes no
    // extra peaks.
    float hysteresis = 0.3f * (*high - *low);
    // Starting at the smallest radius puts the walk in a valley. It then goes once round the whole
    // circle with wrapping indices, ending where it began.
    int start = static_cast<int>(low - radius.begin());
    int peaks = 0;
    bool rising = true;
    float valley = *low;
    float peak = *low;
    // A two-state walk: while rising, a value above the lowest valley plus the hysteresis counts a
    // peak (a corner); while falling, a value below the highest peak minus the hysteresis starts a
    // new valley.
    for (int k = 1; k <= angles; ++k) {
        float r = radius[(start + k) % angles];
        if (rising) {
            valley = std::min(valley, r);
            if (r > valley + hysteresis) {
                ++peaks;
                rising = false;
                peak = r;
            }
        } else {
            peak = std::max(peak, r);
            if (r < peak - hysteresis) {
                rising = true;
                valley = r;
            }
        }
    }
    return peaks;
}

TEST_F(GeneratorOperationsTest, ApertureShowsOneEdgePerBlade)
{
    auto& aperture = *pipelineParameterManager->camera->aperture;
    // A slight blending gives a soft edge that the interpolation in countApertureEdges can locate.
    ScopedParameter blending(aperture.apertureBlending, 0.018f);
    auto output = makeTexture(256, 256, false, halfFormat);
    for (int count : {3, 4, 5, 6, 8, 11}) {
        for (float degrees : {0.0f, 45.0f, 200.0f}) {
            SCOPED_TRACE(std::to_string(count) + " blades at " + std::to_string(degrees) + " degrees");
            ScopedParameter blades(aperture.apertureBlades, count);
            ScopedParameter rotation(aperture.apertureRotation, degrees);
            generateAperture(output);
            // Each blade adds one corner, so the peak count must equal the blade count at every
            // rotation.
            EXPECT_EQ(countApertureEdges(download(output)), count);
        }
    }
}

// --- Lens mask and chirp kernel ---------------------------------------------

TEST_F(GeneratorOperationsTest, LensMaskIsASoftDisc)
{
    auto& lens = *pipelineParameterManager->camera->lens;
    struct Case {
        float size;
        float smoothness;
    };
    // Smoothness 0 makes both edges meet (a step at the size); a negative one
    // crosses them (a step at their midpoint).
    const Case cases[] = {{0.8f, 0.15f}, {1.0f, 0.5f}, {0.7f, 0.05f}, {0.8f, 0.0f}, {0.8f, -0.1f}};
    auto output = makeTexture(64, 48, false, floatFormat);
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", smoothness " + std::to_string(c.smoothness));
        ScopedParameter size(lens.lensTextureMaskSize, c.size);
        ScopedParameter blending(lens.lensTextureMaskBlending, c.smoothness);
        generateLensMask(output);
        Pixels mask = download(output);
        // Distance from the centre in [-1, 1] units; image corners lie near sqrt(2), beyond every
        // size tested.
        auto distance = [](glm::vec2 uv) { return glm::length(uv * 2.0f - 1.0f); };
        expectMatchesModel(
            mask,
            [&](glm::vec2 uv) {
                // White inside size - smoothness, fading to black at size.
                return glm::vec4(glm::vec3(1.0f - smoothEdge(c.size - c.smoothness, c.size, distance(uv))), 1.0f);
            },
            1e-4f,
            [&](glm::vec2 uv) {
                float step = c.smoothness > 0.0f ? -1.0f : c.size - 0.5f * c.smoothness;
                return std::fabs(distance(uv) - step) < 1e-4f;
            });
        // The centre is open and the corners are closed.
        EXPECT_EQ(mask.at(32, 24).r, 1.0f);
        EXPECT_EQ(mask.at(0, 0).r, 0.0f);
    }
}

float chirpModel(glm::vec2 uv, float ringing, float distribution)
{
    // The distance from the centre, scaled so the edge circle is 1 and clamped there.
    float d = std::clamp(2.0f * glm::length(uv - 0.5f), 0.0f, 1.0f);
    // pow of 0 is handled apart: 0 for a positive distribution, 1 otherwise. With distribution 0,
    // d is 1 everywhere, so the factor 1 - d makes the whole kernel black.
    d = d > 0.0f ? std::pow(d, distribution) : (distribution > 0.0f ? 0.0f : 1.0f);
    // The ring pattern is damped by 1 - d and clamped to [0, 1]. Ringing 0 gives cos 0 = 1 and a
    // plain cone.
    return std::clamp(std::cos(d * ringing * 9.0f) * (1.0f - d), 0.0f, 1.0f);
}

TEST_F(GeneratorOperationsTest, ChirpKernelRingsFadeToBlackAtTheEdgeCircle)
{
    auto& texture = *pipelineParameterManager->ghosts->texture;
    struct Case {
        float ringing;
        float distribution;
    };
    const Case cases[] = {{3.0f, 3.0f}, {0.0f, 1.0f}, {10.0f, 5.0f}, {5.0f, 1.0f}, {3.0f, 0.0f}};
    // The odd size has a pixel at the very centre, where pow meets 0.
    for (uint32_t side : {64u, 63u}) {
        auto output = makeTexture(side, side, false, floatFormat);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(side) + " px, ringing " + std::to_string(c.ringing) + ", distribution " +
                         std::to_string(c.distribution));
            ScopedParameter ringing(texture.ghostTextureRinging, c.ringing);
            ScopedParameter distribution(texture.ghostTextureRingingDistribution, c.distribution);
            generateChirpKernel(output);
            Pixels kernel = download(output);
            expectMatchesModel(
                kernel, [&](glm::vec2 uv) { return glm::vec4(glm::vec3(chirpModel(uv, c.ringing, c.distribution)), 1.0f); },
                2e-3f);
            for (uint32_t y = 0; y < side; ++y) {
                for (uint32_t x = 0; x < side; ++x) {
                    // Outside the circle d clamps to 1, so 1 - d is 0 and the kernel must be
                    // exactly black there.
                    if (glm::length(pixelUV(kernel, x, y) - 0.5f) >= 0.5f) {
                        ASSERT_EQ(kernel.at(x, y).r, 0.0f) << x << ", " << y;
                    }
                }
            }
        }
    }
}

// --- Colour palette ------------------------------------------------------------

glm::vec3 paletteHsv(glm::vec3 color)
{
    // HSV with the hue in degrees, then rescaled. For the orange below: range 0.82, hue = (0.545 -
    // 0.180) / 0.82 = 0.445, x 60 = 26.7, / 255 / 1.42 = 0.0737.
    float largest = std::max({color.r, color.g, color.b});
    float smallest = std::min({color.r, color.g, color.b});
    float range = largest - smallest;
    float hue = 0.0f;
    if (range > 0.0f) {
        if (largest == color.r)
            hue = (color.g - color.b) / range;
        else if (largest == color.g)
            hue = 2.0f + (color.b - color.r) / range;
        else
            hue = 4.0f + (color.r - color.g) / range;
    }
    hue *= 60.0f;
    // A negative hue, from a colour with blue above green when red is largest, wraps into [0,
    // 360).
    if (hue < 0.0f)
        hue += 360.0f;
    // Saturation is taken as 0 when the largest channel is near zero, avoiding a division by a
    // tiny value.
    return {hue / 255.0f / 1.42f, largest < 0.00001f ? 0.0f : range / largest, largest};
}

struct PaletteCase {
    const char* name;
    Color primary;
    Color secondary;
    bool direct;
    float bias;
};

TEST_F(GeneratorOperationsTest, ColorPaletteBlendsTheColoursAndShowsTheirHueRange)
{
    auto& coloring = *pipelineParameterManager->flareGeneration->coloring;
    const Color orange(1.0f, 139.0f / 255.0f, 46.0f / 255.0f, 1.0f);
    const Color blue(24.0f / 255.0f, 62.0f / 255.0f, 237.0f / 255.0f, 1.0f);
    const PaletteCase cases[] = {
        {"hsv", orange, blue, false, 0.0f},
        {"direct", orange, blue, true, 0.0f},
        {"biased", blue, orange, false, 0.5f},
        {"grey primary", Color(0.5f, 0.5f, 0.5f, 1.0f), blue, false, -0.5f},
        {"black secondary", orange, Color(0.0f, 0.0f, 0.0f, 1.0f), false, 0.0f},
    };
    // 20 rows: 0 to 13 lie below 70 %, 14 and 15 in the black band, 16 on in
    // the hue strip.
    auto output = makeTexture(100, 20, false, floatFormat);
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedParameter primary(coloring.flarePrimaryColor, c.primary);
        ScopedParameter secondary(coloring.flareSecondaryColor, c.secondary);
        ScopedParameter directly(coloring.flareInterpolateColorsDirectly, c.direct);
        ScopedParameter bias(coloring.flareInterpolationBias, c.bias);
        generateColorPalette(output);
        Pixels palette = download(output);

        glm::vec3 primaryRgb(c.primary.red, c.primary.green, c.primary.blue);
        glm::vec3 secondaryRgb(c.secondary.red, c.secondary.green, c.secondary.blue);
        glm::vec3 primaryHsv = paletteHsv(primaryRgb);
        glm::vec3 secondaryHsv = paletteHsv(secondaryRgb);
        // The model mixes in RGB when either colour has no saturation or no value, and whenever
        // direct mixing is asked for.
        bool direct = primaryHsv.y == 0.0f || primaryHsv.z == 0.0f || secondaryHsv.y == 0.0f ||
                      secondaryHsv.z == 0.0f || c.direct;
        float lower = std::min(primaryHsv.x, secondaryHsv.x);
        float upper = std::max(primaryHsv.x, secondaryHsv.x);
        expectMatchesModel(
            palette,
            [&](glm::vec2 uv) {
                // The bias reshapes the blend position: bias 0.5 makes it x^1.5, so at x = 0.5 the
                // blend is 0.354 of the way to the primary.
                float pos = std::pow(uv.x, 1.0f + c.bias);
                glm::vec3 color(0.0f);
                // Only the lower 70 % of uv, rows 0 to 13, hold the blend; the band above stays
                // black.
                if (uv.y < 0.7f)
                    color = direct ? glm::mix(secondaryRgb, primaryRgb, pos)
                                   : hsvToRgb(glm::mix(secondaryHsv, primaryHsv, pos));
                // In HSV mode the top rows show a full hue strip running from hue 1 to hue 0
                // across, halved in brightness outside the two colours' hue range.
                if (!direct && uv.y > 0.8f) {
                    float h = 1.0f - uv.x;
                    color = hsvToRgb(glm::vec3(h, 1.0f, 1.0f));
                    if (h > upper || h < lower)
                        color *= 0.5f;
                }
                return glm::vec4(color, 1.0f);
            },
            1e-4f,
            [&](glm::vec2 uv) {
                float h = 1.0f - uv.x;
                return std::fabs(h - lower) < 1e-4f || std::fabs(h - upper) < 1e-4f;
            });
        // Every ninth column: row 14 is always black, and row 19 is black when no hue strip is
        // drawn.
        for (uint32_t x = 0; x < palette.width; x += 9) {
            EXPECT_EQ(palette.at(x, 14), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            if (direct) {
                EXPECT_EQ(palette.at(x, 19), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            }
        }
    }
}

// --- Flaremap -----------------------------------------------------------------------

float flaremapModel(glm::vec2 uv, float width, float height, glm::vec2 position, float scale)
{
    // The offset from the spot's centre, with y flipped so a positive position is upward.
    glm::vec2 offset = uv * 2.0f - 1.0f - glm::vec2(position.x, -position.y);
    // The shorter side is scaled, so the spot stays round in pixels on non-square images.
    float aspect = width / height;
    if (aspect < 1.0f)
        offset.x *= aspect;
    else
        offset.y /= aspect;
    // d reaches pi at the spot's radius, `scale`.
    float d = glm::length(offset) / scale * 3.1415927f;
    float light = d < 3.1415927f ? (std::cos(d) + 1.0f) / 2.0f : 0.0f;
    // A raised cosine whose peak is 1728 / 21000 / scale^2: for scale 0.2 the peak is 0.0823 /
    // 0.04 = 2.06.
    return light / (scale * scale) * 1728.0f / 21000.0f;
}

TEST_F(GeneratorOperationsTest, FlaremapSizeBelowTheSmallestIsDrawnAtItsPeakBrightness)
{
    auto& custom = *pipelineParameterManager->flaremap->custom;
    // Wide enough that the smallest size spans more than the smallest radius
    // in pixels (2.56 of them); the centre on pixel (400, 20).
    const glm::vec2 position(400.5f / 512.0f - 1.0f, 1.0f - 20.5f / 32.0f);
    ScopedParameter place(custom.flaremapPosition, LinkedPair<float>(position.x, position.y));
    ScopedParameter size(custom.flaremapSize, 0.001f);
    // The peak at size 0.005 rather than the requested 0.001: 0.0823 / 0.000025, about 3291.
    const float peak = 1728.0f / 21000.0f / (0.005f * 0.005f);
    for (VkFormat format : {halfFormat, floatFormat}) {
        SCOPED_TRACE(format == halfFormat ? "16-bit" : "32-bit");
        auto output = makeTexture(1024, 64, false, format);
        generateFlaremap(output);
        Pixels spot = download(output);
        // storedAs rounds the expected peak the way the target format stores it, so the half-float
        // case is not off by rounding.
        EXPECT_NEAR(spot.at(400, 20).r, storedAs(glm::vec4(peak), format).r, 1e-3f * peak);
        EXPECT_EQ(spot.at(400, 20).a, 1.0f);
        // A radius of 2.56 pixels keeps two pixels to the right lit and leaves the third black.
        EXPECT_GT(spot.at(402, 20).r, 0.0f);
        EXPECT_EQ(spot.at(403, 20).r, 0.0f);
    }
}

TEST_F(GeneratorOperationsTest, ASpotSmallerThanAPixelKeepsItsEnergyWhereverItLies)
{
    // Sampled at pixel centres, a spot of under a pixel fell between them
    // (black) or lit one at its peak: on small outputs the flaremap, and all
    // the light made from it, came and went with the position.
    auto& custom = *pipelineParameterManager->flaremap->custom;
    ScopedParameter size(custom.flaremapSize, minFlaremapSize);
    struct Case {
        uint32_t width;
        uint32_t height;
        glm::vec2 pixel; // the spot's centre, in pixels from the top left
    };
    const Case cases[] = {
        {64, 64, {32.0f, 32.0f}},     {64, 64, {20.3f, 41.7f}},     {200, 120, {131.0f, 40.2f}},
        {256, 144, {73.0f, 28.0f}},   {256, 256, {73.0f, 28.0f}},   {256, 144, {167.68f, 48.24f}},
        {120, 200, {60.5f, 100.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                     std::to_string(c.pixel.x) + ", " + std::to_string(c.pixel.y));
        const float w = static_cast<float>(c.width);
        const float h = static_cast<float>(c.height);
        // Pixel position to [-1, 1], with y flipped: 32 of 64 is 0 on both axes.
        ScopedParameter place(custom.flaremapPosition,
                              LinkedPair<float>(c.pixel.x / w * 2.0f - 1.0f, 1.0f - c.pixel.y / h * 2.0f));
        auto output = makeTexture(c.width, c.height, false, floatFormat);
        generateFlaremap(output);
        const Pixels spot = download(output);
        // The raised cosine's integral: brightness x (half the larger side)^2
        // x (pi / 2 - 2 / pi), whatever its radius, in each channel.
        const double halfSide = std::max(w, h) / 2.0;
        // For 64 x 64, halfSide is 32: 0.0823 x 1024 x (1.5708 - 0.6366) is about 78.7 per
        // channel.
        const double energy = 1728.0 / 21000.0 * halfSide * halfSide * (3.14159265 / 2.0 - 2.0 / 3.14159265);
        // The colour sum covers three channels, hence the division by 3; 2 % allows for sampling
        // the spot on a pixel grid.
        EXPECT_NEAR(spot.colourSum() / 3.0, energy, 0.02 * energy);
    }
}

TEST_F(GeneratorOperationsTest, FlaremapIsARoundRaisedCosineSpot)
{
    auto& custom = *pipelineParameterManager->flaremap->custom;
    struct Case {
        uint32_t width;
        uint32_t height;
        glm::vec2 position;
        float size;
    };
    // An odd square with its centre on a pixel, both aspect ratios, and a position of plus or
    // minus 2 that places the spot off the image.
    const Case cases[] = {
        {63, 63, {0.0f, 0.0f}, 0.2f},  {96, 48, {0.31f, 0.33f}, 0.15f}, {40, 80, {-0.5f, 0.25f}, 0.1f},
        {64, 64, {2.0f, -2.0f}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ScopedParameter place(custom.flaremapPosition, LinkedPair<float>(c.position.x, c.position.y));
        ScopedParameter size(custom.flaremapSize, c.size);
        auto output = makeTexture(c.width, c.height, false, floatFormat);
        generateFlaremap(output);
        Pixels spot = download(output);
        float w = static_cast<float>(c.width);
        float h = static_cast<float>(c.height);
        expectMatchesModel(
            spot, [&](glm::vec2 uv) { return glm::vec4(glm::vec3(flaremapModel(uv, w, h, c.position, c.size)), 1.0f); },
            1e-3f);
        // Pixel (31, 31) is the exact centre of the 63 x 63 case, where the cosine is at its peak:
        // for size 0.2, 2.06.
        if (c.position == glm::vec2(0.0f)) {
            const float peak = 1728.0f / 21000.0f / (c.size * c.size);
            EXPECT_NEAR(spot.at(31, 31).r, peak, 1e-4f * peak);
        }
    }
}

TEST_F(GeneratorOperationsTest, FlaremapFromBackgroundKeepsTheBrightPartsAndTheAlpha)
{
    auto& fromBackground = *pipelineParameterManager->flaremap->fromBackground;
    struct Case {
        float threshold;
        float smoothness;
    };
    // Cases include a hard step (smoothness 0), the lowest and highest thresholds, and a wide
    // ramp.
    const Case cases[] = {{0.9f, 0.3f}, {0.5f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.4f, 0.2f}};
    Pixels background = gradientPixels(48, 32);
    // A pixel beyond white with alpha 0.5, to check that bright values pass through scaled and
    // that alpha is kept.
    background.at(3, 3) = glm::vec4(5.0f, 2.0f, 8.0f, 0.5f); // brighter than white
    for (VkFormat format : {floatFormat, halfFormat}) {
        auto input = makeTextureWith(background, format);
        auto output = makeTexture(48, 32, false, format);
        for (const Case& c : cases) {
            SCOPED_TRACE("threshold " + std::to_string(c.threshold) + ", smoothness " + std::to_string(c.smoothness));
            ScopedParameter threshold(fromBackground.flaremapThreshold, c.threshold);
            ScopedParameter smoothness(fromBackground.flaremapSmoothness, c.smoothness);
            flaremapFromBackground(input, output);
            // The input is read back so that half-float rounding of the background is already in
            // the reference.
            Pixels stored = download(input);
            Pixels result = download(output);
            for (uint32_t y = 0; y < result.height; ++y) {
                for (uint32_t x = 0; x < result.width; ++x) {
                    glm::vec4 color = stored.at(x, y);
                    // Luminance here is the plain mean of the three channels.
                    float luminance = (color.r + color.g + color.b) / 3.0f;
                    // With a hard step, pixels within 1e-3 of the threshold may fall either way.
                    if (c.smoothness == 0.0f && std::fabs(luminance - c.threshold) < 1e-3f)
                        continue;
                    float fade = smoothEdge(c.threshold - c.smoothness / 2.0f, c.threshold + c.smoothness / 2.0f,
                                            luminance);
                    // Colour scaled by the fade, alpha passed through, rounded to the target
                    // format.
                    glm::vec4 expected = storedAs(glm::vec4(glm::vec3(color) * fade, color.a), format);
                    for (int ch = 0; ch < 3; ++ch)
                        EXPECT_NEAR(result.at(x, y)[ch], expected[ch], 2e-3f * std::max(1.0f, expected[ch]))
                            << x << ", " << y;
                    // Linear filtering at texel centres still takes a trace of the
                    // neighbours on this device.
                    EXPECT_NEAR(result.at(x, y).a, color.a, 1e-3f) << x << ", " << y;
                    // Below the lower edge the fade is 0, so the colour must be exactly black, not
                    // just near it.
                    if (luminance < c.threshold - c.smoothness / 2.0f) {
                        EXPECT_EQ(glm::vec3(result.at(x, y)), glm::vec3(0.0f)) << x << ", " << y;
                    }
                }
            }
        }
    }
}

// --- Lens-dirt kernel ---------------------------------------------------------

TEST_F(GeneratorOperationsTest, LensDirtKernelFollowsItsFormula)
{
    auto& appearance = *pipelineParameterManager->lensDirt->defocus->appearance;
    Pixels lens = gradientPixels(40, 40);
    // Varied, repeating values, so a misread of either input shows.
    Pixels flared(40, 40);
    for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 0; x < 40; ++x)
            flared.at(x, y) = glm::vec4(0.1f * static_cast<float>(x % 7), 0.3f, 0.05f * static_cast<float>(y % 5), 0.2f);
    }
    auto lensTexture = makeTextureWith(lens, floatFormat);
    auto flaredTexture = makeTextureWith(flared, floatFormat);
    auto output = makeTexture(40, 40, false, floatFormat);
    struct Case {
        float influence;
        float vignette;
    };
    for (Case c : {Case{0.0f, 0.5f}, Case{1.0f, 1.0f}, Case{0.5f, 0.0f}, Case{0.25f, 0.75f}}) {
        SCOPED_TRACE("influence " + std::to_string(c.influence) + ", vignette " + std::to_string(c.vignette));
        ScopedParameter influence(appearance.lensDirtGlowInfluence, c.influence);
        ScopedParameter vignette(appearance.lensDirtKernelVignette, c.vignette);
        createLensDirtKernel(lensTexture, flaredTexture, output);
        Pixels kernel = download(output);
        for (uint32_t y = 0; y < 40; ++y) {
            for (uint32_t x = 0; x < 40; ++x) {
                glm::vec3 l(lens.at(x, y));
                glm::vec3 f(flared.at(x, y));
                // Influence blends between the lens image and the lens image times the flared
                // image's channel mean.
                glm::vec3 mixed = glm::mix(l, l * ((f.r + f.g + f.b) / 3.0f), c.influence);
                float dist = glm::length(pixelUV(kernel, x, y) - 0.5f);
                // The vignette term: at distance 0.5, 0.5^1.2 = 0.435 and x 5 = 2.18, mixed in by
                // `vignette`.
                glm::vec3 expected = glm::mix(mixed, mixed * std::pow(dist, 1.2f) * 5.0f, c.vignette);
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(kernel.at(x, y)[ch], expected[ch], 1e-4f) << x << ", " << y;
                // The kernel's alpha is 1 whatever the inputs hold.
                EXPECT_EQ(kernel.at(x, y).a, 1.0f);
            }
        }
    }
}

// --- Particle system -------------------------------------------------------------

// A disc of the colour in the middle of a transparent texture: symmetric, so
// the random angle and mirror of a particle do not move its centre.
std::shared_ptr<TextureVK> discTexture(glm::vec4 color)
{
    // A 32 x 32 texture holding the disc within radius 0.3 of the middle.
    Pixels pixels(32, 32);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            if (glm::length(pixelUV(pixels, x, y) - 0.5f) < 0.3f)
                pixels.at(x, y) = color;
        }
    }
    return makeTextureWith(pixels, floatFormat);
}

// Particle i alone: the particles are summed in index order, so the layer of
// i + 1 particles less the layer of i holds only the last one. (Where the
// random numbers fall depends on the GPU's sine, so no CPU model can say.)
struct LoneParticle {
    glm::vec3 sum{0.0f};   // channel sums
    glm::vec2 centre{0.0f}; // weighted by red + green + blue
    bool nearEdge = false;
};

LoneParticle loneParticle(const std::vector<std::shared_ptr<TextureVK>>& textures,
                          const std::shared_ptr<TextureVK>& output, ParticleSettings settings, int index)
{
    // Two runs, with index and then index + 1 particles, into the same output.
    settings.particles = index;
    particleSystem(textures, output, settings);
    Pixels before = download(output);
    settings.particles = index + 1;
    particleSystem(textures, output, settings);
    Pixels after = download(output);
    LoneParticle particle;
    float weight = 0.0f;
    for (uint32_t y = 0; y < after.height; ++y) {
        for (uint32_t x = 0; x < after.width; ++x) {
            glm::vec3 added = glm::vec3(after.at(x, y) - before.at(x, y));
            float w = added.r + added.g + added.b;
            // Differences this small are taken as rounding and left out of the sums and the
            // centroid.
            if (w <= 1e-5f)
                continue;
            particle.sum += added;
            particle.centre += w * pixelUV(after, x, y);
            weight += w;
            // A disc touching the image border is cut, which moves its centroid, so callers leave
            // such particles out.
            particle.nearEdge |= x == 0 || y == 0 || x + 1 == after.width || y + 1 == after.height;
        }
    }
    // A particle that added nothing keeps a centre of (0, 0).
    if (weight > 0.0f)
        particle.centre /= weight;
    return particle;
}

TEST_F(GeneratorOperationsTest, ParticlesKeepTheirPlacesWhenTheSeedChanges)
{
    auto output = makeTexture(64, 64, false, floatFormat);
    const std::vector<std::shared_ptr<TextureVK>> one = {discTexture(glm::vec4(1.0f))};
    constexpr int count = 8;
    std::vector<LoneParticle> first;
    for (int i = 0; i < count; ++i)
        first.push_back(loneParticle(one, output, ParticleSettings{0, 1.0f, 1, 0.5f, 3}, i));
    int compared = 0;
    for (int seed : {10, 57, 331}) {
        for (int i = 0; i < count; ++i) {
            LoneParticle moved = loneParticle(one, output, ParticleSettings{0, 1.0f, 1, 0.5f, seed}, i);
            // A disc cut by the edge has its centroid moved inwards.
            if (first[i].nearEdge || moved.nearEdge || first[i].sum.r < 2.0f || moved.sum.r < 2.0f)
                continue;
            ++compared;
            // The centres may differ by less than one pixel of the 64.
            EXPECT_LT(glm::length(moved.centre - first[i].centre), 1.0f / 64.0f) << "particle " << i << ", seed " << seed;
        }
    }
    // Of the 24 comparisons, at least eight must survive the filters.
    EXPECT_GE(compared, 8);
}

// The values of each particle are worked out once per layer and looked up by
// index, a thousand-odd particles a row: particles in later rows (here each in
// the same column as particle 5) must be their own, not copies of one in the
// first row, and keep their places when the seed changes as the others do.
TEST_F(GeneratorOperationsTest, ParticlesBeyondTheFirstThousandAreTheirOwn)
{
    auto output = makeTexture(64, 64, false, floatFormat);
    const std::vector<std::shared_ptr<TextureVK>> one = {discTexture(glm::vec4(1.0f))};
    // Each index is 1024 past the last, so all four share particle 5's column.
    const int indices[] = {5, 1029, 2053, 3077};
    auto visible = [](const LoneParticle& p) { return !p.nearEdge && p.sum.r >= 2.0f; };
    std::vector<LoneParticle> first;
    for (int i : indices)
        first.push_back(loneParticle(one, output, ParticleSettings{0, 1.0f, 1, 0.5f, 3}, i));
    int pairs = 0;
    for (size_t a = 0; a < first.size(); ++a) {
        for (size_t b = a + 1; b < first.size(); ++b) {
            if (!visible(first[a]) || !visible(first[b]))
                continue;
            ++pairs;
            // Visible particles at these indices must lie more than a pixel apart; a copy of
            // particle 5 would sit on its centre.
            EXPECT_GT(glm::length(first[a].centre - first[b].centre), 1.0f / 64.0f)
                << "particles " << indices[a] << " and " << indices[b];
        }
    }
    // At least one pair must be visible, so the test cannot pass by skipping every pair.
    EXPECT_GE(pairs, 1);
    for (size_t k = 0; k < first.size(); ++k) {
        // Seed 57 must leave each visible particle in its place, as it does for low indices.
        LoneParticle moved = loneParticle(one, output, ParticleSettings{0, 1.0f, 1, 0.5f, 57}, indices[k]);
        if (visible(first[k]) && visible(moved)) {
            EXPECT_LT(glm::length(moved.centre - first[k].centre), 1.0f / 64.0f) << "particle " << indices[k];
        }
    }
}

// Each fragment adds only the particles listed for its tile: the layer must
// be the loop over every particle's to the bit, at sizes that leave partial
// tiles, with particles that reach the image from outside it, with lists
// that overflow (their tiles take the loop) and with slots past the eighth
// sampler. Textures differ per slot and are not symmetric, so a particle
// added with the wrong sampler, out of order, or missing from a tile shows.
TEST_F(GeneratorOperationsTest, TiledParticlesAreTheFullLoopsToTheBit)
{
    // The largest int lets seeds wrap when the particle index is added.
    constexpr int intMax = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        int textureCount;
        ParticleSettings settings; // particles, brightness, gamma, size, seed
        VkFormat format = floatFormat;
        // Set only for the case whose reference layer must be entirely black.
        bool drawsNothing = false;
    };
    const Case cases[] = {
        {"one particle", 200, 120, 1, {1, 1.0f, 1, 0.5f, 331}},
        {"dust-sized particles on an odd size", 333, 97, 3, {100, 1.0f, 1, 0.015f, 302}},
        {"taller than wide, negative seed", 97, 333, 3, {100, 1.0f, 2, 0.3f, -17}},
        {"seeds wrapping past the largest int", 200, 120, 3, {100, 1.0f, 1, 0.2f, intMax - 40}},
        {"seed at the largest int", 150, 150, 8, {100, 1.0f, 1, 0.25f, intMax}},
        {"eight textures, smudge-sized", 256, 144, 8, {300, 1.0f, 1, 1.0f, 44}},
        {"eleven textures: slots past the eighth", 200, 120, 11, {300, 1.0f, 3, 0.2f, 5}},
        {"more overlapping particles than a list holds", 96, 64, 3, {400, 1.0f, 1, 2.5f, 77}},
        {"particles covering the whole image", 120, 80, 3, {40, 1.0f, 1, 100.0f, 9}},
        {"particles below a pixel", 200, 120, 1, {400, 1.0f, 1, 0.002f, 3}},
        {"half-float target", 333, 97, 3, {100, 1.0f, 1, 0.1f, 1000}, halfFormat},
        {"size 0: every position NaN", 64, 64, 1, {50, 1.0f, 1, 0.0f, 8}, floatFormat, true},
    };
    std::vector<std::shared_ptr<TextureVK>> textures;
    // Eleven gradient textures, each with its own tint, so every slot differs and none is
    // symmetric.
    for (int k = 0; k < 11; ++k) {
        Pixels pixels = gradientPixels(16, 16);
        const glm::vec4 tint(0.2f + 0.1f * static_cast<float>(k), 1.0f - 0.07f * static_cast<float>(k),
                             0.5f + 0.03f * static_cast<float>(k), 1.0f);
        for (glm::vec4& value : pixels.values)
            value *= tint;
        textures.push_back(makeTextureWith(pixels, floatFormat));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::shared_ptr<TextureVK>> listed(textures.begin(), textures.begin() + c.textureCount);
        auto tiled = makeTexture(c.width, c.height, false, c.format);
        auto full = makeTexture(c.width, c.height, false, c.format);
        // The same texture list and settings go to both paths, each into its own output.
        particleSystem(listed, tiled, c.settings);
        particleSystemFullLoop(listed, full, c.settings);
        const Pixels actual = download(tiled);
        const Pixels expected = download(full);
        ASSERT_EQ(actual.values.size(), expected.values.size());
        // The full loop must draw something in every case but the one marked drawsNothing, so a
        // bitwise match cannot come from two black layers.
        EXPECT_EQ(expected.colourSum() == 0.0, c.drawsNothing) << "colour sum " << expected.colourSum();
        int mismatches = 0;
        for (uint32_t y = 0; y < actual.height; ++y) {
            for (uint32_t x = 0; x < actual.width; ++x) {
                const glm::vec4 a = actual.at(x, y);
                const glm::vec4 e = expected.at(x, y);
                // Compares bits, not values: a sign-of-zero or NaN-payload difference counts too.
                if (std::memcmp(&a, &e, sizeof(a)) != 0 && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): (" << a.r << ", " << a.g << ", " << a.b
                                  << ", " << a.a << ") instead of (" << e.r << ", " << e.g << ", " << e.b << ", "
                                  << e.a << ")";
            }
        }
        // A missed particle shows as a square of its tile in the difference.
        if (mismatches > 0) {
            // Flattens to RGBA floats for writeFailurePictures.
            auto flat = [](const Pixels& pixels) {
                std::vector<float> rgba;
                for (const glm::vec4& value : pixels.values)
                    rgba.insert(rgba.end(), {value.r, value.g, value.b, value.a});
                return rgba;
            };
            ADD_FAILURE() << mismatches << " pixels differ"
                          << writeFailurePictures("particle-tiles", c.name, actual.width, actual.height, flat(actual),
                                                  expected.width, expected.height, flat(expected));
        }
    }
}

TEST_F(GeneratorOperationsTest, ParticlesTakeTheirTextureBySeedModuloTheListLength)
{
    const glm::vec4 red(1.0f, 0.0f, 0.0f, 1.0f);
    const glm::vec4 green(0.0f, 1.0f, 0.0f, 1.0f);
    const glm::vec4 blue(0.0f, 0.0f, 1.0f, 1.0f);
    struct Case {
        const char* name;
        std::vector<glm::vec4> colors;
        int seed;
    };
    // Three textures leave five samplers to the padding; nine fill all eight
    // and the ninth (index 8) falls back to the first sampler.
    const Case cases[] = {
        {"three textures, negative seed", {red, green, blue}, -4},
        {"three textures", {red, green, blue}, 2},
        {"nine textures", {red, green, blue, green, blue, green, blue, green, blue}, 5},
        {"one texture", {blue}, 7},
        // seed + i wraps to the most negative int halfway, where the slots
        // start afresh.
        {"three textures, seeds wrapping past the largest int", {red, green, blue},
         std::numeric_limits<int>::max() - 5},
    };
    auto output = makeTexture(64, 64, false, floatFormat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<TextureVK>> textures;
        for (glm::vec4 color : c.colors)
            textures.push_back(discTexture(color));
        const int count = static_cast<int>(textures.size());
        // Cleared first so that only message boxes raised by this case are checked.
        gputest::clearRecordedMessageBoxes();
        int seen = 0;
        for (int i = 0; i < 12; ++i) {
            LoneParticle particle = loneParticle(textures, output, ParticleSettings{0, 1.0f, 1, 1.0f, c.seed}, i);
            if (particle.sum == glm::vec3(0.0f))
                continue;
            ++seen;
            // The sum is taken in unsigned arithmetic and cast back, avoiding signed overflow:
            // with seed INT_MAX - 5 and i = 6, n becomes the most negative int.
            const auto n = static_cast<int32_t>(static_cast<uint32_t>(c.seed) + static_cast<uint32_t>(i));
            // A modulo that is never negative: n = -4 with count 3 gives -4 % 3 = -1, then (-1 +
            // 3) % 3 = 2, the third texture.
            int k = (n % count + count) % count;
            // Slots from 8 on fall back to the first sampler, as the case comment says.
            glm::vec4 expected = c.colors[k < 8 ? k : 0];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(particle.sum[ch] > 0.0f, expected[ch] > 0.0f) << "particle " << i << " channel " << ch;
        }
        // Only a particle scaled to nothing stays unseen.
        EXPECT_GE(seen, 10);
        EXPECT_TRUE(gputest::recordedMessageBoxes().empty());
    }
}

TEST_F(GeneratorOperationsTest, NoParticlesLeaveOnlyTheBrightnessInAlpha)
{
    auto output = makeTexture(32, 32, false, halfFormat);
    const std::vector<std::shared_ptr<TextureVK>> one = {discTexture(glm::vec4(1.0f))};
    // Zero particles leave black RGB with the brightness in alpha.
    particleSystem(one, output, ParticleSettings{0, 1.5f, 1, 1.0f, 331});
    for (const glm::vec4& value : download(output).values)
        ASSERT_EQ(value, glm::vec4(0.0f, 0.0f, 0.0f, 1.5f));

    // An empty list is reported and draws the same empty layer.
    clearMessages();
    // An empty list with 20 particles asked for must give the same layer, with alpha 2.
    particleSystem({}, output, ParticleSettings{20, 2.0f, 1, 1.0f, 331});
    for (const glm::vec4& value : download(output).values)
        ASSERT_EQ(value, glm::vec4(0.0f, 0.0f, 0.0f, 2.0f));
    bool reported = false;
    // Looks for a warning titled "Particle System" among the recorded messages.
    for (const auto& message : getMessages())
        reported |= message->getLevel() == Warning && message->getTitle() == "Particle System";
    EXPECT_TRUE(reported);
}

TEST_F(GeneratorOperationsTest, BrightParticlesStayFiniteInHalfFloatTargets)
{
    auto output = makeTexture(32, 32, false, halfFormat);
    const std::vector<std::shared_ptr<TextureVK>> one = {discTexture(glm::vec4(1.0f))};
    // A brightness of a million over 200 large particles goes far beyond what half floats hold.
    particleSystem(one, output, ParticleSettings{200, 1.0e6f, 1, 2.0f, 1});
    Pixels layer = download(output);
    EXPECT_TRUE(layer.allFinite());
    float largest = 0.0f;
    for (const glm::vec4& value : layer.values)
        largest = std::max(largest, value.r);
    // The brightest red must be clamped to 65504, the largest finite half-float value, not become
    // infinity.
    EXPECT_EQ(largest, 65504.0f);
}

} // namespace
