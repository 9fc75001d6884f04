/*
 * Models a night street seen through a pinhole camera in a fixed 1920-pixel-wide design space:
 * composeNightScene places lamps, car lights and a mast strobe as SceneLights in design pixels,
 * and both renderers scale everything by k = width / 1920. renderNightBackground paints the full
 * picture in layers (sky, stars, moon, skyline, ground, posts and cars, reflections, glows, light
 * cores, grain), later layers painting over or adding to earlier ones. renderNightFlaremap paints
 * only the emitters on black from the same scene, so that its lights sit exactly on those of the
 * background.
 */
#include "NightScene.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "Painter.h"
#include "Random.h"

namespace {

// Design-space constants: the horizon row and vanishing column in pixels, the focal length in
// pixels and the eye height in metres.
constexpr float designWidth = 1920.0f;
constexpr float horizon = 620.0f;
constexpr float vanishingX = 960.0f;
constexpr float focal = 900.0f;
constexpr float eyeHeight = 1.5f;

// Ground-plane point (metres to the side, metres up, metres ahead) on screen.
Point project(float side, float up, float depth)
{
    // A lamp head at side −6.45, height 7 and depth 12 lands at x = 960 − 6.45 × 75 = 476.25 and y
    // = 620 − 5.5 × 75 = 207.5.
    return {vanishingX + side * focal / depth, horizon - (up - eyeHeight) * focal / depth};
}

float smoothStep(float edge0, float edge1, float x)
{
    // Clamped Hermite curve: 0 at or below edge0, 1 at or above edge1, smooth in between.
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Car {
    float lane;
    float depth;
    bool oncoming;
};

// Oncoming cars in the left lane at −2.2 m, cars driving away in the right lane at 2.2 m; both the
// lights and the dark car bodies come from this list.
constexpr Car cars[] = {
    {-2.2f, 16.0f, true}, {-2.2f, 42.0f, true}, {-2.2f, 105.0f, true}, {-2.2f, 210.0f, true},
    {2.2f, 13.0f, false}, {2.2f, 33.0f, false}, {2.2f, 78.0f, false},
};

void addGlow(Image& image, float k, const SceneLight& light)
{
    float cx = light.x * k;
    float cy = light.y * k;
    // The glow scale is at least 5.25 design pixels, and reach, nine times that, bounds the loop
    // box.
    float spread = std::max(light.radius, 1.5f) * 3.5f * k;
    float reach = spread * 9.0f;
    for (int y = std::max(0, static_cast<int>(cy - reach)); y < std::min(image.height(), static_cast<int>(cy + reach) + 1); ++y)
        for (int x = std::max(0, static_cast<int>(cx - reach)); x < std::min(image.width(), static_cast<int>(cx + reach) + 1); ++x) {
            float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // A tight and a three-times-wider exponential, weighted 0.6 and 0.4, so the strength
            // is glowStrength at the centre; the smooth step fades it from 70% of reach to zero at
            // reach, leaving no seam at the box edge.
            float falloff = light.glowStrength * (0.6f * std::exp(-d / spread) + 0.4f * std::exp(-d / (spread * 3.0f))) *
                            (1.0f - smoothStep(reach * 0.7f, reach, d));
            for (int c = 0; c < 3; ++c)
                image.at(x, y, c) += light.glow[static_cast<size_t>(c)] * falloff;
        }
}

} // namespace

NightScene composeNightScene()
{
    NightScene scene;
    // Sodium lamps glow orange while LED lamps glow blue-white; each kind has a core colour, a
    // glow colour and an emission colour for the flare map.
    const std::array<float, 3> sodiumCore{1.0f, 0.94f, 0.82f};
    const std::array<float, 3> sodiumGlow{1.0f, 0.55f, 0.2f};
    const std::array<float, 3> sodiumEmission{1.0f, 0.78f, 0.5f};
    const std::array<float, 3> ledCore{0.95f, 0.98f, 1.0f};
    const std::array<float, 3> ledGlow{0.55f, 0.7f, 1.0f};
    const std::array<float, 3> ledEmission{0.85f, 0.92f, 1.0f};

    // Street lamps on both sides, every 25 metres.
    int index = 0;
    // Depths 12, 37, … 312 give 13 rows of two lamps; index counts rows, and every third row
    // (index 2, 5, 8, 11) is LED.
    for (float depth = 12.0f; depth < 330.0f; depth += 25.0f, ++index) {
        for (float side : {-7.5f, 7.5f}) {
            // The light sits at the end of the arm, 0.86 of the post's side offset, where the arm
            // drawn later ends.
            Point p = project(side * 0.86f, 7.0f, depth);
            // The radius shrinks with depth, down to 1.1: depth 12 gives 10.5, depth 112 about
            // 1.13.
            float radius = std::max(1.1f, 0.14f * focal / depth);
            bool led = (index % 3 == 2);
            // The glow strength falls with depth and is capped at 0.5: depth 12 gives about 0.29.
            scene.lights.push_back({p.x, p.y, radius, led ? ledCore : sodiumCore, led ? ledGlow : sodiumGlow,
                                    std::min(0.5f, 0.12f + 2.0f / depth), led ? ledEmission : sodiumEmission});
        }
    }
    // Headlights coming towards us on the left, tail lights driving away on the right.
    for (const Car& car : cars)
        for (float offset : {-0.75f, 0.75f}) {
            // Each car has two lights 0.75 m either side of its lane.
            if (car.oncoming) {
                Point p = project(car.lane + offset, 0.7f, car.depth);
                scene.lights.push_back({p.x, p.y, std::max(1.0f, 0.12f * focal / car.depth), {1.0f, 1.0f, 0.97f}, {0.75f, 0.82f, 1.0f},
                                        std::min(0.55f, 0.15f + 3.0f / car.depth), {0.95f, 0.97f, 1.0f}});
            } else {
                // Tail lights sit a little higher and closer together than headlights.
                Point p = project(car.lane + offset * 0.93f, 0.85f, car.depth);
                scene.lights.push_back({p.x, p.y, std::max(1.0f, 0.08f * focal / car.depth), {1.0f, 0.78f, 0.72f}, {1.0f, 0.08f, 0.04f},
                                        std::min(0.45f, 0.1f + 2.0f / car.depth), {1.0f, 0.18f, 0.12f}});
            }
        }
    // The strobe on top of the radio mast.
    scene.lights.push_back({1510.0f, 118.0f, 2.6f, {1.0f, 1.0f, 1.0f}, {0.7f, 0.8f, 1.0f}, 0.35f, {1.0f, 1.0f, 1.0f}});
    return scene;
}

Image renderNightBackground(const NightScene& scene, int width, int height)
{
    Image image(width, height, 3);
    float k = static_cast<float>(width) / designWidth;
    float horizonY = horizon * k;
    Random random(4001);
    Noise clouds(401);
    Noise grain(402);

    // Sky: deep blue above, a warm haze of city light near the horizon, thin clouds.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // t runs from 0 at the top to 1 at the horizon and stays 1 below it.
            float t = std::clamp(static_cast<float>(y) / horizonY, 0.0f, 1.0f);
            // t⁴ keeps the warm haze near the horizon: halfway up it is only 0.0625.
            float haze = std::pow(t, 4.0f);
            float r = 0.012f + 0.03f * t + 0.13f * haze;
            float g = 0.018f + 0.03f * t + 0.075f * haze;
            float b = 0.055f + 0.04f * t + 0.06f * haze;
            // The noise is stretched three times wider than tall, giving flat cloud bands.
            float cloud = std::clamp(clouds.fractal(static_cast<float>(x) / (420.0f * k), static_cast<float>(y) / (140.0f * k), 5) - 0.05f, 0.0f, 1.0f);
            cloud *= 0.5f + 0.5f * t;
            image.at(x, y, 0) = r + cloud * 0.09f;
            image.at(x, y, 1) = g + cloud * 0.06f;
            image.at(x, y, 2) = b + cloud * 0.06f;
        }
    Painter painter(image);
    for (int i = 0; i < 450; ++i) {
        float x = random.uniform(0.0f, static_cast<float>(width));
        // Stars fill the upper 80% of the sky and fade linearly towards the horizon.
        float y = random.uniform(0.0f, horizonY * 0.8f);
        float brightness = std::min(0.6f, random.logNormal(0.18f, 0.5f)) * (1.0f - y / horizonY);
        painter.disc(x, y, random.uniform(0.5f, 1.2f) * k, 1.0f, rgb(brightness * 0.9f, brightness * 0.95f, brightness), Blend::Add);
    }

