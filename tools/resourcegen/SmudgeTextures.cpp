/*
 * Builds eight single-channel square smudge images from formulas, Noise and Random objects seeded
 * with constants. Most builders start from shaded, which evaluates a per-pixel formula over
 * coordinates u, v in [-1, 1] and fades the result to black outside a central circle. Builders
 * that then paint strokes, discs or ellipses with Painter, or paint only, call fadeBorder
 * afterwards so the painted parts fade the same way. smudgeRecipes pairs each builder with its
 * output file name.
 */
#include "SmudgeTextures.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "Painter.h"
#include "Random.h"

namespace {

constexpr float pi = 3.14159265f;

float smoothStep(float edge0, float edge1, float x)
{
    // Needs edge0 != edge1, or the division is by zero. Example: edge0 0.8, edge1 0.97, x 0.885
    // gives t 0.5 and a result of 0.5 * 0.5 * (3 - 1) = 0.5.
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Calls shade(u, v) for every pixel with u, v in [-1, 1] and stores the
// result, faded to black towards the border of the square.
template <typename Shade>
Image shaded(int size, Shade shade)
{
    Image image(size, size, 1);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres map symmetrically into (-1, 1). For size 512, x 0 gives about -0.998
            // and x 511 about +0.998.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            // The fade is 1 up to radius 0.8 and 0 beyond 0.97, so the edge midpoints (radius near
            // 1) and the corners are black.
            float border = 1.0f - smoothStep(0.8f, 0.97f, std::sqrt(u * u + v * v));
            // The shade is clamped before the fade, so formulas may sum past 1. Grease, for
            // example, can reach 0.9 + 0.25.
            image.at(x, y) = std::clamp(shade(u, v), 0.0f, 1.0f) * border;
        }
    return image;
}

// Keeps every value inside the fading circle after shapes were painted.
void fadeBorder(Image& image)
{
    // Reads only the width and uses it for both axes, so the image must be square.
    int size = image.width();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            // This is the same fade as in shaded. The clamp also trims values that Blend::Add
            // strokes pushed past 1.
            image.at(x, y) = std::clamp(image.at(x, y), 0.0f, 1.0f) * (1.0f - smoothStep(0.8f, 0.97f, std::sqrt(u * u + v * v)));
        }
}

// A grease blob: an uneven outline, mottled inside, a little brighter at
// the rim where the film is thicker.
Image greaseBlob(int size)
{
    Noise outline(301);
    Noise mottle(302);
    return shaded(size, [&](float u, float v) {
        // u is weighted less than v, so the equal-distance contours reach further sideways and the
        // blob is wider than it is tall.
        float r = std::sqrt(u * u * 0.8f + v * v * 1.2f);
        // The noise scales the distance, so the outline bulges and dents by up to about 35%
        // wherever the noise is near ±1.
        float wobble = 1.0f + 0.35f * outline.fractal(u * 1.8f + 3.0f, v * 1.8f + 3.0f, 3);
        // Fully covered up to a scaled distance of 0.42, gone by 0.62.
        float shape = 1.0f - smoothStep(0.42f, 0.62f, r / wobble);
        // A Gaussian ridge centred at 0.5, which lies inside the fall-off, with width 0.07. It
        // forms the brighter rim.
        float rim = std::exp(-std::pow((r / wobble - 0.5f) / 0.07f, 2.0f));
        float inside = 0.55f + 0.35f * mottle.fractal(u * 5.0f, v * 5.0f, 4);
        // The rim is multiplied by shape, so it never shows outside the blob.
        return shape * inside + 0.25f * rim * shape;
    });
}

