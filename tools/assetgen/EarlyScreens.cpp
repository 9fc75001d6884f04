// The pictures of the early screens (the licence, the letter and the loading
// screen): a photograph-like sunset behind them, the loading bar's logos,
// the letter's paper and the small icons of those screens.
#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "Pictures.h"
#include "Random.h"
#include "Shapes.h"

namespace {

// Straight colour without alpha, used for blending before the values go into three-channel images.
struct Rgb {
    float r, g, b;
};

// Linear blend of each channel: t 0 gives a, t 1 gives b and t 0.5 gives the midpoint.
Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Hermite smoothstep: x at or below edge0 gives 0, at or above edge1 gives 1, with an S curve
// between. Swapping the edges makes the curve fall instead, as the hills use.
float smooth(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Sky colour by height above the horizon (0 at the horizon, 1 at the top).
Rgb skyGradient(float height)
{
    // Six stops at the heights listed in at. A height between two stops is eased between their
    // colours, so 0.15, halfway from 0.08 to 0.22, gives smooth 0.5 and the midpoint colour.
    const Rgb stops[] = {{1.00f, 0.80f, 0.48f}, {0.98f, 0.55f, 0.28f}, {0.80f, 0.34f, 0.36f},
                         {0.42f, 0.22f, 0.42f}, {0.16f, 0.14f, 0.34f}, {0.07f, 0.08f, 0.22f}};
    const float at[] = {0.0f, 0.08f, 0.22f, 0.45f, 0.75f, 1.0f};
    // After clamping, height 1 meets the last stop inside the loop.
    height = std::clamp(height, 0.0f, 1.0f);
    for (int i = 1; i < 6; ++i)
        if (height <= at[i])
            return mix(stops[i - 1], stops[i], smooth(at[i - 1], at[i], height));
    return stops[5];
}

Image sunset(int width, int height)
{
    // The horizon is at 60 percent of the height, which is 768 pixels for the 1280-pixel
    // background. The sun is 70 pixels above it, at 63 percent of the width.
    const float horizon = static_cast<float>(height) * 0.60f;
    const Point sun{static_cast<float>(width) * 0.63f, horizon - 70.0f};
    const float sunRadius = 52.0f;
    // Each field has its own seed, so the clouds, the land and the waves do not share a pattern.
    const Noise clouds(11);
    const Noise land(23);
    const Noise waves(37);
    Image image(width, height, 3);

    auto sky = [&](float x, float y, bool withSun) {
        // This is 0 at the horizon and 1 at the top row. Water pixels reach this lambda only
        // through mirrored rows, which are clamped above the horizon.
        float above = (horizon - y) / horizon;
        Rgb c = skyGradient(above);
        // Warmth and light round the sun.
        float d = std::hypot(x - sun.x, (y - sun.y) * 1.6f);
        float halo = std::exp(-d / 260.0f);
        c = mix(c, {1.0f, 0.78f, 0.45f}, 0.55f * halo);
        float glow = std::exp(-d * d / (2.0f * 90.0f * 90.0f));
        c = mix(c, {1.0f, 0.93f, 0.75f}, glow);
        // Long, thin clouds, lit from below and from the sun's side.
        float band = smooth(0.05f, 0.18f, above) * (1.0f - smooth(0.55f, 0.85f, above));
        // Dividing x by 700 and y by 55 makes the noise change slowly across and quickly upwards.
        float n = clouds.fractal(x / 700.0f, y / 55.0f, 5) * 0.5f + 0.5f;
        float density = smooth(0.52f, 0.78f, n) * band;
        if (density > 0.0f) {
            // The light falls off with height and with horizontal distance from the sun, and the
            // sideways factor never drops below 0.4.
            float lit = std::clamp(1.0f - above * 1.6f, 0.0f, 1.0f) * (0.4f + 0.6f * std::exp(-std::fabs(x - sun.x) / 600.0f));
            float rim = smooth(0.5f, 0.7f, clouds.value(x / 240.0f, y / 30.0f + 3.0f) * 0.5f + 0.5f);
            Rgb body = mix({0.24f, 0.11f, 0.24f}, {0.95f, 0.45f, 0.38f}, lit);
            body = mix(body, {1.0f, 0.72f, 0.52f}, 0.45f * lit * rim);
            c = mix(c, body, density * 0.9f);
        }
        // The sun itself in front of the sky, dimmed where a cloud crosses it.
        if (withSun) {
            // The disc's edge is softened over 3 pixels: coverage is 1 inside radius 50.5 and 0
            // beyond 53.5.
            float disc = 1.0f - smooth(sunRadius - 1.5f, sunRadius + 1.5f, std::hypot(x - sun.x, y - sun.y));
            c = mix(c, {1.0f, 0.97f, 0.86f}, disc * (1.0f - 0.6f * density));
        }
        return c;
    };

    for (int py = 0; py < height; ++py) {
        float y = static_cast<float>(py) + 0.5f;
        for (int px = 0; px < width; ++px) {
            float x = static_cast<float>(px) + 0.5f;
            Rgb c;
            if (y < horizon) {
                c = sky(x, y, true);
            } else {
                // Water: the sky mirrored and darkened, broken by waves that
                // crowd together towards the horizon.
                float depth = y - horizon;
                // Sample spacing shrinks with depth, so the waves crowd together near the horizon.
                // The 6 keeps the first row from dividing by zero.
                float perspective = 1.0f / (depth + 6.0f);
                float wave = waves.fractal(x * perspective * 0.9f / 8.0f, std::sqrt(depth) * 1.1f, 3);
                // The wave shifts the mirrored row by up to 0.35 of the depth, capped at a depth
                // of 120 pixels, so the distortion grows towards the viewer.
                float mirrorY = horizon - depth - wave * std::min(depth, 120.0f) * 0.35f;
                // The sun's own reflection is the glitter path below.
                c = sky(x, std::clamp(mirrorY, 0.0f, horizon - 1.0f), false);
                // The water's brightness falls from 0.8 at the horizon towards 0.55, with blue
                // lifted slightly over red and green.
                float dark = 0.55f + 0.25f * std::exp(-depth / 120.0f);
                c = {c.r * dark * 0.92f, c.g * dark * 0.95f, c.b * dark * 1.05f};
                // The sun's glitter path widens towards the viewer.
                float spread = 18.0f + depth * 0.55f;
                float path = std::exp(-std::pow((x - sun.x) / spread, 2.0f));
                float sparkle = smooth(0.15f, 0.55f, waves.value(x * perspective * 3.0f, depth * 0.25f));
                float glitter = path * sparkle * (0.35f + 0.65f * std::exp(-depth / 300.0f));
                c = mix(c, {1.0f, 0.85f, 0.60f}, std::clamp(glitter, 0.0f, 1.0f));
                // A line of light along the horizon.
                c = mix(c, {1.0f, 0.75f, 0.50f}, 0.35f * std::exp(-depth / 3.0f));
            }
            // Low hills on the left and an island on the right, dark against the sky.
            float hills = 0.0f;
            // Hills rise only left of 47 percent of the width and reach full height by 30 percent.
            // The island is a parabola 120 pixels wide on each side of 86 percent.
            if (x < width * 0.47f)
                hills = 46.0f * smooth(width * 0.47f, width * 0.30f, x) * (0.6f + 0.4f * land.fractal(x / 260.0f, 0.5f, 4));
            float island = 20.0f * std::max(0.0f, 1.0f - std::pow((x - width * 0.86f) / 120.0f, 2.0f));
            float rise = std::max(hills, island);
            float top = horizon - rise;
            // The silhouette runs from its top down to one pixel below the horizon, and its top
            // pixel blends by how far y lies below top.
            if (rise > 0.0f && y >= top && y < horizon + 1.0f) {
                float edge = std::clamp(y - top, 0.0f, 1.0f);
                c = mix(c, {0.09f, 0.06f, 0.12f}, edge);
            }
            // A soft vignette, as a lens gives.
            float vx = (x / width - 0.5f) * 2.0f;
            float vy = (y / height - 0.5f) * 2.0f;
            // Corners are darkened by 22 percent and the middle of each edge by 11 percent,
            // because vx² + vy² is 2 at a corner and 1 at an edge's middle.
            float vignette = 1.0f - 0.22f * (vx * vx + vy * vy) * 0.5f;
            image.at(px, py, 0) = c.r * vignette;
            image.at(px, py, 1) = c.g * vignette;
            image.at(px, py, 2) = c.b * vignette;
        }
    }
    return image;
}

Image agedPaper(int width, int height)
{
    const Noise blotches(5);
    const Noise grain(71);
    const Noise rims(13);
    // The stains are drawn from this generator within the middle 60 percent of the width and the
    // middle 50 percent of the height, with radii of 45 to 75 pixels.
    Random random(1903);
    struct Stain {
        Point centre;
        float radius;
    };
    std::vector<Stain> stains;
    for (int i = 0; i < 2; ++i)
        stains.push_back({{random.uniform(0.2f, 0.8f) * width, random.uniform(0.25f, 0.75f) * height},
                          random.uniform(45.0f, 75.0f)});
    Image image(width, height, 3);
    const Rgb base{0.93f, 0.88f, 0.76f};
    const Rgb brown{0.60f, 0.44f, 0.26f};
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            float x = static_cast<float>(px) + 0.5f, y = static_cast<float>(py) + 0.5f;
            float cloud = blotches.fractal(x / 300.0f, y / 300.0f, 4);
            // Edges browned in from the border, unevenly.
            float edge = std::min({x, y, width - x, height - y});
            float ragged = edge + 18.0f * blotches.value(x / 50.0f + 9.0f, y / 50.0f);
            float burn = 1.0f - smooth(0.0f, 70.0f, ragged);
            float age = 0.10f + 0.07f * cloud + 0.55f * burn * burn;
            // Old cup rings: a faint ring, darker and uneven along its rim.
            for (const Stain& stain : stains) {
                float d = std::hypot(x - stain.centre.x, y - stain.centre.y);
                float angle = std::atan2(y - stain.centre.y, x - stain.centre.x);
                // The radius wobbles by 4 percent. Noise is sampled on a circle, so the wobble
                // meets itself after a full turn.
                float r = stain.radius * (1.0f + 0.04f * rims.value(std::cos(angle) * 2.0f, std::sin(angle) * 2.0f));
                // The rim is a thin Gaussian line about 2.5 pixels wide, plus a faint fill that
                // rises from the centre and drops off in the last 6 pixels inside the rim.
                float rim = std::exp(-std::pow((d - r) / 2.5f, 2.0f)) * (0.6f + 0.4f * rims.value(angle * 3.0f, 1.7f));
                float inside = 0.25f * (1.0f - smooth(r - 6.0f, r, d)) * smooth(0.0f, r, d);
                age += 0.20f * std::max(rim, 0.0f) + 0.08f * inside;
            }
            // age above 1 is clamped, so a heavy stain on the burnt edge stays plain brown.
            Rgb c = mix(base, brown, std::clamp(age, 0.0f, 1.0f));
            // Fine grain scales the brightness a little above or below 1.
            float fine = 1.0f + 0.012f * grain.fractal(x / 2.5f, y / 2.5f, 2);
            image.at(px, py, 0) = c.r * fine;
            image.at(px, py, 1) = c.g * fine;
            image.at(px, py, 2) = c.b * fine;
        }
    return image;
}

void drawCheckWithPlane(Mask& mask)
{
    // The plane flies off above the check's end, clear of it.
    mask.stroke({{12, 78}, {38, 104}, {74, 64}}, 13);
    // The plane is 52 units across, centred up and to the right of the check's end at (74, 64).
    drawPaperPlane(mask, {94, 36}, 52);
}

PictureRecipe whiteIcon(const std::string& name, int size, void (*draw)(Mask&))
{
    return {name, size, size, [=] {
                Picture picture(size, size);
                // The drawings use a 128-unit grid, so a 256-pixel icon gets a unit of 2.
                Mask mask(size, size, static_cast<float>(size) / 128.0f);
                draw(mask);
                picture.paint(mask, palette::white);
                return picture;
            }};
}

} // namespace

