/*
 * Rasterises shapes by computing a coverage in [0, 1] for each pixel near the shape and passing it
 * to apply, which mixes the colour into every channel of the target by the blend mode. Discs,
 * ellipses and rings measure the distance from the pixel centre to the outline. Lines and
 * polylines measure it to segments through segmentDistance and turn it into coverage with
 * strokeCoverage. rectangle uses the exact overlap area, and polygon accumulates covered span
 * lengths on 16 sub-rows. polyline and polygon each gather their coverage first so that every
 * pixel is applied once.
 */
#include "Painter.h"

#include <algorithm>
#include <cmath>

namespace {

float smoothStep(float edge0, float edge1, float x)
{
    // Hermite step: 0 at edge0, 1 at edge1, and 3t² − 2t³ between, so x halfway gives 0.5.
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Coverage of a stroke of the given width at distance d from its centre line.
float strokeCoverage(float d, float width)
{
    // Full coverage reaches to half the width, then falls linearly over one pixel. For width 3, d
    // = 1 gives 1, d = 1.5 gives 0.5 and d = 2 gives 0.
    if (width >= 1.0f)
        return std::clamp(width * 0.5f + 0.5f - d, 0.0f, 1.0f);
    // Thinner than a pixel: as wide as a pixel, but fainter.
    return width * std::clamp(1.0f - d, 0.0f, 1.0f);
}

// Result of projecting a point onto a segment: its distance and where the nearest point lies.
struct SegmentDistance {
    float distance;
    float along; // 0 at a, 1 at b
};

SegmentDistance segmentDistance(float px, float py, Point a, Point b)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float lengthSquared = dx * dx + dy * dy;
    // The projection parameter is clamped to the segment, so points past an end measure to that
    // end, which gives round caps. A zero-length segment measures to a.
    float t = lengthSquared > 0.0f ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    float ex = px - (a.x + t * dx);
    float ey = py - (a.y + t * dy);
    return {std::sqrt(ex * ex + ey * ey), t};
}

} // namespace

// grey also puts value in the fourth component, so a channel read through index 3 gets value and
// not 1.
Colour grey(float value) { return {value, value, value, value}; }
Colour rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

// Does nothing for coverage ≤ 0 or pixels outside the target, which lets every shape pass
// unclipped or empty coverage through.
void Painter::apply(int x, int y, float coverage, const Colour& colour, Blend blend)
{
    if (coverage <= 0.0f || !target.contains(x, y))
        return;
    for (int c = 0; c < target.channels(); ++c) {
        float& v = target.at(x, y, c);
        // Channels past the fourth reuse the colour's fourth component.
        float k = colour[static_cast<size_t>(std::min(c, 3))];
        switch (blend) {
        case Blend::Over: v += (k - v) * coverage; break;
        case Blend::Add: v += k * coverage; break;
        case Blend::Max: v = std::max(v, k * coverage); break;
        // With coverage 1 and k = 0.5 the value halves; coverage 0 leaves it unchanged, and k = 1
        // leaves it unchanged at any coverage.
        case Blend::Multiply: v *= 1.0f - coverage * (1.0f - k); break;
        }
    }
}

void Painter::disc(float cx, float cy, float radius, float softness, const Colour& colour, Blend blend)
{
    ellipse(cx, cy, radius, radius, 0.0f, softness, colour, blend);
}

void Painter::ellipse(float cx, float cy, float rx, float ry, float angle, float softness, const Colour& colour, Blend blend)
{
    // Softness has a floor of 0.75 pixels, so even a hard edge keeps some antialiasing.
    softness = std::max(softness, 0.75f);
    // The largest radius bounds the ellipse at any angle, so this square holds it, its soft edge
    // and a pixel of margin.
    float extent = std::max(rx, ry) + softness + 1.0f;
    int x0 = static_cast<int>(std::floor(cx - extent));
    int x1 = static_cast<int>(std::ceil(cx + extent));
    int y0 = static_cast<int>(std::floor(cy - extent));
    int y1 = static_cast<int>(std::ceil(cy + extent));
    float ca = std::cos(angle);
    float sa = std::sin(angle);
    float scale = std::min(rx, ry);
    for (int y = std::max(y0, 0); y <= std::min(y1, target.height() - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, target.width() - 1); ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx;
            float dy = static_cast<float>(y) + 0.5f - cy;
            // u and v are the pixel centre rotated into the ellipse's axes and divided by its
            // radii; u² + v² = 1 on the outline.
            float u = (dx * ca + dy * sa) / rx;
            float v = (-dx * sa + dy * ca) / ry;
            // Approximate distance to the outline in pixels.
            float d = (std::sqrt(u * u + v * v) - 1.0f) * scale;
            // Coverage is 0.5 on the outline, 1 more than half the softness inside and 0 as far
            // outside. For example, a disc of radius 10 with softness 2 gives 0.5 at distance 10
            // and 0 at 11.
            float coverage = 1.0f - smoothStep(-softness * 0.5f, softness * 0.5f, d);
            apply(x, y, coverage, colour, blend);
        }
}

