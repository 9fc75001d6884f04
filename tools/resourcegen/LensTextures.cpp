/*
 * Generates square lens surface textures: each recipe starts from near-white glass and then
 * darkens it with layers of blotches, dust, scratches, rings, grooves or printed patterns, almost
 * all drawn by multiplying with grey(1 − darkness). Every recipe owns one Random with a fixed seed
 * that it hands to each helper in turn, so the order of helper calls decides which random values
 * each layer draws, and reordering or inserting a call changes every later layer. Sizes of
 * features are scaled by k = size / 1024, so a texture keeps its look at other resolutions. Most
 * textures are single-channel; honeycombLens and makeStandardLens use three channels for coloured
 * effects.
 */
#include "LensTextures.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "Painter.h"
#include "Random.h"

namespace {

constexpr float pi = 3.14159265f;

// Clear glass with a very gentle unevenness.
Image glass(int size, int channels, float level, float unevenness, int seed)
{
    // The image is square; every helper takes its width as the size of both sides.
    Image image(size, size, channels);
    Noise noise(seed);
    // Noise coordinates run from 0 to 3 across the image at any size, so the unevenness scales
    // with the texture.
    float scale = 3.0f / static_cast<float>(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float v = level + unevenness * noise.fractal(static_cast<float>(x) * scale, static_cast<float>(y) * scale, 3);
            for (int c = 0; c < channels; ++c)
                image.at(x, y, c) = v;
        }
    return image;
}

// Dark specks of many sizes: a few large, most tiny.
void dust(Image& image, Random& random, int count, float medianRadius, float minDarkness, float maxDarkness)
{
    Painter painter(image);
    float size = static_cast<float>(image.width());
    for (int i = 0; i < count; ++i) {
        float x = random.uniform(0.0f, size);
        float y = random.uniform(0.0f, size);
        // A log-normal radius clamped to between half a pixel and six medians: a median of 1.3
        // allows at most 7.8 pixels.
        float radius = std::clamp(random.logNormal(medianRadius, 0.6f), 0.5f, medianRadius * 6.0f);
        float darkness = random.uniform(minDarkness, maxDarkness);
        // About 70% of specks are round; the rest are ellipses 1.2 to 2.5 times longer than wide,
        // turned by up to half a turn, which covers every orientation of a symmetric ellipse.
        if (random.chance(0.7f)) {
            painter.disc(x, y, radius, 1.0f, grey(1.0f - darkness), Blend::Multiply);
        } else {
            float stretch = random.uniform(1.2f, 2.5f);
            painter.ellipse(x, y, radius * stretch, radius, random.uniform(0.0f, pi), 1.0f, grey(1.0f - darkness), Blend::Multiply);
        }
    }
}

// Large faint shadows of out-of-place particles and drying marks.
void blotches(Image& image, Random& random, int count, float minRadius, float maxRadius, float darkness)
{
    Painter painter(image);
    float size = static_cast<float>(image.width());
    for (int i = 0; i < count; ++i) {
        // Each blotch gets its own darkness between 40% and 100% of the given value.
        float radius = random.uniform(minRadius, maxRadius);
        painter.disc(random.uniform(0.0f, size), random.uniform(0.0f, size), radius, radius * 0.6f,
                     grey(1.0f - darkness * random.uniform(0.4f, 1.0f)), Blend::Multiply);
    }
}

// One scratch: nearly straight, with a slight bend and tapered ends.
void scratch(Image& image, Random& random, Point start, float angle, float length, float width, float darkness, float bend)
{
    std::vector<Point> points;
    // About one segment per 12 pixels, at least two: a 500-pixel scratch gets 41 segments.
    int steps = std::max(2, static_cast<int>(length / 12.0f));
    // The heading changes by curvature × length in total, so bend is the largest overall turn in
    // radians whatever the length: bend 0.4 turns a scratch by up to about 23 degrees. The max
    // keeps a zero length from dividing by zero.
    float curvature = bend * random.uniform(-1.0f, 1.0f) / std::max(length, 1.0f);
    Point p = start;
    float heading = angle;
    float step = length / static_cast<float>(steps);
    points.push_back(p);
    for (int i = 0; i < steps; ++i) {
        heading += curvature * step;
        p.x += std::cos(heading) * step;
        p.y += std::sin(heading) * step;
        points.push_back(p);
    }
    Painter(image).polyline(points, width, grey(1.0f - darkness), Blend::Multiply, 0.12f);
}

void randomScratches(Image& image, Random& random, int count, float minLength, float maxLength, float minDarkness, float maxDarkness, float bend)
{
    float size = static_cast<float>(image.width());
    for (int i = 0; i < count; ++i) {
        float length = random.uniform(minLength, maxLength);
        float angle = random.uniform(0.0f, 2.0f * pi);
        // Centres stay in the inner 80% of the image, and starting half a length back centres the
        // scratch on that point; long scratches can still run off the edge.
        Point centre{random.uniform(0.1f, 0.9f) * size, random.uniform(0.1f, 0.9f) * size};
        Point start{centre.x - std::cos(angle) * length * 0.5f, centre.y - std::sin(angle) * length * 0.5f};
        // Widths of 0.6 to 1.4 pixels are not scaled by size.
        scratch(image, random, start, angle, length, random.uniform(0.6f, 1.4f), random.uniform(minDarkness, maxDarkness), bend);
    }
}

// Polishing rings around the optical axis: a slow ripple whose spacing
// drifts, plus a few sharp grooves.
void polishingRings(Image& image, Random& random, float rippleDepth, int grooves, float grooveDarkness)
{
    int size = image.width();
    float centre = static_cast<float>(size) * 0.5f;
    float phase = random.uniform(0.0f, 2.0f * pi);
    // The ripple spacing widens by 35% from the centre to the edge of the inscribed circle: a base
    // of 12 pixels becomes 16.2.
    float basePeriod = random.uniform(11.0f, 14.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre);
            float period = basePeriod * (1.0f + 0.35f * r / centre);
            // The ripple lies in [0, 1], so the glass is dimmed by at most rippleDepth, for
            // example 7% in ringedLens.
            float ripple = 0.5f + 0.5f * std::sin(2.0f * pi * r / period + phase);
            for (int c = 0; c < image.channels(); ++c)
                image.at(x, y, c) *= 1.0f - rippleDepth * ripple;
        }
    Painter painter(image);
    // Groove radii lie between 5% and 78% of half the size, within the inscribed circle.
    for (int i = 0; i < grooves; ++i)
        painter.ring(centre, centre, random.uniform(0.05f, 0.78f) * centre, random.uniform(0.8f, 2.0f),
                     grey(1.0f - grooveDarkness * random.uniform(0.5f, 1.0f)), Blend::Multiply);
}