std::vector<PictureRecipe> minimalResourceRecipes(const Font& font)
{
    std::vector<PictureRecipe> recipes;
    // paintOpaque sets every alpha to 1, so savePng writes the background as RGB.
    recipes.push_back({"backgroundImage", 1920, 1280, [] {
                           Picture picture(1920, 1280);
                           picture.paintOpaque(sunset(1920, 1280));
                           return picture;
                       }});
    for (PictureRecipe& logo : loadingLogoRecipes(font))
        recipes.push_back(std::move(logo));
    // The recipe keeps a reference to font, so font must outlive the recipes returned.
    recipes.push_back({"letterPaperImage", 1000, 750, [&font] {
                           Picture picture(1000, 750);
                           picture.paintOpaque(agedPaper(1000, 750));
                           paintPaperLogo(picture, font);
                           return picture;
                       }});
    recipes.push_back(whiteIcon("increaseScaleIcon", 128, drawPlus));
    recipes.push_back(whiteIcon("decreaseScaleIcon", 128, drawMinus));
    recipes.push_back(whiteIcon("resetScaleIcon", 128, drawCircularArrow));
    recipes.push_back(whiteIcon("savePreferencesGearIcon", 128, drawGear));
    recipes.push_back(whiteIcon("letterContinueIcon", 256, drawCheckMark));
    recipes.push_back(whiteIcon("letterSendIcon", 256, drawCheckWithPlane));
    return recipes;
}

