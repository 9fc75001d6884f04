// The interface icons: white pictures on a transparent ground, drawn on a
// grid of 128 units whatever their pixel size, with strokes of about 12
// units so that they still read at 16 pixels; the "off" twin of a toggle is
// the same drawing in dark grey.
#include <array>
#include <cmath>

#include "Pictures.h"
#include "Shapes.h"

namespace {

// Every drawing is in this 128-unit space. The mask unit is the picture's smaller side divided by
// this, so a 256-pixel icon has 2 pixels per unit.
constexpr float grid = 128.0f;
constexpr float stroke = 12.0f;
constexpr Point middle{64.0f, 64.0f};

using Drawing = std::function<void(Mask&)>;

Mask maskOf(int width, int height, const Drawing& draw)
{
    // For a 64 by 256 picture this would give a unit of 0.5, so the drop markers build their own
    // mask with unit 1.
    Mask mask(width, height, static_cast<float>(std::min(width, height)) / grid);
    draw(mask);
    return mask;
}

PictureRecipe single(const std::string& name, int size, Drawing draw, Rgba colour = palette::white)
{
    // Capturing by value copies name, size, draw and colour into the recipe, so it stays usable
    // after this call returns.
    return {name, size, size, [=] {
                Picture picture(size, size);
                picture.paint(maskOf(size, size, draw), colour);
                return picture;
            }};
}

// The white "on" icon is pushed first, then the same drawing in offGrey.
void pair(std::vector<PictureRecipe>& recipes, const std::string& on, const std::string& off, int size, const Drawing& draw)
{
    recipes.push_back(single(on, size, draw, palette::white));
    recipes.push_back(single(off, size, draw, palette::offGrey));
}

// A picture of several colours: the drawing paints its own layers.
PictureRecipe layered(const std::string& name, int width, int height, std::function<void(Picture&, float unit)> draw)
{
    return {name, width, height, [=] {
                Picture picture(width, height);
                // The drawing receives the pixel scale and builds its own masks at the picture's
                // size.
                draw(picture, static_cast<float>(std::min(width, height)) / grid);
                return picture;
            }};
}

// Rounds the corners of a filled polygon by the stroke's half width.
void roundedFill(Mask& mask, const Contour& contour, float rounding, Ink ink = Ink::Add)
{
    // The closed stroke over the fill's edge adds half the rounding on each side, which rounds the
    // corners and enlarges the shape by rounding / 2.
    mask.fill(contour, ink);
    mask.strokeClosed(contour, rounding, ink);
}

// The warning sign: a rounded yellow triangle with a dark exclamation mark.
void paintWarningSign(Picture& picture, float unit, Point centre, float size)
{
    // The triangle's height is 0.87 of its side, close to an equilateral triangle's. The apex sits
    // 0.55 of that height above the centre and the base 0.45 below it.
    const float h = size * 0.87f;
    Contour triangle{{centre.x, centre.y - h * 0.55f},
                     {centre.x + size * 0.5f, centre.y + h * 0.45f},
                     {centre.x - size * 0.5f, centre.y + h * 0.45f}};
    Mask sign(picture.width(), picture.height(), unit);
    roundedFill(sign, triangle, size * 0.11f);
    picture.paint(sign, palette::yellow);
    Mask mark(picture.width(), picture.height(), unit);
    // The bar runs from 0.18 h above the centre to 0.12 h below it, and the dot sits 0.29 h below.
    mark.stroke({{centre.x, centre.y - h * 0.18f}, {centre.x, centre.y + h * 0.12f}}, size * 0.11f);
    mark.disc({centre.x, centre.y + h * 0.29f}, size * 0.065f);
    picture.paint(mark, palette::ink);
}

// Cuts the outline of a badge (with a margin) out of a mask beneath it.
void cutBadgeRoom(Mask& mask, Point centre, float size)
{
    // This is the same triangle as paintWarningSign, with a rounding 14 units thicker, so a gap of
    // 7 units is cut all round the badge.
    const float h = size * 0.87f;
    Contour triangle{{centre.x, centre.y - h * 0.55f},
                     {centre.x + size * 0.5f, centre.y + h * 0.45f},
                     {centre.x - size * 0.5f, centre.y + h * 0.45f}};
    roundedFill(mask, triangle, size * 0.11f + 14.0f, Ink::Cut);
}

void drawEnvelope(Mask& mask)
{
    mask.fill(roundedRectangle(14, 28, 114, 100, 12));
    // The flap's V is cut out of the solid body, leaving a fold line through it.
    mask.stroke({{24, 40}, {64, 70}, {104, 40}}, 9, Ink::Cut);
}

// A chain of two links in a frame turned 45 degrees: u runs along the chain
// (up and to the right), v across it. Each link is a stadium round two cap
// centres; linked, the caps overlap and each link passes over the other at
// one of the two crossings.
Point chainPoint(float u, float v)
{
    // c is cos 45°. For example, u 10 and v 0 give (71.07, 56.93), up and to the right of the
    // middle.
    constexpr float c = 0.7071f;
    return {64.0f + (u + v) * c, 64.0f + (v - u) * c};
}

Contour chainLink(float capA, float capB, float radius)
{
    Contour points;
    // Half a circle round capA followed by the other half round capB. The straight sides come from
    // the jumps between the two halves.
    for (Point p : arc({0, 0}, radius, 90.0f, 270.0f))
        points.push_back(chainPoint(capA + p.x, p.y));
    for (Point p : arc({0, 0}, radius, -90.0f, 90.0f))
        points.push_back(chainPoint(capB + p.x, p.y));
    return points;
}

void drawChain(Mask& mask, bool linked)
{
    constexpr float radius = 15.0f;
    constexpr float width = 10.0f;
    // gap is how far each link's inner cap centre sits from the middle along the chain.
    const float gap = linked ? 8.0f : 14.0f;
    Mask first(mask.width(), mask.height(), mask.unit());
    Mask second(mask.width(), mask.height(), mask.unit());
    const Contour a = chainLink(-gap - 30.0f, -gap, radius);
    const Contour b = chainLink(gap, gap + 30.0f, radius);
    first.strokeClosed(a, width);
    second.strokeClosed(b, width);
    if (linked) {
        // The two cap circles of radius 15, centred at -8 and 8, meet where u is 0 and v is
        // ±sqrt(225 - 64), about ±12.7.
        const float v = std::sqrt(radius * radius - gap * gap);
        // Cuts a band 9 units wider than the over link's stroke from the under link, but only
        // within 12 units of the crossing, so the over link shows unbroken there.
        auto passOver = [&](Mask& under, const Contour& over, Point crossing) {
            Mask room(mask.width(), mask.height(), mask.unit());
            room.strokeClosed(over, width + 9.0f);
            Mask near(mask.width(), mask.height(), mask.unit());
            near.disc(crossing, 12.0f);
            room.intersect(near);
            under.combine(room, Ink::Cut);
        };
        // a passes over b at one crossing and b passes over a at the other, which makes the links
        // interlock.
        passOver(second, a, chainPoint(0.0f, -v));
        passOver(first, b, chainPoint(0.0f, v));
    } else {
        // Two short sparks across the break.
        mask.stroke({chainPoint(-3.0f, -24.0f), chainPoint(-6.0f, -34.0f)}, 7);
        mask.stroke({chainPoint(3.0f, 24.0f), chainPoint(6.0f, 34.0f)}, 7);
    }
    // The links are added only after their cuts, so each one keeps its own gaps.
    mask.combine(first);
    mask.combine(second);
}

void drawEye(Mask& mask)
{
    // Two arcs of radius 78, centred 56 units below and above the middle, meet in an almond
    // outline.
    Contour outline = joined({arc({64, 120}, 78, 226.0f, 314.0f), arc({64, 8}, 78, 46.0f, 134.0f)});
    mask.strokeClosed(outline, 10);
    mask.disc(middle, 21);
    // A small dot is cut up and to the right in the pupil.
    mask.disc({71, 57}, 6.5f, Ink::Cut);
}

void drawHiddenEye(Mask& mask)
{
    drawEye(mask);
    // A cut 24 units wide clears space round the slash, then a 12-unit slash is drawn inside it,
    // leaving 6 units clear on each side.
    mask.stroke({{22, 22}, {106, 106}}, stroke + 12, Ink::Cut);
    mask.stroke({{24, 24}, {104, 104}}, stroke);
}

void drawSheets(Mask& mask, bool plus)
{
    Contour back = roundedRectangle(16, 16, 80, 86, 10);
    Contour front = roundedRectangle(44, 42, 112, 112, 10);
    mask.strokeClosed(back, 10);
    // Cutting a rectangle larger than the front sheet hides the back sheet behind it before the
    // front outline is drawn.
    mask.fill(roundedRectangle(36, 34, 120, 120, 16), Ink::Cut);
    mask.strokeClosed(front, 10);
    if (plus) {
        mask.stroke({{78, 60}, {78, 94}}, 10);
        mask.stroke({{61, 77}, {95, 77}}, 10);
    } else {
        for (float y : {62.0f, 77.0f, 92.0f})
            mask.stroke({{60, y}, {y == 92.0f ? 82.0f : 96.0f, y}}, 7);
    }
}

void drawBin(Mask& mask)
{
    mask.stroke({{18, 32}, {110, 32}}, 11);
    // The handle is an open stroke of three segments above the lid.
    mask.stroke({{48, 30}, {50, 17}, {78, 17}, {80, 30}}, 9);
    mask.strokeClosed({{30, 44}, {98, 44}, {92, 112}, {36, 112}}, 10);
    mask.stroke({{54, 58}, {55, 98}}, 8);
    mask.stroke({{74, 58}, {73, 98}}, 8);
}

void drawOpenFolder(Mask& mask)
{
    mask.stroke({{20, 100}, {20, 30}, {50, 30}, {60, 40}, {100, 40}, {100, 50}}, 10);
    // The front flap is a slanted quadrilateral with rounded corners, drawn over the back outline.
    roundedFill(mask, {{34, 58}, {120, 58}, {102, 104}, {16, 104}}, 8);
}

void drawDynamicMask(Mask& mask)
{
    mask.ring({50, 52}, 34, 11);
    mask.strokeClosed(regularPolygon({80, 78}, 36, 6, 0.0f), 11);
}

void drawTrayArrow(Mask& mask)
{
    mask.stroke({{18, 78}, {18, 108}, {110, 108}, {110, 78}}, stroke);
    pathArrow(mask, {{64, 16}, {64, 84}}, stroke, 34);
}

void drawGhost(Mask& mask, Point centre, float height, Ink ink = Ink::Add)
{
    // Only an added ghost has its eyes cut, so a cut ghost leaves a plain hole.
    mask.fill(ghostBody(centre, height), ink);
    if (ink == Ink::Add) {
        GhostEyes eyes = ghostEyes(centre, height);
        mask.disc(eyes.left, eyes.radius, Ink::Cut);
        mask.disc(eyes.right, eyes.radius, Ink::Cut);
    }
}

void drawGhostHexagon(Mask& mask)
{
    mask.strokeClosed(regularPolygon(middle, 56, 6, -90.0f), 10);
    drawGhost(mask, {64, 66}, 58);
}

void drawHeart(Mask& mask)
{
    mask.fill(heart({64, 66}, 104));
}

void drawCross(Mask& mask)
{
    mask.stroke({{34, 34}, {94, 94}}, 14);
    mask.stroke({{94, 34}, {34, 94}}, 14);
}

void drawMagnifier(Mask& mask)
{
    mask.ring({54, 54}, 32, 12);
    mask.stroke({{80, 80}, {106, 106}}, 17);
}

void drawDoubleArrow(Mask& mask)
{
    mask.stroke({{22, 64}, {106, 64}}, stroke);
    arrowHead(mask, {18, 64}, {64, 64}, 30, stroke);
    arrowHead(mask, {110, 64}, {64, 64}, 30, stroke);
}

void drawHexagonChain(Mask& mask)
{
    const Point centres[] = {{30, 92}, {64, 64}, {98, 36}};
    // Three hexagons sit along the diagonal, 34 units apart in each direction.
    for (Point c : centres)
        mask.strokeClosed(regularPolygon(c, 22, 6, -90.0f), 9);
}

void drawCircleInSquare(Mask& mask)
{
    mask.strokeClosed(roundedRectangle(18, 18, 110, 110, 14), 11);
    mask.disc(middle, 26);
}

void drawRing(Mask& mask)
{
    mask.ring(middle, 42, 17);
}

void drawArrow(Mask& mask, bool right)
{
    float tip = right ? 108.0f : 20.0f;
    float tail = right ? 20.0f : 108.0f;
    mask.stroke({{tail, 64}, {tip, 64}}, stroke + 1);
    // Both the shaft and the head use stroke + 1, which is 13 units.
    arrowHead(mask, {tip, 64}, {tail, 64}, 44, stroke + 1);
}

void drawBlackHole(Mask& mask)
{
    Mask orbit(mask.width(), mask.height(), mask.unit());
    // The orbit is kept on its own mask so that the part behind the ring can be cut before it
    // joins the icon.
    orbit.strokeClosed(ellipse(middle, 58, 20, -22.0f), 8);
    // The orbit passes behind the ring above its long axis.
    Mask behind(mask.width(), mask.height(), mask.unit());
    behind.disc(middle, 34);
    Mask upper(mask.width(), mask.height(), mask.unit());
    // A rectangle over the upper half, tilted -22 degrees like the ellipse, limits the cut to the
    // half of the disc above the orbit's axis.
    upper.fill(rotated(rectangle(-20, -20, 148, 64), middle, -22.0f));
    behind.intersect(upper);
    orbit.combine(behind, Ink::Cut);
    mask.combine(orbit);
    // The ring is added last, over the front half of the orbit.
    mask.ring(middle, 24, 12);
}

void drawBurst(Mask& mask)
{
    for (int i = 0; i < 12; ++i) {
        float angle = 30.0f * static_cast<float>(i);
        // Even rays reach radius 56 with width 9 and odd rays reach 42 with width 7, alternating
        // every 30 degrees.
        float outer = i % 2 == 0 ? 56.0f : 42.0f;
        mask.stroke({polar(middle, 22, angle), polar(middle, outer, angle)}, i % 2 == 0 ? 9.0f : 7.0f);
    }
    mask.disc(middle, 10);
}

void drawAllArrow(Mask& mask, const Font& font)
{
    Outline letters = font.centredText(U"ALL", {64, 30}, 30, 0.08f);
    mask.fill(letters);
    // Stroking each glyph's outline thickens it by 1.75 units on every side.
    for (const Contour& contour : letters)
        mask.strokeClosed(contour, 3.5f);
    pathArrow(mask, {{64, 56}, {64, 110}}, stroke, 30);
}

void drawLayers(Mask& mask)
{
    roundedFill(mask, {{64, 18}, {112, 42}, {64, 66}, {16, 42}}, 8);
    mask.stroke({{16, 64}, {64, 88}, {112, 64}}, 10);
    mask.stroke({{16, 86}, {64, 110}, {112, 86}}, 10);
}

void drawPictureFrame(Mask& mask)
{
    mask.strokeClosed(roundedRectangle(14, 22, 114, 106, 10), 10);
    roundedFill(mask, {{28, 92}, {54, 58}, {72, 80}, {84, 68}, {100, 92}}, 5);
    mask.disc({88, 45}, 9);
}

void drawMonitorArrow(Mask& mask)
{
    mask.strokeClosed(roundedRectangle(14, 18, 114, 88, 8), 10);
    mask.stroke({{64, 92}, {64, 106}}, 10);
    mask.stroke({{40, 108}, {88, 108}}, 10);
    pathArrow(mask, {{38, 53}, {86, 53}}, 10, 22);
}

void drawPadlock(Mask& mask)
{
    // The shackle is a half circle of radius 24 whose ends run down to y 60, into the body.
    mask.stroke(joined({{{40, 60}}, arc({64, 48}, 24, 180, 360), {{88, 60}}}), 11);
    mask.fill(roundedRectangle(26, 58, 102, 114, 12));
    // The keyhole is a disc with a slot below it, both cut from the body.
    mask.disc({64, 80}, 8, Ink::Cut);
    mask.stroke({{64, 82}, {64, 98}}, 7, Ink::Cut);
}

void drawTwoCircularArrows(Mask& mask)
{
    arcArrow(mask, middle, 42, 160, 330, 11, 24);
    arcArrow(mask, middle, 42, -20, 150, 11, 24);
}

void drawFloppy(Mask& mask)
{
    roundedFill(mask, {{18, 18}, {92, 18}, {110, 36}, {110, 110}, {18, 110}}, 10);
    // The shutter is cut out, a small slot inside it is filled back in, and then the label area
    // below is cut.
    mask.fill(roundedRectangle(38, 18, 80, 44, 4), Ink::Cut);
    mask.fill(rectangle(64, 24, 73, 38));
    mask.fill(roundedRectangle(32, 64, 96, 104, 5), Ink::Cut);
}

// An open circular arrow round its pole.
void drawPolarArrow(Mask& mask)
{
    // The arc runs from 140 to 410 degrees, which covers 270 degrees and leaves a quarter open.
    arcArrow(mask, middle, 46, 140, 410, 12, 28);
    mask.disc(middle, 11);
}

void drawShrinkFrame(Mask& mask)
{
    for (int corner = 0; corner < 4; ++corner) {
        // sx and sy give each corner's direction. Corner 0 has its elbow at (16, 16) with arms to
        // (16, 40) and (40, 16).
        float sx = corner % 2 == 0 ? 1.0f : -1.0f;
        float sy = corner < 2 ? 1.0f : -1.0f;
        Point c{64 - sx * 48, 64 - sy * 48};
        mask.stroke({{c.x, c.y + sy * 24}, c, {c.x + sx * 24, c.y}}, 10);
    }
    mask.fill(roundedRectangle(50, 50, 78, 78, 4));
    pathArrow(mask, {{30, 30}, {46, 46}}, 8, 14);
    pathArrow(mask, {{98, 98}, {82, 82}}, 8, 14);
}

void drawMoon(Mask& mask)
{
    mask.disc({62, 66}, 46);
    // A larger disc cut up and to the right leaves a crescent.
    mask.disc({88, 44}, 40, Ink::Cut);
}

void drawWindowPanes(Mask& mask)
{
    mask.strokeClosed(roundedRectangle(14, 20, 114, 108, 10), 10);
    mask.fill(roundedRectangle(14, 20, 114, 44, 10));
    mask.stroke({{56, 44}, {56, 108}}, 9);
    mask.stroke({{56, 76}, {114, 76}}, 9);
}

void drawBinoculars(Mask& mask)
{
    mask.fill(roundedRectangle(14, 52, 60, 108, 22));
    mask.fill(roundedRectangle(68, 52, 114, 108, 22));
    mask.fill(rectangle(54, 60, 74, 80));
    mask.fill(roundedRectangle(24, 26, 50, 56, 5));
    mask.fill(roundedRectangle(78, 26, 104, 56, 5));
    mask.disc({37, 86}, 11, Ink::Cut);
    mask.disc({91, 86}, 11, Ink::Cut);
}

void drawStar(Mask& mask)
{
    roundedFill(mask, star({64, 68}, 56, 24, 5, -90.0f), 8);
}

void drawCamera(Mask& mask)
{
    mask.fill(roundedRectangle(12, 38, 116, 106, 12));
    mask.fill(roundedRectangle(42, 24, 86, 44, 6));
    mask.disc({64, 72}, 25, Ink::Cut);
    mask.disc({64, 72}, 15);
    mask.fill(roundedRectangle(94, 48, 106, 56, 2), Ink::Cut);
}

// The drop markers are 64 x 256: a full-height bar and a chevron beside it.
void drawDropMarker(Mask& mask, bool before)
{
    // "Before" puts the bar at x 48 with the chevron pointing left to x 10. "After" mirrors it,
    // with the bar at 16 and the tip at 54.
    float bar = before ? 48.0f : 16.0f;
    mask.stroke({{bar, 14}, {bar, 242}}, 10);
    float tipX = before ? 10.0f : 54.0f;
    float backX = before ? 34.0f : 30.0f;
    mask.stroke({{backX, 100}, {tipX, 128}, {backX, 156}}, 10);
}

void drawGearGhost(Mask& mask)
{
    mask.fill(gear(middle, 58, 46, 8, 0.0f));
    // The hub is cut wide, to radius 34, to leave room for the ghost drawn inside it.
    mask.disc(middle, 34, Ink::Cut);
    drawGhost(mask, {64, 65}, 40);
}

void drawGlobe(Mask& mask)
{
    mask.ring(middle, 50, 9);
    mask.strokeClosed(ellipse(middle, 21, 50, 0.0f), 7);
    mask.stroke({{14, 64}, {114, 64}}, 7);
    for (float y : {38.0f, 90.0f}) {
        // Each latitude line stops at the outline. At 26 units from the middle, half is sqrt(2500
        // - 676), about 42.7.
        float half = std::sqrt(50.0f * 50.0f - (y - 64.0f) * (y - 64.0f));
        mask.stroke({{64 - half, y}, {64 + half, y}}, 6);
    }
}

void drawMirroredPanels(Mask& mask)
{
    mask.strokeClosed(roundedRectangle(12, 24, 58, 104, 8), 9);
    mask.strokeClosed(roundedRectangle(70, 24, 116, 104, 8), 9);
    roundedFill(mask, {{24, 90}, {47, 90}, {47, 42}}, 4);
    roundedFill(mask, {{104, 90}, {81, 90}, {81, 42}}, 4);
}

Rgba hue(float degrees, float saturation)
{
    auto channel = [&](float offset) {
        // A piecewise-linear hue wheel where offsets 5, 3 and 1 give red, green and blue. At 0
        // degrees red is 1 and the other two are 1 - saturation, so saturation 0 gives white. fmod
        // keeps the sign, so callers pass angles from 0 upwards.
        float k = std::fmod(degrees / 60.0f + offset, 6.0f);
        float v = 1.0f - std::max(0.0f, std::min({k, 4.0f - k, 1.0f}));
        return 1.0f - saturation * (1.0f - v);
    };
    return {channel(5.0f), channel(3.0f), channel(1.0f)};
}

PictureRecipe gradientHexagon(const std::string& name, Rgba colour)
{
    return layered(name, 128, 128, [colour](Picture& picture, float unit) {
        Mask fill(picture.width(), picture.height(), unit);
        roundedFill(fill, regularPolygon(middle, 50, 6, -90.0f), 8);
        picture.paint(fill, [&](float, float y) {
            // Dividing by unit turns the pixel y back into design units. Alpha fades from 1 at y
            // 14 to 0.15 at y 114 and below.
            float t = std::clamp((y / unit - 14.0f) / 100.0f, 0.0f, 1.0f);
            return Rgba{colour.r, colour.g, colour.b, 1.0f - 0.85f * t};
        });
        Mask edge(picture.width(), picture.height(), unit);
        // The edge at radius 52 sits just outside the fill at 50 and frames the fade in full
        // colour.
        edge.strokeClosed(regularPolygon(middle, 52, 6, -90.0f), 8);
        picture.paint(edge, colour);
    });
}

PictureRecipe depthBadge(const std::string& name, const std::u32string& digits, Rgba colour, const Font& font)
{
    // The text outline is built once, when the recipe is made, and copied into the lambda, so the
    // lambda holds no reference to font.
    Outline text = font.centredText(digits, {64, 64}, 44, 0.04f);
    return layered(name, 128, 128, [=](Picture& picture, float unit) {
        Mask badge(picture.width(), picture.height(), unit);
        badge.fill(roundedRectangle(8, 26, 120, 102, 18));
        picture.paint(badge, colour);
        Mask letters(picture.width(), picture.height(), unit);
        letters.fill(text);
        for (const Contour& contour : text)
            letters.strokeClosed(contour, 4);
        picture.paint(letters, palette::white);
    });
}

// The tour pointers are 256 pixels wide and drawn thinner than the icons.
constexpr float tourStroke = 7.0f;

void drawTourArrow(Mask& mask, const Contour& path)
{
    // Tour pointers use the thinner 7-unit stroke with a 30-unit head.
    pathArrow(mask, path, tourStroke, 30);
}

Contour mirroredX(Contour points)
{
    // Mirrors across the grid's vertical centre line, so x 20 becomes 108.
    for (Point& p : points)
        p.x = grid - p.x;
    return points;
}

void drawDoubleChevron(Mask& mask, bool next)
{
    Contour near{{70, 30}, {36, 64}, {70, 98}};
    Contour far{{100, 30}, {66, 64}, {100, 98}};
    // The "previous" chevrons point left, and "next" mirrors them to point right.
    mask.stroke(next ? mirroredX(near) : near, 13);
    mask.stroke(next ? mirroredX(far) : far, 13);
}

void drawSavedArrow(Mask& mask)
{
    pathArrow(mask, {{64, 14}, {64, 90}}, stroke, 36);
    mask.stroke({{20, 112}, {108, 112}}, stroke);
}

PictureRecipe withWarning(const std::string& name, int size, Drawing draw)
{
    return layered(name, size, size, [draw](Picture& picture, float unit) {
        // The badge sits at the lower right, and the room cut round it keeps the drawing away from
        // the sign.
        constexpr Point badge{96, 92};
        constexpr float badgeSize = 48;
        Mask mask(picture.width(), picture.height(), unit);
        draw(mask);
        cutBadgeRoom(mask, badge, badgeSize);
        picture.paint(mask, palette::white);
        // The sign is painted after the white drawing, so it lies on top.
        paintWarningSign(picture, unit, badge, badgeSize);
    });
}

} // namespace

