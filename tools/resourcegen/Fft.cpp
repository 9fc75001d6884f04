/*
 * Computes an unscaled forward 2-D discrete Fourier transform in place. It runs an iterative
 * radix-2 1-D transform over each row, then over each column, copying each column into a scratch
 * buffer first. One table of size/2 twiddle factors is built per call and shared by every row,
 * column and stage.
 */
#include "Fft.h"

#include <cmath>
#include <stdexcept>

namespace {

void fft1d(std::complex<float>* data, int n, const std::vector<std::complex<float>>& twiddles)
{
    // Bit-reversal reordering, where j is kept as the bit-reverse of i by adding one from the top
    // bit. For example, with n=8, i=1 gives j=4 and i=3 gives j=6. Swapping only when i<j moves
    // each pair once.
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    // In each butterfly stage, stride maps k to the twiddle exp(-2πik/length) in the n/2 table.
    // For example, n=8 and length=4 gives stride 2, so indices 0 and 2.
    for (int length = 2; length <= n; length <<= 1) {
        int half = length / 2;
        int stride = n / length;
        for (int start = 0; start < n; start += length)
            for (int k = 0; k < half; ++k) {
                std::complex<float> t = data[start + k + half] * twiddles[static_cast<size_t>(k * stride)];
                data[start + k + half] = data[start + k] - t;
                data[start + k] += t;
            }
    }
}

} // namespace

void fft2d(std::vector<std::complex<float>>& grid, int size)
{
    // Clearing the lowest set bit leaves zero only for powers of two.
    if (size < 2 || (size & (size - 1)) != 0 || grid.size() != static_cast<size_t>(size) * size)
        throw std::invalid_argument("fft2d needs a square power-of-two grid");
    std::vector<std::complex<float>> twiddles(static_cast<size_t>(size / 2));
    for (int k = 0; k < size / 2; ++k) {
        // The negative angle makes this the forward transform, and nothing divides by size.
        double angle = -2.0 * M_PI * k / size;
        twiddles[static_cast<size_t>(k)] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    for (int y = 0; y < size; ++y)
        fft1d(grid.data() + static_cast<size_t>(y) * size, size, twiddles);
    std::vector<std::complex<float>> column(static_cast<size_t>(size));
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y)
            column[static_cast<size_t>(y)] = grid[static_cast<size_t>(y) * size + x];
        fft1d(column.data(), size, twiddles);
        for (int y = 0; y < size; ++y)
            grid[static_cast<size_t>(y) * size + x] = column[static_cast<size_t>(y)];
    }
}
