#pragma once
// PNG chunks as the image fuzz target and the decoder tests make and mend
// them. The checksum here is the plain bitwise CRC-32, kept apart from the
// decoder's table-driven one so that each checks the other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

uint32_t bitwiseCrc32(const uint8_t* data, size_t size);

// Appends length, type, data and the checksum of type and data.
void appendPngChunk(std::vector<uint8_t>& png, const std::string& type, const std::vector<uint8_t>& data);

struct PngChunkSpan {
    std::string type;
    size_t start = 0; // of the length field
    size_t length = 0; // of the data
};

// The chunks up to IEND whose data and checksum lie in the file; empty for
// anything that does not start with the PNG signature.
std::vector<PngChunkSpan> pngChunks(const std::vector<uint8_t>& png);

// Rewrites every listed chunk's checksum to match its type and data.
void mendPngChecksums(std::vector<uint8_t>& png);

// A 2 x 2 palette image with transparency in its palette and a comment: every
// chunk the decoder reads, and one it skips. Its pixels, as RGBA:
// (255, 0, 0, 128) (0, 255, 0, 0) / (0, 0, 255, 255) (255, 0, 0, 128).
std::vector<uint8_t> palettePng();
