#pragma once
// Named operations on Fourier spectra: the magnitude image of a spectrum and
// its smoothing and colouring (for the flare), and the kernel preparation and
// spectrum product of the FFT convolution. Each returns true when its work
// was submitted; a refused record leaves its output as it was.

#include <memory>

class TextureVK;

// "Complex to Power Spectrum": |spectrum| x 0.008 per channel with the
// quadrants exchanged diagonally (zero frequency in the middle), alpha 1.
// The three textures share one square power-of-two size.
bool complexToPowerSpectrum(std::shared_ptr<TextureVK> real, std::shared_ptr<TextureVK> imaginary,
                            std::shared_ptr<TextureVK> output);

// "Smooth Power Spectrum": the mean of "Flare Smoothing Steps" copies shrunk
// about the centre down to 1 / (1 + "Flare Smoothing Amount"), raised to
// "Flare Gamma"; alpha 1.
bool smoothPowerSpectrum(std::shared_ptr<TextureVK> input, std::shared_ptr<TextureVK> output);

// "Color Power Spectrum": "Flare Diffraction Steps" shrunk copies, tinted
// from the palette (sampled along its row) towards "Flare Primary Color",
// spread by "Flare Diffraction Amount"; alpha 1.
bool colorPowerSpectrum(std::shared_ptr<TextureVK> spectrum, std::shared_ptr<TextureVK> palette,
                        std::shared_ptr<TextureVK> output);

// "Manipulate Kernel": the kernel shrunk about its centre to the given
// fractions of the output (each at least 0.001), times the factor, with its
// centre moved to texel (0, 0) by the quadrant-swap mesh.
bool manipulateKernel(std::shared_ptr<TextureVK> kernel, std::shared_ptr<TextureVK> output, float kernelSizeX,
                      float kernelSizeY, float brightnessFactor);

// "Multiply Spectrums": the complex product times 0.00001 written over the
// base spectra, alpha (before the factor) 1. With one channel only red is
// multiplied and green and blue become 0; any other count multiplies all
// four channels.
bool multiplySpectrums(std::shared_ptr<TextureVK> baseReal, std::shared_ptr<TextureVK> kernelReal,
                       std::shared_ptr<TextureVK> baseImaginary, std::shared_ptr<TextureVK> kernelImaginary,
                       int channels);