void Painter::ring(float cx, float cy, float radius, float width, const Colour& colour, Blend blend)
{
    // Pixels farther than radius + width + 1 from the centre cannot reach the stroke, so the loop
    // stays within that square.
    float extent = radius + width + 1.0f;
    for (int y = std::max(static_cast<int>(cy - extent), 0); y <= std::min(static_cast<int>(cy + extent), target.height() - 1); ++y)
        for (int x = std::max(static_cast<int>(cx - extent), 0); x <= std::min(static_cast<int>(cx + extent), target.width() - 1); ++x) {
            float dx = static_cast<float>(x) + 0.5f - cx;
            float dy = static_cast<float>(y) + 0.5f - cy;
            // d is the distance from the pixel centre to the circle, on either side.
            float d = std::fabs(std::sqrt(dx * dx + dy * dy) - radius);
            apply(x, y, strokeCoverage(d, width), colour, blend);
        }
}

void Painter::line(Point a, Point b, float width, const Colour& colour, Blend blend, float taper)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length line draws nothing, which also keeps the divisions by dx and dy below away
    // from zero.
    if (length <= 0.0f)
        return;
    // reach is half the stroke width plus one pixel, the distance at which strokeCoverage has
    // fallen to 0.
    float reach = std::max(width, 1.0f) * 0.5f + 1.0f;
    auto coverageAt = [&](int x, int y) {
        SegmentDistance s = segmentDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, a, b);
        float coverage = strokeCoverage(s.distance, width);
        // Taper multiplies a fade-in and a fade-out along the segment. With taper 0.2, along = 0.1
        // gives 0.5 and the middle of the line gives 1.
        if (taper > 0.0f)
            coverage *= smoothStep(0.0f, taper, s.along) * smoothStep(0.0f, taper, 1.0f - s.along);
        return coverage;
    };
    // Walk along the major axis and visit only the pixels near the line.
    if (std::fabs(dx) >= std::fabs(dy)) {
        // A perpendicular distance of reach becomes reach × length / |dx| along the minor axis.
        // For a 45° line with dx = dy = 10 and reach 2, that is 2 × 1.414 + 1 ≈ 3.83 rows each
        // side.
        float span = reach * length / std::fabs(dx) + 1.0f;
        int start = std::max(static_cast<int>(std::floor(std::min(a.x, b.x) - reach)), 0);
        int end = std::min(static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)), target.width() - 1);
        for (int x = start; x <= end; ++x) {
            // t is clamped, so columns past the ends centre on the endpoints and the caps are
            // still visited.
            float t = std::clamp((static_cast<float>(x) + 0.5f - a.x) / dx, 0.0f, 1.0f);
            float yc = a.y + t * dy;
            for (int y = std::max(static_cast<int>(std::floor(yc - span)), 0); y <= std::min(static_cast<int>(std::ceil(yc + span)), target.height() - 1); ++y)
                apply(x, y, coverageAt(x, y), colour, blend);
        }
    } else {
        float span = reach * length / std::fabs(dy) + 1.0f;
        int start = std::max(static_cast<int>(std::floor(std::min(a.y, b.y) - reach)), 0);
        int end = std::min(static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)), target.height() - 1);
        for (int y = start; y <= end; ++y) {
            float t = std::clamp((static_cast<float>(y) + 0.5f - a.y) / dy, 0.0f, 1.0f);
            float xc = a.x + t * dx;
            for (int x = std::max(static_cast<int>(std::floor(xc - span)), 0); x <= std::min(static_cast<int>(std::ceil(xc + span)), target.width() - 1); ++x)
                apply(x, y, coverageAt(x, y), colour, blend);
        }
    }
}