Image dustyLens(int size)
{
    Random random(1101);
    Image image = glass(size, 1, 0.94f, 0.02f, 11);
    float k = static_cast<float>(size) / 1024.0f;
    // Blotches first, then dust, then scratches: this order fixes the random values each layer
    // receives.
    blotches(image, random, 30, 10.0f * k, 30.0f * k, 0.14f);
    dust(image, random, 700, 1.3f * k, 0.35f, 0.9f);
    randomScratches(image, random, 10, 80.0f * k, 500.0f * k, 0.3f, 0.6f, 0.4f);
    return image;
}

Image scratchedLens(int size)
{
    Random random(1202);
    Image image = glass(size, 1, 0.95f, 0.015f, 12);
    float k = static_cast<float>(size) / 1024.0f;
    // Scratches of 300 to 1200 pixels at size 1024, many longer than the image, run across the
    // whole glass.
    randomScratches(image, random, 110, 300.0f * k, 1200.0f * k, 0.25f, 0.7f, 0.15f);
    dust(image, random, 150, 1.0f * k, 0.3f, 0.7f);
    return image;
}

// Cleaning-cloth marks: long shallow arcs, mostly in two sweeps.
Image wipedLens(int size)
{
    Random random(1303);
    Image image = glass(size, 1, 0.95f, 0.015f, 13);
    float s = static_cast<float>(size);
    Painter painter(image);
    for (int sweep = 0; sweep < 2; ++sweep) {
        // Each sweep has a direction in radians; its pivot lies 1.6 sizes from the centre that
        // way, and arcs of radius 1.2 to 2.0 sizes are centred on the opposite direction, so they
        // pass within 0.4 sizes of the image centre.
        float direction = sweep == 0 ? 0.35f : 2.2f;
        Point pivot{s * 0.5f + std::cos(direction) * s * 1.6f, s * 0.5f + std::sin(direction) * s * 1.6f};
        for (int i = 0; i < 220; ++i) {
            float radius = s * random.uniform(1.2f, 2.0f);
            float span = random.uniform(0.15f, 0.5f);
            float middle = direction + pi + random.uniform(-0.35f, 0.35f);
            std::vector<Point> arc;
            for (int j = 0; j <= 60; ++j) {
                // 61 points spread evenly over span radians, centred on middle.
                float a = middle - span * 0.5f + span * static_cast<float>(j) / 60.0f;
                arc.push_back({pivot.x + std::cos(a) * radius, pivot.y + std::sin(a) * radius});
            }
            painter.polyline(arc, random.uniform(0.6f, 1.1f), grey(1.0f - random.uniform(0.06f, 0.22f)), Blend::Multiply, 0.25f);
        }
    }
    dust(image, random, 100, 1.0f * s / 1024.0f, 0.3f, 0.7f);
    return image;
}

