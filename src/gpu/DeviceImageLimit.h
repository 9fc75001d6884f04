#pragma once
// The largest texture this device holds: its side, and the bytes one texture
// may take (half the largest device heap, at most one allocation). Images
// are refused by it before they are decoded, so that a crafted header cannot
// make the decoder allocate gigabytes; a host's layers before they are read.

#include "gpu/DecodedImage.h"

#include <cstdint>

ImageSizeLimit deviceImageLimit(uint64_t bytesPerPixel);