void drawPlus(Mask& mask)
{
    mask.stroke({{64, 22}, {64, 106}}, 14);
    mask.stroke({{22, 64}, {106, 64}}, 14);
}

void drawMinus(Mask& mask)
{
    mask.stroke({{22, 64}, {106, 64}}, 14);
}

void drawCircularArrow(Mask& mask)
{
    arcArrow(mask, {64, 66}, 42, -70, 215, stroke, 28);
}

void drawGear(Mask& mask)
{
    mask.fill(gear(middle, 56, 42, 8, 22.5f));
    mask.disc(middle, 18, Ink::Cut);
}

void drawCheckMark(Mask& mask)
{
    mask.stroke({{24, 68}, {52, 94}, {106, 36}}, 14);
}

void drawPaperPlane(Mask& mask, Point centre, float size)
{
    // Maps the 128-unit plane drawing, centred at 64 and 104 units across, onto the given centre
    // and size. At size 52, a point 52 units from 64 lands 26 units from the centre.
    auto at = [&](float x, float y) { return Point{centre.x + (x - 64) * size / 104, centre.y + (y - 64) * size / 104}; };
    Contour plane{at(12, 58), at(116, 14), at(84, 112), at(60, 74)};
    roundedFill(mask, plane, 6 * size / 104);
    // A cut line from the fold point towards the nose splits the wing.
    mask.stroke({at(60, 74), at(112, 18)}, 6 * size / 104, Ink::Cut);
}

