/*
 * Builds outlines and stroke paths as sampled point lists. arc is the base sampler: circle,
 * roundedRectangle, gear and ghostBody all take their curved parts from it. polar places each
 * point with y pointing down, so growing angles turn clockwise on screen, and rotated and ellipse
 * turn the same way. The transforms take a contour by value and return the changed copy, leaving
 * the caller's contour alone. The arrow helpers draw into a Mask: pathArrow strokes the path,
 * picks a direction point and hands the tip to arrowHead, which strokes the two legs.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Radians per degree; every angle here is given in degrees and converted only at the sine and
// cosine calls.
constexpr float degree = std::numbers::pi_v<float> / 180.0f;
}

Point polar(Point centre, float radius, float degrees)
{
    // With y down, 90 degrees lands at (centre.x, centre.y + radius), below the centre.
    return {centre.x + radius * std::cos(degrees * degree), centre.y + radius * std::sin(degrees * degree)};
}

Contour arc(Point centre, float radius, float fromDegrees, float toDegrees)
{
    // Fine enough for the 1024-pixel logo: a chord strays 0.02 pixels at most.
    int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(toDegrees - fromDegrees) * 1.5f)));
    Contour points;
    // There are steps + 1 points, both ends included. A 90-degree corner gets ceil(90 * 1.5) = 135
    // steps and so 136 points. A zero span still gets 2 steps: three equal points.
    for (int i = 0; i <= steps; ++i)
        points.push_back(polar(centre, radius, fromDegrees + (toDegrees - fromDegrees) * static_cast<float>(i) / steps));
    return points;
}

Contour circle(Point centre, float radius)
{
    Contour points = arc(centre, radius, 0.0f, 360.0f);
    // At 360 degrees the last point repeats the first: 540 steps give 541 points, and dropping the
    // last leaves 540 distinct ones.
    points.pop_back();
    return points;
}

Contour rectangle(float x0, float y0, float x1, float y1)
{
    // The corners run top-left, top-right, bottom-right, bottom-left, which is clockwise on
    // screen.
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Contour roundedRectangle(float x0, float y0, float x1, float y1, float radius)
{
    // The radius is capped at half the shorter side. A 100 x 40 box asked for radius 30 gets 20,
    // so its ends become semicircles. An inverted box makes the cap negative.
    radius = std::min({radius, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    if (radius <= 0.0f)
        return rectangle(x0, y0, x1, y1);
    // Four quarter arcs, clockwise from the top-right corner. Each straight edge is the gap from
    // one arc's end to the next arc's start, e.g. from (x1, y0 + r) down to (x1, y1 - r).
    return joined({arc({x1 - radius, y0 + radius}, radius, -90.0f, 0.0f),
                   arc({x1 - radius, y1 - radius}, radius, 0.0f, 90.0f),
                   arc({x0 + radius, y1 - radius}, radius, 90.0f, 180.0f),
                   arc({x0 + radius, y0 + radius}, radius, 180.0f, 270.0f)});
}

Contour regularPolygon(Point centre, float radius, int corners, float rotationDegrees)
{
    Contour points;
    // The corners are evenly spaced from rotationDegrees on. Zero corners give an empty contour.
    for (int i = 0; i < corners; ++i)
        points.push_back(polar(centre, radius, rotationDegrees + 360.0f * static_cast<float>(i) / corners));
    return points;
}

Contour star(Point centre, float outerRadius, float innerRadius, int points, float rotationDegrees)
{
    Contour result;
    // Even indices sit on the outer radius and odd ones on the inner. Five points give ten
    // vertices, 36 degrees apart.
    for (int i = 0; i < points * 2; ++i)
        result.push_back(polar(centre, i % 2 == 0 ? outerRadius : innerRadius,
                               rotationDegrees + 180.0f * static_cast<float>(i) / points));
    return result;
}

Contour heart(Point centre, float size)
{
    // The classic heart curve spans 32 across and about 29 down, its middle
    // a little above the point where the lobes meet.
    Contour points;
    // The curve's x runs from -16 to 16, so s maps that 32-unit width onto size.
    const float s = size / 32.0f;
    for (int i = 0; i < 360; ++i) {
        float t = static_cast<float>(i) * degree;
        float x = 16.0f * std::pow(std::sin(t), 3.0f);
        float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        // y is negated because the curve's y points up. Its y runs from -17 (the tip, t = 180) to
        // about 12. Adding 2.5 centres it: the dip between the lobes (t = 0, y = 5) lands 7.5 s
        // above the centre and the tip 14.5 s below.
        points.push_back({centre.x + x * s, centre.y - (y + 2.5f) * s});
    }
    return points;
}

Contour reversed(Contour contour)
{
    // The points run the other way round; the shape is unchanged.
    std::reverse(contour.begin(), contour.end());
    return contour;
}

Contour translated(Contour contour, float dx, float dy)
{
    for (Point& p : contour) {
        p.x += dx;
        p.y += dy;
    }
    return contour;
}

Outline translated(Outline outline, float dx, float dy)
{
    // Each contour is moved into the Contour overload and assigned back in place.
    for (Contour& contour : outline)
        contour = translated(std::move(contour), dx, dy);
    return outline;
}

Contour scaled(Contour contour, Point origin, float factor)
{
    for (Point& p : contour)
        p = {origin.x + (p.x - origin.x) * factor, origin.y + (p.y - origin.y) * factor};
    return contour;
}

Contour rotated(Contour contour, Point origin, float degrees)
{
    float c = std::cos(degrees * degree);
    float s = std::sin(degrees * degree);
    for (Point& p : contour) {
        float dx = p.x - origin.x;
        float dy = p.y - origin.y;
        // Positive degrees turn clockwise on screen, as in polar: (1, 0) turned by 90 becomes (0,
        // 1).
        p = {origin.x + dx * c - dy * s, origin.y + dx * s + dy * c};
    }
    return contour;
}

Contour joined(std::initializer_list<Contour> parts)
{
    Contour points;
    for (const Contour& part : parts)
        points.insert(points.end(), part.begin(), part.end());
    return points;
}

Contour quadratic(Point a, Point control, Point b)
{
    Contour points;
    constexpr int steps = 24;
    for (int i = 0; i <= steps; ++i) {
        // t runs from 0 to 1 inclusive over 25 points, so the first point is a and the last is b.
        float t = static_cast<float>(i) / steps;
        float u = 1.0f - t;
        points.push_back({u * u * a.x + 2 * u * t * control.x + t * t * b.x,
                          u * u * a.y + 2 * u * t * control.y + t * t * b.y});
    }
    return points;
}

Contour cubic(Point a, Point c1, Point c2, Point b)
{
    Contour points;
    constexpr int steps = 32;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        float u = 1.0f - t;
        // These are the Bernstein weights; they sum to 1, and 33 points are produced from a to b.
        float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        points.push_back({w0 * a.x + w1 * c1.x + w2 * c2.x + w3 * b.x, w0 * a.y + w1 * c1.y + w2 * c2.y + w3 * b.y});
    }
    return points;
}

// The engine's ghost sits in a 256 square: head of radius 72 round (128, 104),
// sides straight down, a hem of three scallops at 196 +- 14, eyes of radius
// 13 at (100, 106) and (156, 106). Here it is scaled to the box asked for.
Contour ghostBody(Point centre, float height)
{
    const float s = height / 182.0f; // from the head's top (32) to the lowest hem (210)
    // at maps the 256-square figure so that (128, 121), midway between 32 and 210, lands on centre
    // and sizes scale by s. With height 182, s is 1 and the figure keeps its native size.
    auto at = [&](float x, float y) { return Point{centre.x + (x - 128.0f) * s, centre.y + (y - 121.0f) * s}; };
    Contour points;
    // The arc from 180 to 360 degrees passes 270, which is the top (y = 32). It runs from (56,
    // 104) over to (200, 104).
    for (Point p : arc({128.0f, 104.0f}, 72.0f, 180.0f, 360.0f))
        points.push_back(at(p.x, p.y));
    constexpr int hemSteps = 72;
    // The hem runs right to left, carrying on from the head's right end. At x = 200 and x = 56 the
    // phase is a whole number of turns, so y = 210: the sides drop straight from 104 to 210. Three
    // periods of 48 units rise to 182 at x = 80, 128 and 176.
    for (int i = 0; i <= hemSteps; ++i) {
        float x = 200.0f - 144.0f * static_cast<float>(i) / hemSteps;
        float phase = (x - 56.0f) / 144.0f * 3.0f * 2.0f * std::numbers::pi_v<float>;
        points.push_back(at(x, 196.0f + 14.0f * std::cos(phase)));
    }
    return points;
}

GhostEyes ghostEyes(Point centre, float height)
{
    const float s = height / 182.0f;
    auto at = [&](float x, float y) { return Point{centre.x + (x - 128.0f) * s, centre.y + (y - 121.0f) * s}; };
    // The eyes use the same mapping and scale, so they fit the body drawn with the same centre and
    // height.
    return {at(100.0f, 106.0f), at(156.0f, 106.0f), 13.0f * s};
}

Contour ellipse(Point centre, float rx, float ry, float rotationDegrees)
{
    Contour points;
    float c = std::cos(rotationDegrees * degree);
    float s = std::sin(rotationDegrees * degree);
    // 540 samples, two thirds of a degree apart, with the ellipse turned clockwise on screen by
    // rotationDegrees.
    for (int i = 0; i < 540; ++i) {
        float t = static_cast<float>(i) * (360.0f / 540.0f) * degree;
        float x = rx * std::cos(t);
        float y = ry * std::sin(t);
        points.push_back({centre.x + x * c - y * s, centre.y + x * s + y * c});
    }
    return points;
}

Contour gear(Point centre, float outerRadius, float innerRadius, int teeth, float rotationDegrees)
{
    // Each tooth takes 45% of its pitch at the top and widens towards the
    // root, like a cut gear.
    Contour points;
    const float pitch = 360.0f / static_cast<float>(teeth);
    for (int i = 0; i < teeth; ++i) {
        // For each tooth the top arc covers ±18% of the pitch around its middle, then the root arc
        // covers +30% to +70%. The straight joins, 12% wide on each side, form the sloping flanks.
        // With 12 teeth the pitch is 30 degrees: the top spans ±5.4 degrees and the root runs from
        // 9 to 21 degrees. Zero teeth give an empty contour.
        float middle = rotationDegrees + pitch * static_cast<float>(i);
        Contour top = arc(centre, outerRadius, middle - pitch * 0.18f, middle + pitch * 0.18f);
        Contour root = arc(centre, innerRadius, middle + pitch * 0.30f, middle + pitch * 0.70f);
        points.insert(points.end(), top.begin(), top.end());
        points.insert(points.end(), root.begin(), root.end());
    }
    return points;
}

void arrowHead(Mask& mask, Point tip, Point from, float length, float width, Ink ink)
{
    float dx = tip.x - from.x;
    float dy = tip.y - from.y;
    float d = std::hypot(dx, dy);
    // When tip equals from there is no direction to point along, so nothing is drawn.
    if (d <= 0.0f)
        return;
    dx /= d;
    dy /= d;
    // Legs at 42 degrees either side of the way back.
    constexpr float c = 0.743f, s = 0.669f;
    // Each leg is the backward direction turned 42 degrees one way or the other and scaled by
    // length. Pointing right with length 10, the left leg ends at (tip.x - 7.43, tip.y - 6.69),
    // above the tip, and the right leg at (tip.x - 7.43, tip.y + 6.69).
    Point left{tip.x - length * (dx * c - dy * s), tip.y - length * (dy * c + dx * s)};
    Point right{tip.x - length * (dx * c + dy * s), tip.y - length * (dy * c - dx * s)};
    // Both legs are stroked as one open polyline through the tip, so they meet in a single joint
    // there.
    mask.stroke({left, tip, right}, width, ink);
}

void arcArrow(Mask& mask, Point centre, float radius, float fromDegrees, float toDegrees, float width, float head)
{
    // The arc ends at toDegrees, so the head sits there and points along the arc's direction of
    // travel.
    Contour points = arc(centre, radius, fromDegrees, toDegrees);
    pathArrow(mask, points, width, head);
}

void pathArrow(Mask& mask, const Contour& path, float width, float head)
{
    // The whole path is stroked before the head is added.
    mask.stroke(path, width);
    // The head follows the direction of the path over the head's own length,
    // so a curve's head is not bent by its last few points.
    Point tip = path.back();
    Point from = path.front();
    // The walk goes backwards from the second-last point and stops at the first point at least 0.6
    // × head from the tip; with head 20 that is 12 units. If no point is that far away, the
    // direction comes from the path's first point.
    for (size_t i = path.size() - 1; i-- > 0;) {
        if (std::hypot(tip.x - path[i].x, tip.y - path[i].y) >= head * 0.6f) {
            from = path[i];
            break;
        }
    }
    arrowHead(mask, tip, from, head, width);
}