    // The moon: a pale disc with darker seas, in a faint halo.
    float moonX = scene.moon.x * k, moonY = scene.moon.y * k, moonR = scene.moon.radius * k;
    Noise seas(403);
    // The box spans eight moon radii each way; pixels outside the image are skipped.
    for (int y = static_cast<int>(moonY - moonR * 8); y < static_cast<int>(moonY + moonR * 8); ++y)
        for (int x = static_cast<int>(moonX - moonR * 8); x < static_cast<int>(moonX + moonR * 8); ++x) {
            if (!image.contains(x, y))
                continue;
            float d = std::hypot(static_cast<float>(x) + 0.5f - moonX, static_cast<float>(y) + 0.5f - moonY);
            // The disc edge is smoothed over two pixels, and inside the disc the sky is replaced,
            // not added to.
            float disc = 1.0f - smoothStep(moonR - 1.0f, moonR + 1.0f, d);
            float sea = 0.82f + 0.12f * seas.fractal(static_cast<float>(x) / (18.0f * k), static_cast<float>(y) / (18.0f * k), 4);
            // The halo exists only outside the disc: 0.12 at the rim, falling by a factor of e
            // every 1.5 radii.
            float halo = 0.12f * std::exp(-(d - moonR) / (moonR * 1.5f)) * (d > moonR ? 1.0f : 0.0f);
            image.at(x, y, 0) = image.at(x, y, 0) * (1.0f - disc) + disc * sea * 0.97f + halo * 0.8f;
            image.at(x, y, 1) = image.at(x, y, 1) * (1.0f - disc) + disc * sea * 0.96f + halo * 0.85f;
            image.at(x, y, 2) = image.at(x, y, 2) * (1.0f - disc) + disc * sea * 0.9f + halo;
        }

