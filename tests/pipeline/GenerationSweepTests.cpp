// The generators, dispersion, discometry and the final assembly over their
// settings' ends, exact 0 and beyond, on black, white, negative and very
// large texels, in both working formats and from 32-bit inputs into a 16-bit
// output: no result may hold a NaN or an infinity.

#include "ScopedParameter.h"
#include "SweepPatterns.h"
#include "TexturePixels.h"
#include "support/GpuTestEnvironment.h"

#include "core/Color.h"
#include "core/Enumerations.h"
#include "gpu/TextureVK.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/DispersionOperations.h"
#include "pipeline/FinalAssembly.h"
#include "pipeline/GeneratorOperations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sweep;

// Builds a list of named cases, each a closure that sets pipeline parameters through
// ScopedParameter objects living until it returns and then runs one generator, dispersion,
// discometry or the final assembly into the output texture. The single test builds the cases once.
// For each format combination it makes four inputs and one output, all the same size. For each
// pattern it uploads the pattern's pixels to all four inputs, runs the cases and checks that the
// downloaded output holds only finite values. Cases whose readsInputs is false run only for the
// first pattern.
struct SweepTextures {
    std::vector<std::shared_ptr<TextureVK>> inputs; // four, all holding the pattern
    std::shared_ptr<TextureVK> output;
};