void Painter::polyline(const std::vector<Point>& points, float width, const Colour& colour, Blend blend, float taper)
{
    // Fewer than two points make no segment and draw nothing.
    if (points.size() < 2)
        return;
    // Coverage is gathered in a local mask with max, then applied once, so
    // overlapping segment ends do not darken the joints.
    float reach = std::max(width, 1.0f) * 0.5f + 1.0f;
    // This bounding box, widened by reach, sizes the local mask.
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    std::vector<float> cumulative(points.size(), 0.0f);
    for (size_t i = 1; i < points.size(); ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
        // cumulative[i] is the arc length from the first point to point i; taper uses it to fade
        // by position along the whole stroke rather than along each segment.
        cumulative[i] = cumulative[i - 1] + std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    // The floor of 1e-6 keeps the division finite when every point coincides.
    float total = std::max(cumulative.back(), 1e-6f);
    int x0 = std::max(static_cast<int>(std::floor(minX - reach)), 0);
    int y0 = std::max(static_cast<int>(std::floor(minY - reach)), 0);
    int x1 = std::min(static_cast<int>(std::ceil(maxX + reach)), target.width() - 1);
    int y1 = std::min(static_cast<int>(std::ceil(maxY + reach)), target.height() - 1);
    // A stroke lying wholly outside the target returns before any mask is made.
    if (x1 < x0 || y1 < y0)
        return;
    int w = x1 - x0 + 1;
    int h = y1 - y0 + 1;
    std::vector<float> mask(static_cast<size_t>(w) * h, 0.0f);
    for (size_t i = 1; i < points.size(); ++i) {
        Point a = points[i - 1];
        Point b = points[i];
        int sx0 = std::max(static_cast<int>(std::floor(std::min(a.x, b.x) - reach)), x0);
        int sx1 = std::min(static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)), x1);
        int sy0 = std::max(static_cast<int>(std::floor(std::min(a.y, b.y) - reach)), y0);
        int sy1 = std::min(static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)), y1);
        // Each segment only scans its own box, clipped to the mask's.
        float segmentLength = cumulative[i] - cumulative[i - 1];
        for (int y = sy0; y <= sy1; ++y)
            for (int x = sx0; x <= sx1; ++x) {
                SegmentDistance s = segmentDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, a, b);
                float coverage = strokeCoverage(s.distance, width);
                if (coverage <= 0.0f)
                    continue;
                if (taper > 0.0f) {
                    // along is the position along the whole polyline. For segments of lengths 3
                    // and 1, the middle of the second lies at (3 + 0.5) / 4 = 0.875.
                    float along = (cumulative[i - 1] + s.along * segmentLength) / total;
                    coverage *= smoothStep(0.0f, taper, along) * smoothStep(0.0f, taper, 1.0f - along);
                }
                float& m = mask[static_cast<size_t>(y - y0) * w + (x - x0)];
                // Taking the maximum makes a pixel near two segments count once, at its larger
                // coverage.
                m = std::max(m, coverage);
            }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            apply(x + x0, y + y0, mask[static_cast<size_t>(y) * w + x], colour, blend);
}

void Painter::rectangle(float x0, float y0, float x1, float y1, const Colour& colour, Blend blend)
{
    for (int y = std::max(static_cast<int>(std::floor(y0)), 0); y <= std::min(static_cast<int>(std::ceil(y1)), target.height() - 1); ++y) {
        // cy is the overlap of row [y, y + 1) with [y0, y1]. For y0 = 2.25 the first row gets
        // 0.75. For y1 = 5 the row at 5 gets 0 and apply skips it. Reversed corners clamp every
        // overlap to 0 and draw nothing.
        float cy = std::clamp(std::min(y1, static_cast<float>(y + 1)) - std::max(y0, static_cast<float>(y)), 0.0f, 1.0f);
        for (int x = std::max(static_cast<int>(std::floor(x0)), 0); x <= std::min(static_cast<int>(std::ceil(x1)), target.width() - 1); ++x) {
            float cx = std::clamp(std::min(x1, static_cast<float>(x + 1)) - std::max(x0, static_cast<float>(x)), 0.0f, 1.0f);
            apply(x, y, cx * cy, colour, blend);
        }
    }
}