    // Skyline: a hazy far row and a darker near row of buildings with windows.
    for (int row = 0; row < 2; ++row) {
        // Starting left of the edge lets the first building cover x = 0; each step adds the
        // building width plus a gap of −10 to 20, so buildings can overlap.
        float x = -20.0f * k;
        float tone = row == 0 ? 0.055f : 0.025f;
        while (x < static_cast<float>(width)) {
            float w = random.uniform(50.0f, 170.0f) * k;
            float h = (row == 0 ? random.uniform(60.0f, 260.0f) : random.uniform(30.0f, 200.0f)) * k;
            float top = horizonY - h;
            Colour body = rgb(tone * 0.8f, tone * 0.85f, tone * 1.25f);
            painter.rectangle(x, top, x + w, horizonY + 2.0f * k, body, Blend::Over);
            // About 30% of buildings get a narrower block on the roof.
            if (random.chance(0.3f))
                painter.rectangle(x + w * 0.3f, top - 14.0f * k, x + w * 0.7f, top, body, Blend::Over);
            // The far row has fewer lit windows, 18% against 32%, and dimmer ones.
            float lit = row == 0 ? 0.18f : 0.32f;
            float dim = row == 0 ? 0.45f : 1.0f;
            for (float wy = top + 8.0f * k; wy < horizonY - 10.0f * k; wy += 15.0f * k)
                for (float wx = x + 6.0f * k; wx < x + w - 10.0f * k; wx += 11.0f * k) {
                    if (!random.chance(lit))
                        continue;
                    float level = random.uniform(0.25f, 0.6f) * dim;
                    // About 70% of windows are warm, the rest cool.
                    Colour c = random.chance(0.7f) ? rgb(level * 1.15f, level * 0.85f, level * 0.45f) : rgb(level * 0.65f, level * 0.85f, level * 1.05f);
                    painter.rectangle(wx, wy, wx + 6.0f * k, wy + 9.0f * k, c, Blend::Over);
                }
            if (random.chance(0.25f))
                painter.disc(x + w * 0.5f, top - 3.0f * k, 1.6f * k, 1.0f, rgb(0.55f, 0.04f, 0.03f), Blend::Over);
            x += w + random.uniform(-10.0f, 20.0f) * k;
        }
    }
    // Radio mast with red aviation lights below its strobe.
    painter.line({1510.0f * k, 120.0f * k}, {1510.0f * k, horizonY}, 3.0f * k, rgb(0.03f, 0.03f, 0.045f), Blend::Over);
    for (float y : {200.0f, 300.0f, 400.0f, 500.0f})
        painter.disc(1510.0f * k, y * k, 2.0f * k, 1.0f, rgb(0.6f, 0.05f, 0.03f), Blend::Over);