// A dried water drop: a thin bright tide line with a faint, spotty inside.
Image waterSpot(int size)
{
    Noise outline(311);
    Noise mottle(312);
    return shaded(size, [&](float u, float v) {
        float angle = std::atan2(v, u);
        float r = std::sqrt(u * u * 1.1f + v * v * 0.9f);
        // The noise is sampled on a circle of radius 2 that depends only on the angle. The radius
        // therefore varies with direction alone and joins up where the angle wraps at ±pi, so the
        // outline has no seam.
        float radius = 0.55f * (1.0f + 0.06f * outline.fractal(std::cos(angle) * 2.0f + 5.0f, std::sin(angle) * 2.0f + 5.0f, 3));
        // The width of 0.025 keeps the tide line thin compared with the radius of about 0.55.
        float rim = std::exp(-std::pow((r - radius) / 0.025f, 2.0f));
        float innerLine = 0.35f * std::exp(-std::pow((r - radius * 0.8f) / 0.015f, 2.0f));
        // The fill stops 0.03 inside the rim. Only positive noise adds to it, which leaves a
        // spotty interior over a floor of 0.12.
        float fill = (1.0f - smoothStep(radius - 0.03f, radius, r)) * (0.12f + 0.12f * std::max(mottle.fractal(u * 8.0f, v * 8.0f, 3), 0.0f));
        return 0.95f * rim + innerLine + fill;
    });
}

// A fingerprint: ridge loops inside an oval, stronger in the middle.
Image fingerprint(int size)
{
    Noise warp(321);
    Noise pressure(322);
    Noise breaks(323);
    return shaded(size, [&](float u, float v) {
        float ex = u / 0.52f;
        float ey = v / 0.7f;
        // The oval has half-axes 0.52 across and 0.7 down, so the print is taller than wide. It
        // fades between 0.55 and 1.0 of that oval radius.
        float envelope = 1.0f - smoothStep(0.55f, 1.0f, std::sqrt(ex * ex + ey * ey));
        // Ridges loop around a short upright core line, open towards the bottom.
        float coreV = std::clamp(v + 0.1f, -0.12f, 0.12f);
        float du = u * 1.15f;
        // dv is zero while v lies in [-0.22, 0.02], so loop is the distance to that vertical
        // segment and the ridges close around it like a capsule.
        float dv = v + 0.1f - coreV;
        float loop = std::sqrt(du * du + dv * dv);
        float open = std::fabs(du) * 0.6f + loop * 0.4f + std::max(v - 0.1f, 0.0f) * 0.25f;
        // Above v 0 the measure blends from the closed loop distance towards the open measure,
        // fully reached at v 0.35. This lets the ridges run out towards the bottom.
        float core = loop + (open - loop) * smoothStep(0.0f, 0.35f, v);
        float bend = 0.05f * warp.fractal(u * 2.5f, v * 2.5f, 3);
        // One ridge period is 0.042 in u, v units. At size 512 that is about 0.042 * 256 ≈ 10.8
        // pixels.
        float ridge = 0.5f + 0.5f * std::sin(2.0f * pi * (core + bend) / 0.042f);
        // The ridge is cut to zero where the fine noise falls below -0.7, which makes short
        // breaks.
        float gap = smoothStep(-0.7f, -0.5f, breaks.fractal(u * 14.0f, v * 14.0f, 2));
        float press = 0.55f + 0.45f * pressure.fractal(u * 2.5f + 7.0f, v * 2.5f, 2);
        // Squaring the sine narrows the bright ridges and widens the dark valleys between them.
        return envelope * ridge * ridge * press * gap * 0.85f;
    });
}