struct SweepCase {
    std::string name;
    // False for generators that read no input texture; the test runs these only for pattern index
    // 0, since every pattern would give them the same result.
    bool readsInputs;
    std::function<void(const SweepTextures&)> run;
};

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    // Every sweep below goes through this helper, which appends to `cases` in order, so case order
    // follows the loops.
    auto add = [&](std::string name, bool readsInputs, std::function<void(const SweepTextures&)> run) {
        cases.push_back({std::move(name), readsInputs, std::move(run)});
    };
    // Closures capture the manager by reference and the loop values by copy, so each case keeps
    // its own settings after the loops end.
    auto& manager = *pipelineParameterManager;

    // 3 blade counts x 3 blendings x 2 rotations give 18 aperture cases, including 0 blades and a
    // full 360-degree turn.
    for (int blades : {0, 3, 11})
        for (float blending : {0.0f, 0.018f, 1.0f})
            for (float rotation : {0.0f, 360.0f})
                add("Generate Aperture " + std::to_string(blades) + " " + number(blending) + " " + number(rotation),
                    false, [=, &manager](const SweepTextures& t) {
                        ScopedParameter b(manager.camera->aperture->apertureBlades, blades);
                        ScopedParameter l(manager.camera->aperture->apertureBlending, blending);
                        ScopedParameter r(manager.camera->aperture->apertureRotation, rotation);
                        generateAperture(t.output);
                    });
    // Sizes 0 to 1 with smoothness from 0 up make 12 lens-mask cases; smoothness 0 puts both edges
    // of the mask together.
    for (float size : {0.0f, 0.7f, 1.0f})
        for (float smoothness : {0.0f, 0.05f, 0.5f, 1.0f})
            add("Generate Lens Mask " + number(size) + " " + number(smoothness), false,
                [=, &manager](const SweepTextures& t) {
                    ScopedParameter s(manager.camera->lens->lensTextureMaskSize, size);
                    ScopedParameter b(manager.camera->lens->lensTextureMaskBlending, smoothness);
                    generateLensMask(t.output);
                });
    // Black, white, an ordinary colour, a colour far above 1 with a negative channel, and one of a
    // million in two channels.
    const Color colors[] = {Color(0, 0, 0, 1), Color(1, 1, 1, 1), Color(1.0f, 0.55f, 0.18f, 1.0f),
                            Color(1000.0f, -2.0f, 0.5f, 1.0f), Color(1.0e6f, 1.0e6f, 0.0f, 1.0f)};
    // 5 primaries x 3 secondaries x 3 bias settings give 45 palette cases; direct interpolation is
    // only tried with bias 0.
    for (const Color& primary : colors)
        for (const Color& secondary : {colors[2], colors[3], colors[0]})
            for (auto [bias, direct] : {std::pair{-0.5f, false}, {0.0f, true}, {0.5f, false}})
                    add("Generate Color Palette " + number(primary.red) + " " + number(secondary.red) + " " +
                            number(bias) + (direct ? " direct" : " hsv"),
                        false, [=, &manager](const SweepTextures& t) {
                            auto& coloring = *manager.flareGeneration->coloring;
                            ScopedParameter p(coloring.flarePrimaryColor, primary);
                            ScopedParameter s(coloring.flareSecondaryColor, secondary);
                            ScopedParameter b(coloring.flareInterpolationBias, bias);
                            ScopedParameter d(coloring.flareInterpolateColorsDirectly, direct);
                            generateColorPalette(t.output);
                        });
    // Negative, zero and large distributions exercise pow at the kernel's centre and edge, with
    // ringing from none to strong.
    for (float ringing : {0.0f, 3.0f, 10.0f})
        for (float distribution : {-1.0f, 0.0f, 1.0f, 5.0f})
            add("Generate Chirp Kernel " + number(ringing) + " " + number(distribution), false,
                [=, &manager](const SweepTextures& t) {
                    ScopedParameter r(manager.ghosts->texture->ghostTextureRinging, ringing);
                    ScopedParameter d(manager.ghosts->texture->ghostTextureRingingDistribution, distribution);
                    generateChirpKernel(t.output);
                });
    // Sizes run from negative through 0 to ordinary; positions of plus and minus 2 place the spot
    // outside the image.
    for (float size : {-1.0f, 0.0f, 0.001f, 0.005f, 0.2f})
        for (float position : {-2.0f, 0.0f, 2.0f})
            add("Generate Flaremap " + number(size) + " " + number(position), false,
                [=, &manager](const SweepTextures& t) {
                    ScopedParameter s(manager.flaremap->custom->flaremapSize, size);
                    // The y position is the negated x one, so the spot moves along one diagonal
                    // from corner to corner.
                    ScopedParameter p(manager.flaremap->custom->flaremapPosition,
                                      LinkedPair<float>(position, -position));
                    generateFlaremap(t.output);
                });
    // Threshold and smoothness at their ends, including smoothness 0, which gives a step rather
    // than a ramp.
    for (float threshold : {0.0f, 0.5f, 1.0f})
        for (float smoothness : {0.0f, 1.0f})
            add("Flaremap From Background " + number(threshold) + " " + number(smoothness), true,
                [=, &manager](const SweepTextures& t) {
                    ScopedParameter th(manager.flaremap->fromBackground->flaremapThreshold, threshold);
                    ScopedParameter s(manager.flaremap->fromBackground->flaremapSmoothness, smoothness);
                    flaremapFromBackground(t.inputs[0], t.output);
                });
    // Fields in order: particles, brightness, gamma, size, seed; the rows include zero and a
    // thousand particles, a brightness of a million, gamma 0 and -3, size 0 and a negative seed.
    const ParticleSettings particleSettings[] = {
        {0, 1.0f, 1, 1.0f, 1},      {1000, 2.0f, 5, 2.0f, 1000}, {300, 1.0e6f, 1, 0.0f, 331},
        {50, 0.0f, 0, 1.0f, -7},    {50, 1.0f, -3, 0.03f, 302},  {20, 230.0f, 3, 0.5f, 0},
    };
    for (const ParticleSettings& settings : particleSettings) {
        for (size_t count : {size_t{1}, size_t{4}}) {
            add("Particle System " + std::to_string(settings.particles) + " " + number(settings.brightness) + " " +
                    std::to_string(settings.gamma) + " " + number(settings.size) + " x" + std::to_string(count),
                true, [=](const SweepTextures& t) {
                    // Passes the first 1 or 4 inputs, so both a single texture and a longer list
                    // are swept.
                    std::vector<std::shared_ptr<TextureVK>> list(t.inputs.begin(), t.inputs.begin() + count);
                    particleSystem(list, t.output, settings);
                });
        }
    }
    // Glow influence and kernel vignette each at 0 and 1, with the first two inputs as lens and
    // flared image.
    for (float influence : {0.0f, 1.0f})
        for (float vignette : {0.0f, 1.0f})
            add("Create Lens Dirt Kernel " + number(influence) + " " + number(vignette), true,
                [=, &manager](const SweepTextures& t) {
                    auto& appearance = *manager.lensDirt->defocus->appearance;
                    ScopedParameter i(appearance.lensDirtGlowInfluence, influence);
                    ScopedParameter v(appearance.lensDirtKernelVignette, vignette);
                    createLensDirtKernel(t.inputs[0], t.inputs[1], t.output);
                });
    struct DispersionSetting {
        float amount;
        float saturation;
        int iterations;
    };
    // Iterations 0 and amount 0 are among the settings, next to large amounts and many iterations.
    const DispersionSetting dispersionSettings[] = {{0.0f, 0.0f, 10}, {4.0f, 1.0f, 200}, {10.0f, 0.5f, 10}, {4.0f, 1.0f, 0}};
    // Runs every dispersion type from Radial through one past AngledCross, so a type beyond the
    // last named one is swept too.
    for (int type = Radial; type <= AngledCross + 1; ++type)
        for (const DispersionSetting& d : dispersionSettings)
            add("Dispersion " + std::to_string(type) + " " + number(d.amount) + " " + number(d.saturation) + " " +
                    std::to_string(d.iterations),
                true, [=](const SweepTextures& t) {
                    dispersion(t.inputs[0], t.output, d.amount, d.saturation, d.iterations, type);
                });
    for (float amount : {0.0f, 1.0f})
        for (float offset : {0.0f, 1.0f})
            add("Discometry " + number(amount) + " " + number(offset), true, [=, &manager](const SweepTextures& t) {
                ScopedParameter a(manager.flareGeneration->effects->flareDiscometryAmount, amount);
                ScopedParameter o(manager.flareGeneration->effects->flareDiscometryOffset, offset);
                discometry(t.inputs[0], t.output);
            });
    // All five tonemapping coefficients take the same value, 0 included; `flags` turns ghost
    // generation and background combining on and off together.
    for (float coefficient : {0.0f, 2.43f, 10.0f})
        for (float brightness : {0.0f, 10.0f})
            for (bool flags : {false, true})
                add("Final Assembly " + number(coefficient) + " " + number(brightness) + (flags ? " on" : " off"),
                    true, [=, &manager](const SweepTextures& t) {
                        auto& composite = *manager.composite;
                        auto& curve = *composite.tonemapping;
                        ScopedParameter a(curve.acesA, coefficient);
                        ScopedParameter b(curve.acesB, coefficient);
                        ScopedParameter c(curve.acesC, coefficient);
                        ScopedParameter d(curve.acesD, coefficient);
                        ScopedParameter e(curve.acesE, coefficient);
                        ScopedParameter dirt(composite.lensDirtBrightness, brightness);
                        ScopedParameter ghost(composite.ghostsBrightness, brightness);
                        ScopedParameter ghosts(manager.ghosts->generateGhosts, flags);
                        ScopedParameter background(composite.combineWithBackground, flags);
                        // Takes all four inputs, each holding the same pattern.
                        finalAssembly(t.inputs[0], t.inputs[1], t.inputs[2], t.inputs[3], t.output);
                    });
    return cases;
}

