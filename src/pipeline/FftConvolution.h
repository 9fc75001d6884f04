#pragma once
// Two-dimensional fast Fourier transforms of square power-of-two textures
// (256 to 4096 texels a side) and the FFT convolution built on them.
//
// A transform direction is two compute operations over one list of four
// textures [image, real spectrum, imaginary spectrum, image]: rows then
// columns forward ("FFT Stage 0", "FFT Stage 1"), columns then rows inverse
// ("FFT Stage 2", "FFT Stage 3"). The spectra are R32G32B32A32_SFLOAT; the
// image may also be R16G16B16A16_SFLOAT. Only the first `channels` channels
// are transformed; after the forward transform alpha is 1 in both spectra,
// and the inverse writes alpha 1 and scales by 1 / N per axis, so forward
// then inverse gives back the image.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class InputSignature;
class TextureVK;

// The largest edge length the transform handles.
constexpr int maxFftSize = 4096;

// One stage (0 to 3) over exactly four square textures of one power-of-two
// size. Bad lists are reported under "FFT Stage" and nothing is dispatched;
// so is an edge length above maxFftSize.
void fftStage(const std::vector<std::shared_ptr<TextureVK>>& textures, int stage, int channels);

void fftForward(std::shared_ptr<TextureVK> source, std::shared_ptr<TextureVK> real,
                std::shared_ptr<TextureVK> imaginary, int channels);
// Overwrites the spectra with their column-inverse.
void fftInverse(std::shared_ptr<TextureVK> real, std::shared_ptr<TextureVK> imaginary,
                std::shared_ptr<TextureVK> output, int channels);

// The edge length a convolution of a base of that size works in: the larger
// next power of two of the sides, at least 256, doubled when
// `applyPreventTiling` is 1 and "Prevent Tiling" is on.
int convolutionSize(int baseWidth, int baseHeight, int applyPreventTiling);

// Circular convolution of the base, placed into the working square with the
// image extension `extension`, with the kernel scaled to the base and shrunk
// to kernelSizeX by kernelSizeY of the square, times 1e-5 and the brightness
// factor 3 400 000 / (N s)^2; the middle of the result at the output's own
// size goes into `output`. With one channel only red is convolved and then
// copied to green and blue. Base, kernel and output must be textures of their
// own (not from the pair pool). A working size above maxFftSize is reported,
// and the output is then cleared instead.
//
// With a `kernelSignature` (the inputs the kernel's contents were made
// from) the kernel's spectrum is kept, and a later convolution with a kernel
// of the same signature, shape, working size, kernel size, channel count and
// working format multiplies by the kept spectrum instead of transforming the
// kernel again. Without one the kernel is always transformed.
void convolve(std::shared_ptr<TextureVK> base, std::shared_ptr<TextureVK> kernel, std::shared_ptr<TextureVK> output,
              int channels, float kernelSizeX, float kernelSizeY, int extension, int applyPreventTiling,
              const InputSignature* kernelSignature = nullptr);

// The kept kernel spectra take at most this much device memory; a spectrum
// that finds no room (after giving way to spectra unused in the current run)
// is transformed in the working textures as without a signature.
constexpr uint64_t kernelSpectrumBudget = 256ull << 20;

// Marks the start of a pipeline run: spectra not used since then may give
// way to new ones.
void beginKernelSpectrumRun();
// The kept spectra: their count and the bytes of their textures.
size_t keptKernelSpectrumCount();
uint64_t keptKernelSpectrumBytes();
void dropKeptKernelSpectra();
