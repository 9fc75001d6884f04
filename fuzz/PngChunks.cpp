/*
 * Builds, walks and re-checksums PNG chunk streams held in memory. appendPngChunk writes one chunk
 * in the on-disk layout (big-endian length, four-byte type, data, CRC-32 of type and data), and
 * palettePng uses it to assemble a complete image. pngChunks walks an existing stream after the
 * signature and records where each chunk starts. mendPngChecksums uses that walk to rewrite each
 * CRC in place, so bytes changed inside a chunk still pass the checksum test.
 */
#include "PngChunks.h"

#include <cstring>

namespace {

constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Writes most significant byte first, as PNG stores lengths and checksums; the caller must provide
// four writable bytes at `at`.
void putBigEndian32(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

} // namespace

uint32_t bitwiseCrc32(const uint8_t* data, size_t size)
{
    // Reflected CRC-32, one bit at a time: start from all ones, shift right and apply the
    // polynomial whenever the low bit is set, then invert the result.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void appendPngChunk(std::vector<uint8_t>& png, const std::string& type, const std::vector<uint8_t>& data)
{
    const size_t start = png.size();
    // Makes room for the length and type fields before the data is appended; the type is expected
    // to be four characters, and only four are copied.
    png.resize(start + 8);
    putBigEndian32(png.data() + start, static_cast<uint32_t>(data.size()));
    std::memcpy(png.data() + start + 4, type.data(), 4);
    png.insert(png.end(), data.begin(), data.end());
    png.resize(png.size() + 4);
    // The checksum starts at the type field, four bytes past start, so it covers type and data but
    // not the length.
    putBigEndian32(png.data() + png.size() - 4, bitwiseCrc32(png.data() + start + 4, 4 + data.size()));
}

std::vector<PngChunkSpan> pngChunks(const std::vector<uint8_t>& png)
{
    std::vector<PngChunkSpan> chunks;
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0)
        return chunks;
    size_t at = 8;
    // Twelve bytes are the length, type and CRC fields around the data; a tail shorter than that
    // is ignored.
    while (at + 12 <= png.size()) {
        const size_t length = static_cast<size_t>(png[at]) << 24 | static_cast<size_t>(png[at + 1]) << 16 |
                              static_cast<size_t>(png[at + 2]) << 8 | png[at + 3];
        // Compared by subtraction so that a huge length field cannot overflow the sum; with a
        // 33-byte file and at = 8, at most 13 data bytes fit.
        if (length > png.size() - at - 12)
            break;
        PngChunkSpan chunk{std::string(reinterpret_cast<const char*>(png.data() + at + 4), 4), at, length};
        chunks.push_back(chunk);
        if (chunk.type == "IEND")
            break;
        at += 12 + length;
    }
    return chunks;
}

void mendPngChecksums(std::vector<uint8_t>& png)
{
    // Only chunks that pngChunks lists are touched, so a chunk cut off by the end of the file
    // keeps its old checksum.
    for (const PngChunkSpan& chunk : pngChunks(png))
        putBigEndian32(png.data() + chunk.start + 8 + chunk.length,
                       bitwiseCrc32(png.data() + chunk.start + 4, 4 + chunk.length));
}

std::vector<uint8_t> palettePng()
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Width 2, height 2, bit depth 8, colour type 3 (palette), then the compression, filter and
    // interlace bytes.
    appendPngChunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 2, 8, 3, 0, 0, 0});
    appendPngChunk(png, "PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255});
    // Alpha for palette entries 0 and 1; entry 2 has none and stays opaque.
    appendPngChunk(png, "tRNS", {128, 0});
    const std::string comment("Comment\0made by the test", 24);
    appendPngChunk(png, "tEXt", std::vector<uint8_t>(comment.begin(), comment.end()));
    // Two rows without filter, stored in one uncompressed deflate block.
    const std::vector<uint8_t> rows = {0, 0, 1, 0, 2, 0};
    // zlib header, then one final stored deflate block whose length 6 is little-endian and
    // followed by its one's complement.
    std::vector<uint8_t> zlib = {0x78, 0x01, 0x01, 6, 0, static_cast<uint8_t>(~6), 0xFF};
    zlib.insert(zlib.end(), rows.begin(), rows.end());
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : rows) {
        // Adler-32 of the rows: a runs 1,1,2,2,4,4 and b runs 1,2,4,6,10,14, giving 14 << 16 | 4,
        // stored big-endian.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    zlib.insert(zlib.end(), {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                             static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)});
    appendPngChunk(png, "IDAT", zlib);
    appendPngChunk(png, "IEND", {});
    return png;
}
