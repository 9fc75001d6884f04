#pragma once
// What the flare of a lens texture looks like: the opening of the camera
// (polygonal aperture x soft lens mask x lens texture) and the power
// spectrum of its Fourier transform, scaled as the renderer scales it.
#include "Image.h"

struct CameraSettings {
    int blades = 5;
    float rotationDegrees = 45.0f;
    float blending = 0.148f;
    float maskSize = 0.8f;
    float maskBlending = 0.15f;
};

// Three channels, the lens texture's size (square, a power of two).
Image cameraImage(const Image& lens, const CameraSettings& settings);
// |F| x 0.008 per channel, the zero frequency in the middle.
Image powerSpectrum(const Image& camera);
// The spectrum cut by a soft circle and spread into the colours of the
// visible wavelengths (longer waves diffract wider): a coloured starburst.
Image colouredFlare(const Image& spectrum);
// Logarithmic view of a spectrum or flare in [0, 1], for looking at it.
Image logarithmicPreview(const Image& spectrum);
