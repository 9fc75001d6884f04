/*
 * Builds lens-flare images from a square lens image. cameraImage cuts it with a soft polygonal
 * aperture and a round mask. powerSpectrum turns that into the centred magnitude of each channel's
 * 2-D Fourier transform. colouredFlare smears that spectrum over 32 wavelengths to add colour
 * fringes, and logarithmicPreview maps a spectrum to 0..1 on a log scale for viewing. Width is
 * taken as the size of every image, so inputs must be square.
 */
#include "FlareSpectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "Fft.h"

namespace {

float smoothStep(float edge0, float edge1, float x)
{
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Approximate colour of a wavelength in nanometres (linear, unnormalised).
std::array<float, 3> wavelengthColour(float nm)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // Piecewise-linear hue bands. For example, 560 nm gives r=50/70≈0.71 and g=1.
    if (nm < 440.0f) {
        r = (440.0f - nm) / 60.0f * 0.6f;
        b = 1.0f;
    } else if (nm < 490.0f) {
        g = (nm - 440.0f) / 50.0f;
        b = 1.0f;
    } else if (nm < 510.0f) {
        g = 1.0f;
        b = (510.0f - nm) / 20.0f;
    } else if (nm < 580.0f) {
        r = (nm - 510.0f) / 70.0f;
        g = 1.0f;
    } else if (nm < 645.0f) {
        r = 1.0f;
        g = (645.0f - nm) / 65.0f;
    } else {
        r = 1.0f;
    }
    // Dims both ends of the range. For example, 400 nm gets 0.3+0.7·20/40=0.65.
    float edge = nm < 420.0f ? 0.3f + 0.7f * (nm - 380.0f) / 40.0f : nm > 660.0f ? 0.3f + 0.7f * (700.0f - nm) / 40.0f : 1.0f;
    return {r * edge, g * edge, b * edge};
}

void applyCircleMask(Image& image)
{
    float centre = static_cast<float>(image.width()) * 0.5f;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Pixel centres are mapped to -1..1. The mask is 1 inside radius 0.9 and falls
            // smoothly to 0 at radius 1.
            float u = (static_cast<float>(x) + 0.5f) / centre - 1.0f;
            float v = (static_cast<float>(y) + 0.5f) / centre - 1.0f;
            float mask = 1.0f - smoothStep(0.9f, 1.0f, std::sqrt(u * u + v * v));
            for (int c = 0; c < image.channels(); ++c)
                image.at(x, y, c) *= mask;
        }
}

} // namespace

Image cameraImage(const Image& lens, const CameraSettings& settings)
{
    int size = lens.width();
    Image camera(size, size, 3);
    float rotation = settings.rotationDegrees * 3.14159265f / 180.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres are mapped to -1..1 with y flipped so that up is positive.
            float px = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2.0f - 1.0f;
            float py = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2.0f;
            float open = 1.0f;
            // Each blade rotates the point by its angle and ramps from 0 to 1 as rx+ry goes from
            // -1 to -1+blending/2. The product over all blades leaves a soft polygon, and with
            // zero blades open stays 1.
            for (int i = 0; i < settings.blades; ++i) {
                float angle = static_cast<float>(i) / static_cast<float>(settings.blades) * 6.2831853f + rotation;
                float rx = px * std::cos(angle) + py * std::sin(angle);
                float ry = -px * std::sin(angle) + py * std::cos(angle);
                open *= std::clamp((rx + ry + 1.0f) * 2.0f / settings.blending, 0.0f, 1.0f);
            }
            float d = std::sqrt(px * px + py * py);
            // Fades the opening out between radius maskSize-maskBlending and maskSize.
            float mask = 1.0f - smoothStep(settings.maskSize - settings.maskBlending, settings.maskSize, d);
            for (int c = 0; c < 3; ++c)
                camera.at(x, y, c) = open * mask * lens.at(x, y, std::min(c, lens.channels() - 1));
        }
    return camera;
}

Image powerSpectrum(const Image& camera)
{
    // size must be a power of two, or fft2d throws.
    int size = camera.width();
    Image spectrum(size, size, 3);
    std::vector<std::complex<float>> grid(static_cast<size_t>(size) * size);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                grid[static_cast<size_t>(y) * size + x] = camera.at(x, y, c);
        fft2d(grid, size);
        int half = size / 2;
        // Shifts zero frequency to the centre. For example, with size 8 the value at 0 moves to 4.
        // The magnitude is scaled by 0.008.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                spectrum.at((x + half) % size, (y + half) % size, c) = std::abs(grid[static_cast<size_t>(y) * size + x]) * 0.008f;
    }
    return spectrum;
}