void Painter::polygon(const std::vector<std::vector<Point>>& contours, const Colour& colour, Blend blend)
{
    // top has the smaller y; direction records whether the contour ran down (+1) or up (−1), for
    // the winding count.
    struct Edge {
        Point top;
        Point bottom;
        int direction;
    };
    std::vector<Edge> edges;
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const std::vector<Point>& contour : contours) {
        for (size_t i = 0; i < contour.size(); ++i) {
            Point a = contour[i];
            // The modulo closes each contour by joining its last point to its first.
            Point b = contour[(i + 1) % contour.size()];
            minX = std::min(minX, a.x);
            maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, a.y);
            // Horizontal edges cross no sample row and are left out.
            if (a.y == b.y)
                continue;
            edges.push_back(a.y < b.y ? Edge{a, b, 1} : Edge{b, a, -1});
        }
    }
    // No edge means nothing to fill, including for an empty list or only empty contours.
    if (edges.empty())
        return;
    int x0 = std::max(static_cast<int>(std::floor(minX)), 0);
    int x1 = std::min(static_cast<int>(std::ceil(maxX)), target.width() - 1);
    int y0 = std::max(static_cast<int>(std::floor(minY)), 0);
    int y1 = std::min(static_cast<int>(std::ceil(maxY)), target.height() - 1);
    if (x1 < x0 || y1 < y0)
        return;

    // Each pixel row is sampled on 16 horizontal lines, so vertical coverage comes in steps of
    // 1/16.
    constexpr int subRows = 16;
    // Two extra cells: one to make x0…x1 inclusive, and one because addSpan clamps span ends to x1
    // + 1, where floor lands one past x1.
    std::vector<float> row(static_cast<size_t>(x1 - x0 + 2), 0.0f);
    // Adds the covered length of [a, b) to the pixels it crosses.
    auto addSpan = [&](float a, float b) {
        a = std::clamp(a, static_cast<float>(x0), static_cast<float>(x1 + 1));
        b = std::clamp(b, static_cast<float>(x0), static_cast<float>(x1 + 1));
        if (b <= a)
            return;
        // A span from 2.25 to 4.5 adds 0.75 to pixel 2, 1 to pixel 3 and 0.5 to pixel 4.
        int ia = static_cast<int>(std::floor(a));
        int ib = static_cast<int>(std::floor(b));
        if (ia == ib) {
            row[static_cast<size_t>(ia - x0)] += b - a;
            return;
        }
        row[static_cast<size_t>(ia - x0)] += static_cast<float>(ia + 1) - a;
        for (int i = ia + 1; i < ib; ++i)
            row[static_cast<size_t>(i - x0)] += 1.0f;
        row[static_cast<size_t>(ib - x0)] += b - static_cast<float>(ib);
    };

    std::vector<const Edge*> active;
    std::vector<std::pair<float, int>> crossings;
    for (int y = y0; y <= y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        active.clear();
        // Only edges that overlap this pixel row are kept for its sub-rows.
        for (const Edge& edge : edges)
            if (edge.top.y < static_cast<float>(y + 1) && edge.bottom.y > static_cast<float>(y))
                active.push_back(&edge);
        if (active.empty())
            continue;
        for (int s = 0; s < subRows; ++s) {
            float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) / subRows;
            crossings.clear();
            for (const Edge* edge : active) {
                // Edges are half-open in y, so a vertex shared by two edges is crossed once.
                if (sy < edge->top.y || sy >= edge->bottom.y)
                    continue;
                float t = (sy - edge->top.y) / (edge->bottom.y - edge->top.y);
                crossings.push_back({edge->top.x + t * (edge->bottom.x - edge->top.x), edge->direction});
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            float start = 0.0f;
            // Under the non-zero rule, a span is inside from where the winding leaves 0 to where
            // it returns to 0. A hole running the other way brings it back to 0 and is left empty.
            for (const auto& [x, direction] : crossings) {
                int before = winding;
                winding += direction;
                if (before == 0 && winding != 0)
                    start = x;
                else if (before != 0 && winding == 0)
                    addSpan(start, x);
            }
        }
        for (int x = x0; x <= x1; ++x)
            apply(x, y, std::min(row[static_cast<size_t>(x - x0)] / subRows, 1.0f), colour, blend);
    }
}