// A cloth wipe: a bundle of curved parallel streaks over a faint smear.
Image wipe(int size)
{
    Random random(331);
    Noise smear(332);
    float s = static_cast<float>(size);
    Image image = shaded(size, [&](float u, float v) {
        // The distance from (-1.3, 1.2), a point off the square's lower left, so the band at
        // distance 1.75 is an arc across the square.
        float r = std::sqrt((u + 1.3f) * (u + 1.3f) + (v - 1.2f) * (v - 1.2f));
        float band = std::exp(-std::pow((r - 1.75f) / 0.18f, 2.0f));
        // Keeps the band near the diagonal u = v and fades it towards the two other corners.
        float along = 1.0f - smoothStep(0.3f, 0.75f, std::fabs(u - v) * 0.7f);
        return band * along * (0.18f + 0.1f * smear.fractal(u * 4.0f, v * 4.0f, 3));
    });
    Painter painter(image);
    // The same centre as the band, in pixels: (u + 1) * s / 2. For s 512 it is (-76.8, 563.2),
    // outside the image.
    Point pivot{(-1.3f + 1.0f) * s * 0.5f, (1.2f + 1.0f) * s * 0.5f};
    for (int i = 0; i < 45; ++i) {
        // The streak radii spread ±0.3 around the band's 1.75, so the streaks bundle along the
        // smear.
        float radius = (1.75f + random.uniform(-0.3f, 0.3f)) * s * 0.5f;
        // Angles near -0.83 rad point up and right from the pivot. For s 512 the middle of an arc
        // lands near (-76.8 + 448 * 0.675, 563.2 - 448 * 0.738) ≈ (225.6, 232.6), close to the
        // centre.
        float middle = -0.83f + random.uniform(-0.1f, 0.1f);
        float span = random.uniform(0.25f, 0.6f);
        std::vector<Point> arc;
        for (int j = 0; j <= 40; ++j) {
            float a = middle - span * 0.5f + span * static_cast<float>(j) / 40.0f;
            arc.push_back({pivot.x + std::cos(a) * radius, pivot.y + std::sin(a) * radius});
        }
        // Widths are scaled by s / 512, so the streaks keep their look at any size.
        painter.polyline(arc, random.uniform(1.0f, 4.0f) * s / 512.0f, grey(random.uniform(0.2f, 0.6f)), Blend::Add, 0.3f);
    }
    // The streaks were painted after shaded's fade, so they need their own.
    fadeBorder(image);
    return image;
}

// One dust particle: a compact bright core with an uneven edge and a glow.
Image dustSpeck(int size)
{
    Noise outline(341);
    return shaded(size, [&](float u, float v) {
        float r = std::sqrt(u * u + v * v);
        float wobble = 1.0f + 0.25f * outline.fractal(u * 3.0f + 2.0f, v * 3.0f + 2.0f, 3);
        float core = 1.0f - smoothStep(0.22f, 0.3f, r / wobble);
        // The glow falls off as exp(-r² / 0.08). At r 0.4 it is 0.35 * exp(-2) ≈ 0.047.
        float glow = 0.35f * std::exp(-r * r / 0.08f);
        return 0.9f * core + glow;
    });
}

// A few dozen specks of every size gathered in one place.
Image speckCluster(int size)
{
    Random random(351);
    Image image(size, size, 1);
    Painter painter(image);
    float s = static_cast<float>(size);
    for (int i = 0; i < 32; ++i) {
        // The half-normal distance keeps most specks near the middle.
        float distance = std::fabs(random.normal()) * 0.22f;
        float angle = random.uniform(0.0f, 2.0f * pi);
        // At size 512 the clamp keeps the radii between about 3 and 46 pixels.
        float radius = std::clamp(random.logNormal(0.02f, 0.6f), 0.006f, 0.09f) * s;
        // The cap at 0.6 half-sizes keeps each centre inside the fade's radius of 0.8.
        float x = s * 0.5f + std::cos(angle) * std::min(distance, 0.6f) * s * 0.5f;
        float y = s * 0.5f + std::sin(angle) * std::min(distance, 0.6f) * s * 0.5f;
        float brightness = random.uniform(0.35f, 0.8f);
        // A faint halo twice the speck's radius is added. The speck itself uses Blend::Max, so
        // where specks overlap the brighter one shows rather than a sum.
        painter.disc(x, y, radius * 2.0f, radius * 2.0f, grey(brightness * 0.12f), Blend::Add);
        painter.ellipse(x, y, radius * random.uniform(1.0f, 1.6f), radius, random.uniform(0.0f, pi), radius * 0.5f, grey(brightness), Blend::Max);
    }
    fadeBorder(image);
    return image;
}