Image ringedLens(int size)
{
    Random random(1404);
    Image image = glass(size, 1, 0.95f, 0.015f, 14);
    // A 7% ripple and 14 grooves of up to 45% darkness.
    polishingRings(image, random, 0.07f, 14, 0.45f);
    dust(image, random, 120, 1.0f * static_cast<float>(size) / 1024.0f, 0.3f, 0.6f);
    return image;
}

// A hexagonal coating structure whose transmission differs per colour, so
// the copies of the starburst it diffracts are coloured.
Image honeycombLens(int size)
{
    Random random(1505);
    Image image = glass(size, 3, 0.95f, 0.015f, 15);
    Noise contrast(151);
    // One cell every 13 pixels at size 1024.
    float period = 13.0f * static_cast<float>(size) / 1024.0f;
    float lineWidth = 1.6f;
    // Lines pass 78% of red, 85% of green and 92% of blue, so they block red most.
    const float transmission[3] = {0.78f, 0.85f, 0.92f};
    const float sqrt3 = std::sqrt(3.0f);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float px = static_cast<float>(x) + 0.5f;
            float py = static_cast<float>(y) + 0.5f;
            // Lattice coordinates for the basis (p, 0), (p/2, p*sqrt3/2).
            float b = py / (period * sqrt3 * 0.5f);
            float a = px / period - b * 0.5f;
            float best = 1e9f;
            float bestDx = 0.0f, bestDy = 0.0f;
            // The nearest centre is a corner of the lattice parallelogram containing the point, so
            // testing its four corners finds it.
            for (int j = 0; j <= 1; ++j)
                for (int i = 0; i <= 1; ++i) {
                    float la = std::floor(a) + static_cast<float>(i);
                    float lb = std::floor(b) + static_cast<float>(j);
                    float cx = (la + lb * 0.5f) * period;
                    float cy = lb * period * sqrt3 * 0.5f;
                    float d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
                    if (d < best) {
                        best = d;
                        bestDx = px - cx;
                        bestDy = py - cy;
                    }
                }
            // Distance from the cell centre measured towards its six neighbours.
            float hexDistance = std::max({std::fabs(bestDx), std::fabs(bestDx * 0.5f + bestDy * sqrt3 * 0.5f),
                                          std::fabs(-bestDx * 0.5f + bestDy * sqrt3 * 0.5f)});
            // Distance from the pixel to the nearest cell wall.
            float edge = period * 0.5f - hexDistance;
            float coverage = std::clamp(lineWidth * 0.5f + 0.5f - edge, 0.0f, 1.0f);
            // Slowly varying noise, 250 pixels per noise unit, lets the structure fade in and out
            // across the glass.
            float strength = std::clamp(0.65f + 0.5f * contrast.fractal(px * 0.004f, py * 0.004f, 3), 0.0f, 1.0f);
            for (int c = 0; c < 3; ++c)
                image.at(x, y, c) *= 1.0f - coverage * strength * (1.0f - transmission[c]);
        }
    dust(image, random, 150, 1.0f * static_cast<float>(size) / 1024.0f, 0.3f, 0.7f);
    return image;
}

