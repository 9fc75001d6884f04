/*
 * Provides the CPU references for the FFT tests. It makes seeded random pixels, computes an FFTW
 * forward transform of one channel, and measures the error of a GPU real and imaginary pair
 * against that transform. recordFftError keeps the worst error for each size and prints the table
 * when the program exits.
 */
#include "FftReference.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

Pixels randomPixels(uint32_t width, uint32_t height, uint32_t seed)
{
    Pixels pixels(width, height);
    // The same seed always gives the same pixels; each texel draws r, g, b and a in that order.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    for (glm::vec4& value : pixels.values)
        value = glm::vec4(distribution(generator), distribution(generator), distribution(generator),
                          distribution(generator));
    return pixels;
}

std::vector<std::complex<float>> fftwForward(const Pixels& image, int channel)
{
    const size_t count = static_cast<size_t>(image.width) * image.height;
    std::vector<std::complex<float>> data(count);
    // std::complex<float> is laid out as two floats, as fftwf_complex is, so the vector serves as
    // FFTW's in-place buffer.
    auto* buffer = reinterpret_cast<fftwf_complex*>(data.data());
    // Height is given first because the pixels are stored row by row. FFTW_ESTIMATE leaves the
    // buffer untouched during planning, so filling it afterwards is fine. The forward transform is
    // not normalised.
    fftwf_plan plan = fftwf_plan_dft_2d(static_cast<int>(image.height), static_cast<int>(image.width), buffer, buffer,
                                        FFTW_FORWARD, FFTW_ESTIMATE);
    for (size_t i = 0; i < count; ++i)
        data[i] = {image.values[i][channel], 0.0f};
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    return data;
}

double relativeErrorEnergy(const Pixels& real, const Pixels& imaginary,
                           const std::vector<std::complex<float>>& reference, int channel)
{
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        double dr = double(real.values[i][channel]) - reference[i].real();
        double di = double(imaginary.values[i][channel]) - reference[i].imag();
        error += dr * dr + di * di;
        energy += double(reference[i].real()) * reference[i].real() + double(reference[i].imag()) * reference[i].imag();
    }
    // A reference of zero energy falls back to the absolute error instead of dividing by zero.
    return energy > 0.0 ? std::sqrt(error / energy) : std::sqrt(error);
}

namespace {

struct ErrorTable {
    std::map<uint32_t, double> worst;
    ~ErrorTable()
    {
        for (const auto& [size, error] : worst)
            std::printf("FFT relative error energy against FFTW at %u: %.3g\n", size, error);
    }
};

} // namespace

void recordFftError(uint32_t size, double error)
{
    // The static table is destroyed when the program exits, which prints its worst error for each
    // size in ascending order.
    static ErrorTable table;
    // A new size starts at 0 in the map, so its first error is always recorded.
    table.worst[size] = std::max(table.worst[size], error);
}
