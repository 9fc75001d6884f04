#pragma once
// CPU reference transforms with FFTW in single precision, and the error
// measure the GPU transforms are held to.

#include "TexturePixels.h"

#include <complex>
#include <cstdint>
#include <vector>

// Relative error energy allowed against FFTW: single-precision transforms of
// these sizes agree to a few 1e-7; a wrong twiddle or index gives order 1.
constexpr double fftErrorBound = 2e-6;

// Uniform values in [0, 1) in all four channels, from a fixed seed.
Pixels randomPixels(uint32_t width, uint32_t height, uint32_t seed);

// The unscaled forward 2-D transform of one channel, first row first.
std::vector<std::complex<float>> fftwForward(const Pixels& image, int channel);

// sqrt(sum |gpu - reference|^2 / sum |reference|^2) over one channel.
double relativeErrorEnergy(const Pixels& real, const Pixels& imaginary,
                           const std::vector<std::complex<float>>& reference, int channel);

// Keeps the worst error per size and prints the table when the program ends.
void recordFftError(uint32_t size, double error);