class GenerationSweepTest : public gputest::GpuTest {};

// Each case is checked only for finite output, not for correct values.
TEST_F(GenerationSweepTest, NoOperationProducesNaNOrInfinity)
{
    // Built once, outside the per-format lambda, so every format combination runs the same list.
    const std::vector<SweepCase> cases = sweepCases();
    sweepFormatsAndPatterns<SweepTextures>(
        [](const FormatCombination& combination) {
            SweepTextures textures;
            // Four inputs in the combination's input format and one output in its output format,
            // all `side` by `side`.
            for (int i = 0; i < 4; ++i)
                textures.inputs.push_back(makeTexture(side, side, false, combination.inputFormat));
            textures.output = makeTexture(side, side, false, combination.outputFormat);
            return textures;
        },
        [&](SweepTextures& textures, size_t patternIndex, const Pattern& input, const Pattern&) {
            // Converted once per pattern and uploaded to all four inputs before any case runs.
            const Pixels pixels = patternPixels(input);
            for (const auto& texture : textures.inputs)
                upload(texture, pixels);
            for (const SweepCase& sweepCase : cases) {
                // A generator that ignores its inputs gives the same output for every pattern, so
                // it runs only for the first.
                if (!sweepCase.readsInputs && patternIndex > 0)
                    continue;
                // Names the failing case in the report, since every case shares one EXPECT.
                SCOPED_TRACE(sweepCase.name);
                sweepCase.run(textures);
                // Only the output is downloaded and checked; inputs are not re-read between cases.
                EXPECT_TRUE(download(textures.output).allFinite());
            }
        });
}

} // namespace