// A lint fibre: a thin, softly curling thread with little side hairs.
Image fibre(int size)
{
    Random random(361);
    Image image(size, size, 1);
    Painter painter(image);
    float s = static_cast<float>(size);
    std::vector<Point> points;
    // The thread starts left of and below the centre.
    Point p{s * 0.25f, s * 0.62f};
    float heading = -0.4f;
    float turn = 0.0f;
    for (int i = 0; i < 160; ++i) {
        points.push_back(p);
        // The turn rate is a damped random walk. It keeps 90% of the last turn plus a little
        // noise, so the curvature changes smoothly rather than jittering.
        turn = turn * 0.9f + random.normal() * 0.012f;
        heading += turn;
        // Each step is 0.0045 of the size, so 160 steps make a thread at most 0.72 of the size
        // long.
        p.x += std::cos(heading) * s * 0.0045f;
        p.y += std::sin(heading) * s * 0.0045f;
        // Turn back before the thread leaves the fading circle.
        float dx = p.x / s - 0.5f;
        float dy = p.y / s - 0.5f;
        // 0.12 in squared units is a distance of about 0.35 of the size from the centre, or 0.69
        // in u, v units. That is short of where the fade starts at 0.8.
        if (dx * dx + dy * dy > 0.12f)
            heading += 0.12f;
    }
    // A bright thin core first, then a wide dim halo added on top of it.
    painter.polyline(points, 3.2f * s / 512.0f, grey(0.85f), Blend::Max, 0.04f);
    painter.polyline(points, 9.0f * s / 512.0f, grey(0.12f), Blend::Add, 0.04f);
    for (int i = 0; i < 40; ++i) {
        // The roots avoid the first and last few points of the 160, so the side hairs don't sprout
        // from the thread's tips.
        Point root = points[static_cast<size_t>(random.integer(5, static_cast<int>(points.size()) - 6))];
        float angle = random.uniform(0.0f, 2.0f * pi);
        float length = random.uniform(0.01f, 0.04f) * s;
        painter.line(root, {root.x + std::cos(angle) * length, root.y + std::sin(angle) * length}, 0.8f, grey(0.5f), Blend::Max, 0.3f);
    }
    fadeBorder(image);
    return image;
}

// A splash: an uneven drop with satellite droplets flung outwards.
Image splatter(int size)
{
    Random random(371);
    Noise outline(372);
    Noise mottle(373);
    Image image = shaded(size, [&](float u, float v) {
        float r = std::sqrt(u * u + v * v);
        float wobble = 1.0f + 0.3f * outline.fractal(u * 2.5f + 1.0f, v * 2.5f + 1.0f, 4);
        // The central drop covers a scaled radius of 0.18, fades out by 0.26, and gets a thin
        // bright rim at 0.21.
        float drop = 1.0f - smoothStep(0.18f, 0.26f, r / wobble);
        float rim = std::exp(-std::pow((r / wobble - 0.21f) / 0.025f, 2.0f));
        return drop * (0.35f + 0.2f * mottle.fractal(u * 7.0f, v * 7.0f, 3)) + 0.35f * rim;
    });
    Painter painter(image);
    float s = static_cast<float>(size);
    for (int i = 0; i < 26; ++i) {
        float angle = random.uniform(0.0f, 2.0f * pi);
        // Droplets sit 0.32 to 0.72 from the centre in u, v units, outside the drop's edge and
        // inside the fade.
        float distance = random.uniform(0.32f, 0.72f) * s * 0.5f;
        float radius = random.uniform(0.008f, 0.035f) * s;
        float x = s * 0.5f + std::cos(angle) * distance;
        float y = s * 0.5f + std::sin(angle) * distance;
        // Droplets stretch along their flight.
        float brightness = random.uniform(0.3f, 0.65f);
        float stretch = random.uniform(1.0f, 2.5f);
        // Rotating by the droplet's own direction from the centre points the long axis outwards. A
        // dimmer wide ellipse is drawn first and a brighter smaller one over it.
        painter.ellipse(x, y, radius * stretch, radius, angle, radius * 0.7f, grey(brightness * 0.6f), Blend::Max);
        painter.ellipse(x, y, radius * stretch * 0.8f, radius * 0.8f, angle, radius * 0.3f, grey(brightness), Blend::Max);
    }
    fadeBorder(image);
    return image;
}

} // namespace

std::vector<SmudgeRecipe> smudgeRecipes()
{
    return {
        {"smudge01_grease.png", greaseBlob},
        {"smudge02_waterspot.png", waterSpot},
        {"smudge03_fingerprint.png", fingerprint},
        {"smudge04_wipe.png", wipe},
        {"smudge05_speck.png", dustSpeck},
        {"smudge06_cluster.png", speckCluster},
        {"smudge07_fibre.png", fibre},
        {"smudge08_splatter.png", splatter},
    };
}