    // Ground, the road with its markings, wet and faintly reflecting.
    for (int y = static_cast<int>(horizonY); y < height; ++y) {
        // Inverts the projection at height 0: a row 450 design pixels below the horizon gives
        // depth 1.5 × 900 / 450 = 3 m. The floor of 0.5 keeps rows at the horizon from dividing by
        // zero.
        float depth = eyeHeight * focal / std::max((static_cast<float>(y) + 0.5f) / k - horizon, 0.5f);
        // Half the 12 m road in screen pixels at that depth.
        float roadHalf = 6.0f * focal / depth * k;
        for (int x = 0; x < width; ++x) {
            float side = std::fabs(static_cast<float>(x) + 0.5f - vanishingX * k);
            bool road = side < roadHalf;
            float v = road ? 0.032f : 0.018f;
            image.at(x, y, 0) = v;
            image.at(x, y, 1) = v * 1.02f;
            image.at(x, y, 2) = v * 1.25f;
        }
    }
    // Centre dashes 5 m long, one every 12 m.
    for (float depth = 7.0f; depth < 300.0f; depth += 12.0f) {
        Point a = project(0.0f, 0.0f, depth);
        Point b = project(0.0f, 0.0f, depth + 5.0f);
        painter.line({a.x * k, a.y * k}, {b.x * k, b.y * k}, std::max(0.8f, 0.08f * focal / depth) * k, grey(0.1f), Blend::Over);
    }
    // Edge lines at ±6 m, the same half-width as the road fill.
    for (float side : {-6.0f, 6.0f}) {
        Point a = project(side, 0.0f, 3.0f);
        Point b = project(side, 0.0f, 400.0f);
        painter.line({a.x * k, a.y * k}, {b.x * k, b.y * k}, 2.0f * k, grey(0.09f), Blend::Over);
    }

    // Lamp posts and car bodies before the lights themselves.
    for (float depth = 12.0f; depth < 330.0f; depth += 25.0f)
        for (float side : {-7.5f, 7.5f}) {
            // Posts use the same depths and sides as the lamps, so their arms end where the lights
            // were placed.
            Point foot = project(side, 0.0f, depth);
            Point head = project(side, 7.0f, depth);
            Point arm = project(side * 0.86f, 7.0f, depth);
            float w = std::max(1.0f, 0.16f * focal / depth) * k;
            painter.line({foot.x * k, foot.y * k}, {head.x * k, head.y * k}, w, rgb(0.025f, 0.025f, 0.03f), Blend::Over);
            painter.line({head.x * k, head.y * k}, {arm.x * k, arm.y * k}, w * 0.8f, rgb(0.025f, 0.025f, 0.03f), Blend::Over);
        }
    for (const Car& car : cars) {
        // A body spans 1 m either side of its lane and 0.2 to 1.5 m up; low gives the left and
        // bottom edges, high the right and top.
        Point low = project(car.lane - 1.0f, 0.2f, car.depth);
        Point high = project(car.lane + 1.0f, 1.5f, car.depth);
        painter.rectangle(low.x * k, high.y * k, high.x * k, low.y * k, rgb(0.02f, 0.02f, 0.028f), Blend::Over);
    }

