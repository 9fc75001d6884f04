/*
 * Implements the generator's two-step drawing. A Mask gathers single-channel coverage from shapes
 * given in design units and scaled to pixels by its unit. A Picture lays a colour or a shading
 * over that coverage in premultiplied RGBA. Every shape goes through one Painter bound to the
 * mask's coverage image, drawing 1 to add or 0 to cut with Blend::Over, and masks of equal size
 * combine pixel by pixel. savePng turns the pixels back into straight alpha, spreads colour into
 * transparent pixels and rewrites the file only when its bytes differ.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// A file the build embeds is rewritten only when its bytes change, so that an
// unchanged picture does not make the build compile its array again.
void writeIfChanged(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    {
        // A missing or unreadable file reads as an empty vector, which never counts as a match, so
        // the file is then written.
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!old.empty() && old == bytes)
            return;
    }
    // trunc throws away old content that is longer than the new bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state covers both the open and the write, so either one failing throws with the
    // path.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// painter is built on coverage, which works because coverage is declared before painter in the
// class.
Mask::Mask(int width, int height, float unit) : coverage(width, height, 1), painter(coverage), scale(unit) {}

// Turns design units into pixels. With unit 2, the point (10, 5) maps to (20, 10).
Contour Mask::mapped(const Contour& points) const
{
    Contour result;
    result.reserve(points.size());
    for (const Point& p : points)
        result.push_back({p.x * scale, p.y * scale});
    return result;
}

Colour Mask::inkColour(Ink ink) const
{
    // Add draws coverage 1 and Cut draws coverage 0 into the single channel.
    return ink == Ink::Add ? grey(1.0f) : grey(0.0f);
}

void Mask::fill(const Outline& outline, Ink ink)
{
    // Each contour is scaled on its own, then all of them go to the painter in one polygon call as
    // a single shape.
    Outline scaled;
    for (const Contour& contour : outline)
        scaled.push_back(mapped(contour));
    painter.polygon(scaled, inkColour(ink), Blend::Over);
}

void Mask::stroke(const Contour& points, float width, Ink ink)
{
    // A one-point stroke has no segment, so it becomes a disc of half the stroke width, the same
    // shape a round cap gives.
    if (points.size() == 1) {
        disc(points[0], width * 0.5f, ink);
        return;
    }
    // The width is in design units as well, so it scales with the points.
    painter.polyline(mapped(points), width * scale, inkColour(ink), Blend::Over);
}

void Mask::strokeClosed(const Contour& points, float width, Ink ink)
{
    // Repeating the first point closes the path. An empty contour stays empty when it reaches
    // stroke.
    Contour closed = points;
    if (!points.empty())
        closed.push_back(points.front());
    stroke(closed, width, ink);
}

void Mask::disc(Point centre, float radius, Ink ink)
{
    painter.disc(centre.x * scale, centre.y * scale, radius * scale, 1.0f, inkColour(ink), Blend::Over);
}

void Mask::ring(Point centre, float radius, float width, Ink ink)
{
    painter.ring(centre.x * scale, centre.y * scale, radius * scale, width * scale, inkColour(ink), Blend::Over);
}

void Mask::intersect(const Mask& other)
{
    // Multiplies coverage pixel by pixel: 1 keeps, 0 removes, and 0.5 times 0.5 gives 0.25. other
    // must be at least as large as this mask.
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            coverage.at(x, y) *= other.at(x, y);
}

void Mask::combine(const Mask& other, Ink ink)
{
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            float& v = coverage.at(x, y);
            float o = other.at(x, y);
            // Add acts as a union that never exceeds 1: 0.5 added to 0.5 gives 0.75. Cut removes
            // the other mask's share: 0.8 cut by 0.5 leaves 0.4.
            v = ink == Ink::Add ? v + o - v * o : v * (1.0f - o);
        }
}

Picture::Picture(int width, int height) : pixels(width, height, 4) {}

void Picture::paint(const Mask& mask, const Rgba& colour)
{
    // A plain colour is treated as a shading that ignores the position.
    paint(mask, [&](float, float) { return colour; });
}

void Picture::paint(const Mask& mask, const std::function<Rgba(float x, float y)>& shading)
{
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            float m = mask.at(x, y);
            // Pixels with no coverage never call the shading.
            if (m <= 0.0f)
                continue;
            Rgba c = shading(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // Coverage scales the colour's alpha, both capped at 1. For example, alpha 0.22 on
            // coverage 0.5 gives 0.11.
            float a = std::clamp(c.a, 0.0f, 1.0f) * std::min(m, 1.0f);
            float keep = 1.0f - a;
            // Premultiplied over: the new colour enters weighted by a and the old pixel keeps 1 -
            // a. Alpha builds up the same way, so painting 0.5 twice gives 0.75.
            pixels.at(x, y, 0) = c.r * a + pixels.at(x, y, 0) * keep;
            pixels.at(x, y, 1) = c.g * a + pixels.at(x, y, 1) * keep;
            pixels.at(x, y, 2) = c.b * a + pixels.at(x, y, 2) * keep;
            pixels.at(x, y, 3) = a + pixels.at(x, y, 3) * keep;
        }
}

void Picture::paintOpaque(const Image& rgb)
{
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            for (int c = 0; c < 3; ++c)
                pixels.at(x, y, c) = rgb.at(x, y, c);
            // Setting alpha to 1 everywhere lets savePng take its opaque RGB path.
            pixels.at(x, y, 3) = 1.0f;
        }
}

void Picture::savePng(const std::filesystem::path& path) const
{
    // An alpha below 1/512 counts as having no colour, and an alpha within 1/512 of 1 counts as
    // opaque.
    constexpr float visible = 1.0f / 512.0f;
    const int w = width();
    const int h = height();
    Image straight(w, h, 4);
    std::vector<char> known(static_cast<size_t>(w) * h, 0);
    bool opaque = true;
    double sum[3] = {0.0, 0.0, 0.0};
    double weight = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = pixels.at(x, y, 3);
            // A single pixel with lower alpha makes the whole picture keep its alpha channel.
            opaque = opaque && a >= 1.0f - visible;
            straight.at(x, y, 3) = a;
            if (a < visible)
                continue;
            known[static_cast<size_t>(y) * w + x] = 1;
            for (int c = 0; c < 3; ++c) {
                // Dividing by alpha recovers the straight colour, and the clamp keeps rounding
                // error inside 0..1.
                straight.at(x, y, c) = std::clamp(pixels.at(x, y, c) / a, 0.0f, 1.0f);
                // The premultiplied sums divided by the alpha total give an alpha-weighted mean
                // colour for the leftover pixels.
                sum[c] += pixels.at(x, y, c);
            }
            weight += a;
        }
    if (opaque) {
        Image rgb(w, h, 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb.at(x, y, c) = straight.at(x, y, c);
        writeIfChanged(path, rgb.pngBytes());
        return;
    }
    // Grow the colours outwards a few pixels, then give the rest the mean
    // colour of the picture.
    for (int pass = 0; pass < 8; ++pass) {
        // Each pass reads from known and marks into next, so colour grows by one ring of pixels
        // per pass, eight rings at most.
        std::vector<char> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (known[static_cast<size_t>(y) * w + x])
                    continue;
                float total[3] = {0.0f, 0.0f, 0.0f};
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[static_cast<size_t>(ny) * w + nx])
                            continue;
                        for (int c = 0; c < 3; ++c)
                            total[c] += straight.at(nx, ny, c);
                        ++count;
                    }
                if (count == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    straight.at(x, y, c) = total[c] / static_cast<float>(count);
                next[static_cast<size_t>(y) * w + x] = 1;
            }
        known.swap(next);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (known[static_cast<size_t>(y) * w + x])
                continue;
            for (int c = 0; c < 3; ++c)
                straight.at(x, y, c) = weight > 0.0 ? static_cast<float>(sum[c] / weight) : 1.0f;
        }
    writeIfChanged(path, straight.pngBytes());
}