std::vector<PictureRecipe> interfaceElementRecipes(const Font& font)
{
    std::vector<PictureRecipe> r;
    // Each status icon paints a coloured disc, then a white mark from a second mask.
    r.push_back(layered("statusOkIcon", 128, 128, [](Picture& picture, float unit) {
        Mask disc(128, 128, unit);
        disc.disc(middle, 54);
        picture.paint(disc, palette::green);
        Mask check(128, 128, unit);
        check.stroke({{38, 66}, {56, 84}, {90, 46}}, 13);
        picture.paint(check, palette::white);
    }));
    r.push_back(layered("statusWarningIcon", 128, 128, [](Picture& picture, float unit) {
        paintWarningSign(picture, unit, {64, 62}, 108);
    }));
    r.push_back(layered("statusErrorIcon", 128, 128, [](Picture& picture, float unit) {
        Mask disc(128, 128, unit);
        disc.disc(middle, 54);
        picture.paint(disc, palette::red);
        Mask cross(128, 128, unit);
        cross.stroke({{44, 44}, {84, 84}}, 13);
        cross.stroke({{84, 44}, {44, 84}}, 13);
        picture.paint(cross, palette::white);
    }));
    r.push_back(single("privacyIcon", 128, [](Mask& mask) {
        // The right half is a straight top edge followed by a cubic curve down to the point.
        // Reversing and mirroring it gives the left half running back up, whose first and last
        // points duplicate the right half's ends and are dropped.
        Contour right = joined({{{64, 12}, {106, 26}}, cubic({106, 58}, {106, 86}, {90, 104}, {64, 116})});
        Contour left = mirroredX(reversed(right));
        Contour shield = joined({right, {left.begin() + 1, left.end() - 1}});
        roundedFill(mask, shield, 6);
        mask.disc({64, 47}, 12, Ink::Cut);
        // A head and shoulders are cut from the shield.
        mask.fill(joined({arc({64, 90}, 23, 180, 360), {{87, 91}, {41, 91}}}), Ink::Cut);
    }));
    pair(r, "lettersOnIcon", "lettersOffIcon", 128, drawEnvelope);
    r.push_back(single("linkedIcon", 128, [](Mask& mask) { drawChain(mask, true); }));
    r.push_back(single("unlinkedIcon", 128, [](Mask& mask) { drawChain(mask, false); }));
    // The rainbow's bands; off, the same bands in two dark greys by turns.
    auto rainbow = [](std::array<Rgba, 6> bands) {
        return [bands](Picture& picture, float unit) {
            for (int i = 0; i < 6; ++i) {
                Mask band(128, 128, unit);
                // Six arcs, 7.2 units apart and 7.6 wide, so neighbouring bands overlap by 0.4.
                band.stroke(arc({64, 94}, 58.0f - 7.2f * static_cast<float>(i), 180, 360), 7.6f);
                picture.paint(band, bands[static_cast<size_t>(i)]);
            }
        };
    };
    const Rgba darker{0.22f, 0.22f, 0.24f};
    r.push_back(layered("dispersionOnIcon", 128, 128,
                        rainbow({Rgba{0.93f, 0.25f, 0.25f}, Rgba{1.0f, 0.58f, 0.16f}, Rgba{1.0f, 0.88f, 0.22f},
                                 Rgba{0.35f, 0.80f, 0.35f}, Rgba{0.25f, 0.55f, 0.95f}, Rgba{0.58f, 0.36f, 0.90f}})));
    r.push_back(layered("dispersionOffIcon", 128, 128,
                        rainbow({palette::offGrey, darker, palette::offGrey, darker, palette::offGrey, darker})));
    r.push_back(single("visibleIcon", 128, drawEye));
    r.push_back(single("hiddenIcon", 128, drawHiddenEye));
    r.push_back(single("duplicateIcon", 128, [](Mask& mask) { drawSheets(mask, true); }));
    r.push_back(single("deleteIcon", 128, drawBin));
    r.push_back(single("addIcon", 128, drawPlus));
    r.push_back(single("folderIcon", 128, drawOpenFolder));
    pair(r, "dynamicMaskOnIcon", "dynamicMaskOffIcon", 128, drawDynamicMask);
    r.push_back(single("saveIcon", 128, drawTrayArrow));
    pair(r, "generateGhostsOnIcon", "generateGhostsOffIcon", 128, drawGhostHexagon);
    r.push_back(single("favoriteOnIcon", 128, drawHeart, palette::heartRed));
    r.push_back(single("favoriteOffIcon", 128, drawHeart, palette::offGrey));
    r.push_back(single("resetIcon", 128, drawCircularArrow));
    r.push_back(single("checkOnIcon", 128, drawCheckMark));
    r.push_back(single("checkOffIcon", 128, drawCross, palette::offGrey));
    pair(r, "magnifierOnIcon", "magnifierOffIcon", 128, drawMagnifier);
    pair(r, "interpolateOnIcon", "interpolateOffIcon", 128, drawDoubleArrow);
    r.push_back(single("multiGhostIcon", 128, drawHexagonChain));
    pair(r, "insideMaskOnIcon", "insideMaskOffIcon", 128, drawCircleInSquare);
    pair(r, "outsideMaskOnIcon", "outsideMaskOffIcon", 128, drawRing);
    r.push_back(single("arrowRightIcon", 128, [](Mask& mask) { drawArrow(mask, true); }));
    r.push_back(single("arrowLeftIcon", 128, [](Mask& mask) { drawArrow(mask, false); }));
    // At 512 pixels, the unit is 4.
    r.push_back(single("swatchIcon", 512, [](Mask& mask) { mask.fill(roundedRectangle(4, 4, 124, 124, 18)); }));
    pair(r, "blackHoleOnIcon", "blackHoleOffIcon", 128, drawBlackHole);
    pair(r, "centerLinesOnIcon", "centerLinesOffIcon", 128, drawBurst);
    r.push_back(single("copyIcon", 128, [](Mask& mask) { drawSheets(mask, false); }));
    // This recipe, like logoImage, keeps a reference to font, so font must outlive the returned
    // recipes.
    r.push_back(single("saveAllIcon", 128, [&font](Mask& mask) { drawAllArrow(mask, font); }));
    pair(r, "combineOnIcon", "combineOffIcon", 128, drawLayers);
    pair(r, "overrideOnIcon", "overrideOffIcon", 128, drawPictureFrame);
    r.push_back(single("setOutputIcon", 128, drawMonitorArrow));
    r.push_back(single("stageLockedIcon", 128, drawPadlock));
    r.push_back(single("reloadIcon", 128, drawTwoCircularArrows));
    r.push_back(single("sendIcon", 128, [](Mask& mask) { drawPaperPlane(mask, middle, 104); }));
    r.push_back(single("savePreferencesIcon", 128, drawFloppy));
    pair(r, "polarOnIcon", "polarOffIcon", 128, drawPolarArrow);
    r.push_back(single("mipmapsIcon", 128, drawShrinkFrame));
    pair(r, "darkTitleBarOnIcon", "darkTitleBarOffIcon", 128, drawMoon);
    r.push_back(single("preferencesIcon", 128, drawGear));
    r.push_back(single("resolutionIcon", 128, drawWindowPanes));
    r.push_back(single("tourIcon", 128, drawBinoculars));
    r.push_back(single("preferredDeviceIcon", 128, drawStar, palette::yellow));
    r.push_back(single("notPreferredDeviceIcon", 128, drawStar, palette::offGrey));
    r.push_back(layered("logoImage", 1024, 512, [&font](Picture& picture, float) { paintLogo(picture, font); }));
    r.push_back(single("renderPreviewsIcon", 128, drawCamera));
    for (bool before : {true, false})
        r.push_back({before ? "dropBeforeIcon" : "dropAfterIcon", 64, 256, [before] {
                         Picture picture(64, 256);
                         // With unit 1, the marker's coordinates are already pixels of the 64 by
                         // 256 picture.
                         Mask mask(64, 256, 1.0f);
                         drawDropMarker(mask, before);
                         picture.paint(mask, palette::white);
                         return picture;
                     }});
    r.push_back(single("ghostGeneralIcon", 128, drawGearGhost));
    // At 116 pixels, the unit is 116/128, about 0.91.
    r.push_back(single("transformIcon", 116, drawGlobe));
    r.push_back(layered("appearanceIcon", 128, 128, [](Picture& picture, float unit) {
        Mask wheel(128, 128, unit);
        wheel.disc(middle, 54);
        picture.paint(wheel, [unit](float x, float y) {
            float dx = x / unit - 64.0f, dy = y / unit - 64.0f;
            // The angle in degrees is 0 at the top and grows clockwise on screen, where y points
            // down. atan2 gives -90..270 after the offset, and negative values are lifted into
            // 0..360.
            float angle = std::atan2(dy, dx) * 57.29578f + 90.0f;
            if (angle < 0.0f)
                angle += 360.0f;
            // Saturation grows from white at the centre to full colour 46 units out, inside the
            // disc's radius of 54.
            return hue(angle, std::clamp(std::hypot(dx, dy) / 46.0f, 0.0f, 1.0f));
        });
    }));
    pair(r, "preventTilingOnIcon", "preventTilingOffIcon", 128, drawMirroredPanels);
    r.push_back(gradientHexagon("gradientOnIcon", palette::white));
    r.push_back(gradientHexagon("gradientOffIcon", palette::offGrey));
    r.push_back(depthBadge("depth8Icon", U"8", palette::green, font));
    r.push_back(depthBadge("depth16Icon", U"16", palette::blue, font));
    r.push_back(depthBadge("depth32Icon", U"32", palette::red, font));
    // The tour pictures are 256 pixels, so the unit is 2 and the 128-unit paths fill them.
    r.push_back(single("tourArrowLeftIcon", 256, [](Mask& mask) { drawTourArrow(mask, {{112, 64}, {16, 64}}); }));
    r.push_back(single("tourArrowRightIcon", 256, [](Mask& mask) { drawTourArrow(mask, {{16, 64}, {112, 64}}); }));
    const Contour upLeft = cubic({104, 112}, {104, 60}, {70, 28}, {20, 22});
    r.push_back(single("tourArrowUpLeftIcon", 256, [upLeft](Mask& mask) { drawTourArrow(mask, upLeft); }));
    // The up-right pointer is the up-left curve mirrored.
    r.push_back(single("tourArrowUpRightIcon", 256, [upLeft](Mask& mask) { drawTourArrow(mask, mirroredX(upLeft)); }));
    r.push_back(single("tourArrowDownRightIcon", 256, [](Mask& mask) {
        drawTourArrow(mask, cubic({22, 18}, {24, 70}, {58, 102}, {108, 106}));
    }));
    r.push_back(single("tourPreviousIcon", 256, [](Mask& mask) { drawDoubleChevron(mask, false); }));
    r.push_back(single("tourNextIcon", 256, [](Mask& mask) { drawDoubleChevron(mask, true); }));
    r.push_back(single("tourCloseIcon", 256, drawCross, palette::red));
    r.push_back(single("savedIcon", 256, drawSavedArrow));
    // The failed icons are the save and load drawings with room cut for a warning badge at the
    // lower right.
    r.push_back(withWarning("saveFailedIcon", 256, drawSavedArrow));
    r.push_back(single("loadedIcon", 256, drawOpenFolder));
    r.push_back(withWarning("loadFailedIcon", 256, drawOpenFolder));
    return r;
}