// A star filter: fine grooves in three directions, unevenly spaced so each
// family spreads into a continuous streak instead of separate dots.
Image starFilterLens(int size)
{
    Random random(1606);
    Image image = glass(size, 1, 0.96f, 0.01f, 16);
    Painter painter(image);
    float s = static_cast<float>(size);
    float k = s / 1024.0f;
    for (int family = 0; family < 3; ++family) {
        // The three groove families run at 15, 75 and 135 degrees.
        float angle = (15.0f + 60.0f * static_cast<float>(family)) * pi / 180.0f;
        Point direction{std::cos(angle), std::sin(angle)};
        Point normal{-direction.y, direction.x};
        // Offsets along the normal span ±0.75 sizes, beyond the half-diagonal of about 0.71, so
        // the grooves cover the square at any angle; each line reaches one size each way from its
        // middle. Spacing is random between 3 and 12 pixels at size 1024.
        for (float offset = -0.75f * s; offset < 0.75f * s; offset += random.uniform(3.0f, 12.0f) * k) {
            Point middle{s * 0.5f + normal.x * offset, s * 0.5f + normal.y * offset};
            painter.line({middle.x - direction.x * s, middle.y - direction.y * s}, {middle.x + direction.x * s, middle.y + direction.y * s},
                         random.uniform(0.8f, 1.3f), grey(1.0f - random.uniform(0.15f, 0.3f)), Blend::Multiply);
        }
    }
    dust(image, random, 80, 1.0f * k, 0.3f, 0.6f);
    return image;
}

// Thin radial vanes: every vane diffracts one pair of rays, together a sunburst.
Image spokedLens(int size)
{
    Random random(1707);
    Image image = glass(size, 1, 0.95f, 0.015f, 17);
    Painter painter(image);
    float s = static_cast<float>(size);
    float centre = s * 0.5f;
    for (int i = 0; i < 24; ++i) {
        // 24 vanes 15 degrees apart, each nudged by up to 0.02 radians.
        float angle = (static_cast<float>(i) / 24.0f) * 2.0f * pi + random.uniform(-0.02f, 0.02f);
        // Vanes run from 3% to 72% of the size from the centre.
        Point inner{centre + std::cos(angle) * s * 0.03f, centre + std::sin(angle) * s * 0.03f};
        Point outer{centre + std::cos(angle) * s * 0.72f, centre + std::sin(angle) * s * 0.72f};
        painter.line(inner, outer, random.uniform(1.0f, 2.4f), grey(0.45f), Blend::Multiply, 0.05f);
    }
    // 60 fainter, thinner radial segments at random angles and radii.
    for (int i = 0; i < 60; ++i) {
        float angle = random.uniform(0.0f, 2.0f * pi);
        float r0 = random.uniform(0.05f, 0.4f) * s;
        float r1 = r0 + random.uniform(0.15f, 0.35f) * s;
        painter.line({centre + std::cos(angle) * r0, centre + std::sin(angle) * r0}, {centre + std::cos(angle) * r1, centre + std::sin(angle) * r1},
                     0.7f, grey(0.75f), Blend::Multiply, 0.2f);
    }
    dust(image, random, 100, 1.0f * s / 1024.0f, 0.3f, 0.6f);
    return image;
}

