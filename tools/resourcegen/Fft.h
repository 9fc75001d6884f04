#pragma once
// In-place radix-2 transform of a square complex grid (rows, then columns).
#include <complex>
#include <vector>

void fft2d(std::vector<std::complex<float>>& grid, int size);