namespace {

Contour buttonShape()
{
    // The shape fills the whole 300 by 100 picture, with corners of radius 18.
    return roundedRectangle(0.0f, 0.0f, 300.0f, 100.0f, 18.0f);
}

} // namespace

std::vector<PictureRecipe> infoButtonRecipes(const Font& font)
{
    return {
        {"infoButtonFace", 300, 100, [] {
             Picture picture(300, 100);
             Mask shape(300, 100);
             shape.fill(buttonShape());
             // Dark purple, brightening towards a warm orange-pink at the
             // lower left, as if lit from that corner.
             picture.paint(shape, [](float x, float y) {
                 // This is the distance from the lower-left corner, stretched so it falls off
                 // faster upwards. t is 1 at the corner and about 0.05 at the top right, where d²
                 // times 3.2 is about 2.96.
                 float d = std::hypot(x * 0.8f, (100.0f - y) * 1.6f) / 300.0f;
                 float t = std::exp(-d * d * 3.2f);
                 Rgb dark{0.12f, 0.06f, 0.21f};
                 Rgb violet{0.40f, 0.15f, 0.46f};
                 Rgb warm{1.0f, 0.54f, 0.48f};
                 // t below 0.5 runs from dark to violet and t above it from violet to warm, so
                 // only the area near the corner approaches the warm colour.
                 Rgb c = t < 0.5f ? mix(dark, violet, t * 2.0f) : mix(violet, warm, (t - 0.5f) * 2.0f);
                 return Rgba{c.r, c.g, c.b, 1.0f};
             });
             // A faint light along the upper edge gives the face some relief.
             Mask edge(300, 100);
             // The highlight follows the top edge 1.5 pixels in: two corner arcs of radius 16.5
             // round the corner centres at 18, and the straight run between them.
             edge.stroke(arc({18, 18}, 16.5f, 180, 270), 1.2f);
             edge.stroke({{18, 1.5f}, {282, 1.5f}}, 1.2f);
             edge.stroke(arc({282, 18}, 16.5f, 270, 360), 1.2f);
             picture.paint(edge, Rgba{1.0f, 1.0f, 1.0f, 0.22f});
             return picture;
         }},
        {"infoButtonShade", 300, 100, [] {
             Picture picture(300, 100);
             Mask shape(300, 100);
             shape.fill(buttonShape());
             // The shade is the same shape in opaque black.
             picture.paint(shape, Rgba{0.0f, 0.0f, 0.0f});
             return picture;
         }},
        infoButtonLabelRecipe(font),
    };
}