// Fingerprints and oily film: soft, mid-frequency patterns that veil the
// flare in a diffuse glow with curved streaks.
Image greasyLens(int size)
{
    Random random(1808);
    Image image = glass(size, 1, 0.94f, 0.02f, 18);
    float s = static_cast<float>(size);
    float k = s / 1024.0f;
    Noise film(181);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Six noise units across the image give the film its mid-sized patches.
            float n = film.fractal(static_cast<float>(x) * 6.0f / s, static_cast<float>(y) * 6.0f / s, 4);
            // Noise below 0.1 leaves the glass clear, and the oil is full from 0.35 up; it darkens
            // by at most 10%.
            float oil = std::clamp((n - 0.1f) * 4.0f, 0.0f, 1.0f);
            image.at(x, y) *= 1.0f - 0.1f * oil;
        }
    Noise ridgeNoise(182);
    for (int print = 0; print < 4; ++print) {
        float cx = random.uniform(0.25f, 0.75f) * s;
        float cy = random.uniform(0.25f, 0.75f) * s;
        // An ellipse taller than wide by 1.2 to 1.5, turned by tilt.
        float rx = random.uniform(110.0f, 170.0f) * k;
        float ry = rx * random.uniform(1.2f, 1.5f);
        float tilt = random.uniform(0.0f, pi);
        float spacing = random.uniform(8.0f, 10.0f) * k;
        // The loop box uses the longer radius ry on both axes plus two pixels, so it holds the
        // ellipse at any tilt.
        for (int y = std::max(0, static_cast<int>(cy - ry - 2)); y < std::min(size, static_cast<int>(cy + ry + 2)); ++y)
            for (int x = std::max(0, static_cast<int>(cx - ry - 2)); x < std::min(size, static_cast<int>(cx + ry + 2)); ++x) {
                float dx = static_cast<float>(x) - cx;
                float dy = static_cast<float>(y) - cy;
                // Rotated coordinates normalised by the radii, so u² + v² = 1 on the ellipse.
                float u = (dx * std::cos(tilt) + dy * std::sin(tilt)) / rx;
                float v = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / ry;
                // Full inside 0.7 of the ellipse, fading to nothing at its edge: 0.85 gives 0.5.
                float envelope = 1.0f - std::clamp((std::sqrt(u * u + v * v) - 0.7f) / 0.3f, 0.0f, 1.0f);
                if (envelope <= 0.0f)
                    continue;
                // Loops around a core below the middle, bent by noise.
                float core = std::sqrt(u * u * 1.3f + (v + 0.3f) * (v + 0.3f)) * rx;
                float warp = 6.0f * ridgeNoise.fractal(static_cast<float>(x) * 0.02f, static_cast<float>(y) * 0.02f, 2);
                // One ridge per spacing pixels of warped distance; each darkens by up to 20%.
                float ridge = 0.5f + 0.5f * std::sin(2.0f * pi * (core + warp) / spacing);
                image.at(x, y) *= 1.0f - 0.2f * ridge * envelope;
            }
    }
    // A bend of 1.5 radians gives these few scratches a clear curve.
    randomScratches(image, random, 6, 100.0f * k, 300.0f * k, 0.2f, 0.4f, 1.5f);
    dust(image, random, 200, 1.2f * k, 0.3f, 0.8f);
    return image;
}

// Nearly spotless glass: the starburst is the aperture's own.
Image cleanLens(int size)
{
    Random random(1909);
    Image image = glass(size, 1, 0.97f, 0.008f, 19);
    dust(image, random, 40, 0.8f * static_cast<float>(size) / 1024.0f, 0.2f, 0.5f);
    // These scratch lengths are in pixels at any size.
    randomScratches(image, random, 2, 100.0f, 200.0f, 0.15f, 0.25f, 0.2f);
    return image;
}

} // namespace

// Each file name is paired with its recipe; the list order is the order of the lens folder.
std::vector<LensTextureRecipe> lensTextureRecipes()
{
    return {
        {"lens01_dust.png", dustyLens},
        {"lens02_scratches.png", scratchedLens},
        {"lens03_wiped.png", wipedLens},
        {"lens04_rings.png", ringedLens},
        {"lens05_honeycomb.png", honeycombLens},
        {"lens06_starfilter.png", starFilterLens},
        {"lens07_spokes.png", spokedLens},
        {"lens08_grease.png", greasyLens},
        {"lens09_clean.png", cleanLens},
    };
}

Image makeStandardLens(int size)
{
    Random random(2001);
    // Three channels so the coating can tint red and blue apart.
    Image image = glass(size, 3, 0.94f, 0.02f, 20);
    float k = static_cast<float>(size) / 1024.0f;
    // A coating whose tint drifts over the glass.
    Noise tint(201);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Positive noise lowers red by 0.03 times its value and negative noise lowers blue in
            // the same way.
            float t = tint.fractal(static_cast<float>(x) * 2.5f / static_cast<float>(size), static_cast<float>(y) * 2.5f / static_cast<float>(size), 2);
            image.at(x, y, 0) *= 1.0f - 0.03f * std::max(t, 0.0f);
            image.at(x, y, 2) *= 1.0f - 0.03f * std::max(-t, 0.0f);
        }
    // Rings, blotches, dust and scratches in that order share one Random.
    polishingRings(image, random, 0.025f, 5, 0.25f);
    blotches(image, random, 10, 10.0f * k, 28.0f * k, 0.1f);
    dust(image, random, 220, 1.1f * k, 0.35f, 0.85f);
    randomScratches(image, random, 22, 200.0f * k, 800.0f * k, 0.3f, 0.65f, 0.08f);
    return image;
}