Image colouredFlare(const Image& spectrum)
{
    int size = spectrum.width();
    float centre = static_cast<float>(size) * 0.5f;
    // Masks a copy so the caller's spectrum is left unchanged.
    Image masked = spectrum;
    applyCircleMask(masked);

    constexpr int wavelengths = 32;
    std::array<std::array<float, 3>, wavelengths> weights{};
    std::array<float, wavelengths> scales{};
    std::array<float, 3> sums{};
    for (int k = 0; k < wavelengths; ++k) {
        // Samples bin centres from 400 to 700 nm, with k=0 at about 404.7 nm. The scale is 1 at
        // 560 nm, so longer waves are enlarged.
        float nm = 400.0f + 300.0f * (static_cast<float>(k) + 0.5f) / wavelengths;
        weights[static_cast<size_t>(k)] = wavelengthColour(nm);
        scales[static_cast<size_t>(k)] = nm / 560.0f;
        for (int c = 0; c < 3; ++c)
            sums[static_cast<size_t>(c)] += weights[static_cast<size_t>(k)][static_cast<size_t>(c)];
    }
    // Each channel's weights add up to one, so white light stays white in the core.
    for (auto& w : weights)
        for (int c = 0; c < 3; ++c)
            w[static_cast<size_t>(c)] /= sums[static_cast<size_t>(c)];

    Image flare(size, size, 3);
    const std::vector<float>& source = masked.data();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Reading at dx/scale enlarges the pattern by scale about the centre. For example, at
            // 700 nm (scale 1.25) the pixel 100 from the centre reads from 80.
            float dx = static_cast<float>(x) + 0.5f - centre;
            float dy = static_cast<float>(y) + 0.5f - centre;
            float* out = &flare.at(x, y, 0);
            for (int k = 0; k < wavelengths; ++k) {
                // Bilinear read of all three channels at once; the mask has
                // already made the border black, so reads stop one texel short.
                float sx = centre + dx / scales[static_cast<size_t>(k)] - 0.5f;
                float sy = centre + dy / scales[static_cast<size_t>(k)] - 0.5f;
                if (sx < 0.0f || sy < 0.0f || sx >= static_cast<float>(size - 1) || sy >= static_cast<float>(size - 1))
                    continue;
                int ix = static_cast<int>(sx);
                int iy = static_cast<int>(sy);
                float tx = sx - static_cast<float>(ix);
                float ty = sy - static_cast<float>(iy);
                // Texels are interleaved RGB in row-major order, so p10 is the next texel and p01
                // is the one below.
                const float* p00 = &source[(static_cast<size_t>(iy) * size + ix) * 3];
                const float* p10 = p00 + 3;
                const float* p01 = p00 + static_cast<size_t>(size) * 3;
                const float* p11 = p01 + 3;
                const std::array<float, 3>& w = weights[static_cast<size_t>(k)];
                for (int c = 0; c < 3; ++c) {
                    float top = p00[c] + (p10[c] - p00[c]) * tx;
                    float bottom = p01[c] + (p11[c] - p01[c]) * tx;
                    out[c] += w[static_cast<size_t>(c)] * (top + (bottom - top) * ty);
                }
            }
        }
    // Long waves spread past the circle; cut again so the kernel ends inside it.
    applyCircleMask(flare);
    return flare;
}

Image logarithmicPreview(const Image& spectrum)
{
    float peak = 0.0f;
    for (float v : spectrum.data())
        peak = std::max(peak, v);
    // The floor is 1e-5 of the peak, plus a tiny term so an all-zero image does not divide by
    // zero. Output is 0 at zero and 1 at the peak. For example, 1e-5 of a peak of 1 maps to
    // ln2/ln100001≈0.06. Negative values read as 0.
    float floor = peak * 1e-5f + 1e-12f;
    float top = std::log(peak / floor + 1.0f);
    Image preview(spectrum.width(), spectrum.height(), spectrum.channels());
    for (size_t i = 0; i < spectrum.data().size(); ++i)
        preview.data()[i] = std::log(std::max(spectrum.data()[i], 0.0f) / floor + 1.0f) / top;
    return preview;
}