    // Reflections of every light on the wet road, then haze and cores.
    for (const SceneLight& light : scene.lights) {
        // A light above the horizon is reflected below it at half its height above; one below the
        // horizon, such as a car light, gets its reflection two radii below. The lamp at y 207.5
        // reflects from 826.25.
        float groundY = light.y < horizon ? horizon + (horizon - light.y) * 0.5f : light.y + light.radius * 2.0f;
        // The streak length grows with distance below the horizon and is capped at 300: 826.25
        // gives 267.5.
        float length = std::min(300.0f, (groundY - horizon) * 1.2f + 20.0f);
        // Three jittered streaks per light are added on top of each other.
        for (int i = 0; i < 3; ++i) {
            float x = light.x + random.uniform(-1.5f, 1.5f) * light.radius;
            painter.line({x * k, groundY * k}, {x * k, (groundY + length) * k}, std::max(light.radius * 1.6f, 1.0f) * k,
                         rgb(light.glow[0] * 0.11f, light.glow[1] * 0.11f, light.glow[2] * 0.11f), Blend::Add, 0.45f);
        }
    }
    // Glows are added after the reflections, then each light gets a whitened halo by maximum and
    // its core painted over it.
    for (const SceneLight& light : scene.lights)
        addGlow(image, k, light);
    for (const SceneLight& light : scene.lights) {
        painter.disc(light.x * k, light.y * k, light.radius * 1.8f * k, light.radius * 1.5f * k,
                     rgb(light.glow[0] * 0.5f + 0.5f, light.glow[1] * 0.5f + 0.45f, light.glow[2] * 0.5f + 0.4f), Blend::Max);
        painter.disc(light.x * k, light.y * k, light.radius * k, 1.0f, rgb(light.core[0], light.core[1], light.core[2]), Blend::Over);
    }

    // A little grain so that the dark gradients do not band.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Fine grain of at most a small fraction of an 8-bit step scale; the clamp after it is
            // the only one, so earlier added light may exceed 1 until here.
            float n = 0.006f * grain.value(static_cast<float>(x) * 0.7f, static_cast<float>(y) * 0.7f);
            for (int c = 0; c < 3; ++c)
                image.at(x, y, c) = std::clamp(image.at(x, y, c) + n, 0.0f, 1.0f);
        }
    return image;
}

Image renderNightFlaremap(const NightScene& scene, int width, int height)
{
    // Black everywhere except the emitters.
    Image image(width, height, 3);
    float k = static_cast<float>(width) / designWidth;
    Painter painter(image);
    // The moon is a light of its own, but its wide disc would outshine every
    // lamp in total if it were nearly as bright per pixel.
    painter.disc(scene.moon.x * k, scene.moon.y * k, scene.moon.radius * k, 2.0f * k, rgb(0.07f, 0.07f, 0.065f), Blend::Max);
    for (const SceneLight& light : scene.lights) {
        // Emitters are drawn at 80% of the light radius, at least 1.2 design pixels, by maximum so
        // that overlapping lights do not add up.
        float radius = std::max(light.radius * 0.8f, 1.2f) * k;
        painter.disc(light.x * k, light.y * k, radius, std::max(radius * 0.6f, 1.0f),
                     rgb(light.emission[0], light.emission[1], light.emission[2]), Blend::Max);
    }
    return image;
}
