#include "gpu/DecodedImage.h"

#include <stb_image.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

void DecodedImage::PixelsFree::operator()(void* pixels) const { stbi_image_free(pixels); }

std::string imageSizeProblem(int width, int height, const ImageSizeLimit& limit)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > limit.maxSide ||
        static_cast<uint32_t>(height) > limit.maxSide)
        return size + ", each side must be between 1 and " + std::to_string(limit.maxSide);
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * limit.bytesPerPixel;
    if (limit.maxBytes != 0 && bytes > limit.maxBytes)
        return size + " need " + std::to_string(bytes) + " bytes, more than the device can hold";
    return {};
}

namespace {

// The decoder may report other dimensions than the header did; the pixels
// are only handed out when those pass the limit as well.
DecodedImage finish(DecodedImage image, void* pixels, int width, int height, const ImageSizeLimit& limit)
{
    image.pixels.reset(pixels);
    if (!image.pixels)
        return image;
    if (std::string problem = imageSizeProblem(width, height, limit); !problem.empty()) {
        image.pixels.reset();
        image.status = ImageDecodeStatus::TooLarge;
        image.problem = std::move(problem);
        return image;
    }
    image.width = width;
    image.height = height;
    image.status = ImageDecodeStatus::Decoded;
    return image;
}

// The packaged decoder builds a Huffman table from a JPEG DHT segment without
// checking that its code counts add up to at most 256, and writes past the
// table's arrays when they do not. Such files are refused before decoding.
// The walk covers every segment, also those between the scans of a
// progressive image.
bool hasOversizedHuffmanTable(const uint8_t* data, size_t size)
{
    // The start-of-image marker may follow any number of fill bytes.
    size_t at = 0;
    while (at < size && data[at] == 0xFF)
        ++at;
    if (at < 1 || at >= size || data[at] != 0xD8)
        return false;
    ++at;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            ++at; // entropy-coded data
            continue;
        }
        const uint8_t marker = data[at + 1];
        // Fill bytes, stuffed zeros, restart markers and the start and end
        // of the image carry no length.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            at += 2;
            continue;
        }
        if (at + 3 >= size)
            return false;
        const size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
        if (marker == 0xC4) {
            // As the decoder does: tables are read while the segment's count
            // says bytes remain, even past its end; past the file's end
            // every byte reads as 0.
            const auto byteAt = [&](size_t i) { return i < size ? data[i] : uint8_t{0}; };
            long remaining = static_cast<long>(length) - 2;
            size_t table = at + 4;
            while (remaining > 0) {
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i)
                    codes += byteAt(table + i);
                if (codes > 256)
                    return true;
                remaining -= static_cast<long>(17 + codes);
                table += 17 + codes;
            }
            // A segment whose tables overrun it ends the decoder's reading.
            if (remaining != 0)
                return false;
        }
        if (length < 2)
            return false;
        at += 2 + length;
    }
    return false;
}

// The packaged decoder reads a run-length scanline of a Radiance file by
// counts and never advances on a count of 0, which a file can hold and which
// every read past the end returns: it loops for ever. This walks the
// scanlines the same way and finds such a count first.
bool hasStallingHdrRun(const uint8_t* data, size_t size)
{
    size_t at = 0;
    const auto atEnd = [&] { return at >= size; };
    const auto get8 = [&]() -> int { return at < size ? data[at++] : 0; };
    // A line, as the decoder cuts it: at most 1023 characters kept, and
    // compared as a C string, so that it ends at its first zero byte.
    const auto token = [&] {
        std::string text;
        int c = get8();
        while (!atEnd() && c != '\n') {
            text.push_back(static_cast<char>(c));
            if (text.size() == 1023) {
                while (!atEnd() && get8() != '\n') {
                }
                break;
            }
            c = get8();
        }
        if (const size_t zero = text.find('\0'); zero != std::string::npos)
            text.resize(zero);
        return text;
    };

    const std::string magic = token();
    if (magic != "#?RADIANCE" && magic != "#?RGBE")
        return false;
    bool runLengthFormat = false;
    for (std::string line = token(); !line.empty(); line = token())
        if (line == "FORMAT=32-bit_rle_rgbe")
            runLengthFormat = true;
    if (!runLengthFormat)
        return false;
    const std::string resolution = token();
    if (resolution.compare(0, 3, "-Y ") != 0)
        return false;
    char* rest = nullptr;
    const long height = std::strtol(resolution.c_str() + 3, &rest, 10);
    while (*rest == ' ')
        ++rest;
    if (std::strncmp(rest, "+X ", 3) != 0)
        return false;
    const long width = std::strtol(rest + 3, nullptr, 10);
    // Other widths are stored flat, which the decoder reads safely.
    if (width < 8 || width >= 32768)
        return false;

    for (long row = 0; row < height && !atEnd(); ++row) {
        const int c1 = get8();
        const int c2 = get8();
        int length = get8();
        if (c1 != 2 || c2 != 2 || (length & 0x80))
            return false;
        length = length << 8 | get8();
        if (length != width)
            return false;
        for (int component = 0; component < 4; ++component) {
            long filled = 0;
            while (width - filled > 0) {
                int count = get8();
                if (count > 128) {
                    get8();
                    count -= 128;
                } else {
                    if (count == 0)
                        return true;
                    for (int i = 0; i < count; ++i)
                        get8();
                }
                if (count > width - filled)
                    return false;
                filled += count;
            }
        }
    }
    // A file that ends between rows leaves the rest to the flat reading.
    return false;
}

// CRC-32 as PNG uses it (reflected, polynomial 0xEDB88320), eight bytes a
// step through eight tables: the check runs over every byte of an image's
// data, so it must cost little beside the decoding.
class PngCrc {
public:
    PngCrc()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
            tables[0][i] = crc;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t t = 1; t < 8; ++t)
                tables[t][i] = tables[t - 1][i] >> 8 ^ tables[0][tables[t - 1][i] & 0xFF];
    }

    uint32_t operator()(const uint8_t* data, size_t size) const
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (; size >= 8; data += 8, size -= 8) {
            const uint32_t low = crc ^ (static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                                        static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24);
            crc = tables[7][low & 0xFF] ^ tables[6][low >> 8 & 0xFF] ^ tables[5][low >> 16 & 0xFF] ^
                  tables[4][low >> 24] ^ tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^
                  tables[0][data[7]];
        }
        for (; size > 0; ++data, --size)
            crc = tables[0][(crc ^ *data) & 0xFF] ^ crc >> 8;
        return crc ^ 0xFFFFFFFFu;
    }

private:
    uint32_t tables[8][256];
};

uint32_t bigEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Walks a PNG's chunks as the decoder does, up to IEND, and names what must
// refuse the file before the decoder sees it:
// - a data chunk longer than the file still holds: the decoder grows its
//   buffer to the stated length before reading, so a file of a hundred bytes
//   could ask for gigabytes;
// - a chunk the decoder reads (IHDR, PLTE, tRNS, IDAT, IEND) whose checksum is
//   wrong or cut off: its bytes were damaged on the way, and decoding them
//   would show wrong pixels without a word. Chunks the decoder skips are not
//   checked; a damaged comment changes no pixel.
// Empty when the file is no PNG or none of that is found.
std::string pngChunkProblem(const uint8_t* data, size_t size)
{
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0)
        return {};
    static const PngCrc crc;
    size_t at = 8;
    while (at + 8 <= size) {
        const uint64_t length = bigEndian32(data + at);
        const uint8_t* type = data + at + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        const bool read = name == "IHDR" || name == "PLTE" || name == "tRNS" || name == "IDAT" || name == "IEND";
        at += 8;
        const uint64_t left = size - at;
        if (name == "IDAT" && length > left)
            return "damaged PNG: a data chunk is longer than the rest of the file";
        if (read && length + 4 > left)
            return "damaged PNG: the " + name + " chunk ends before its checksum";
        // The checksum covers the type and the data.
        if (read && crc(type, 4 + length) != bigEndian32(data + at + length))
            return "damaged PNG: the " + name + " chunk's checksum does not match";
        if (name == "IEND" || length > left)
            return {};
        at += length + 4;
    }
    return {};
}

// The decoder's own reason for the last failure on this thread.
std::string decoderProblem()
{
    const char* reason = stbi_failure_reason();
    return std::string("the decoder could not read it (") + (reason ? reason : "no reason given") + ")";
}

bool refuseLarge(DecodedImage& image, int width, int height, const ImageSizeLimit& limit)
{
    image.problem = imageSizeProblem(width, height, limit);
    if (image.problem.empty())
        return false;
    image.status = ImageDecodeStatus::TooLarge;
    return true;
}

} // namespace

DecodedImage decodeImageFile(const std::filesystem::path& file, DecodedPixelType type, const ImageSizeLimit& limit)
{
    // A directory, a device or a pipe is no image; reading a pipe could block.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        DecodedImage image;
        image.type = type;
        image.problem = "not a regular file";
        return image;
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return decodeImageMemory(bytes.data(), bytes.size(), type, limit);
}

DecodedImage decodeImageMemory(const void* data, size_t size, DecodedPixelType type, const ImageSizeLimit& limit)
{
    DecodedImage image;
    image.type = type;
    const auto refuse = [&image](std::string problem) {
        image.problem = std::move(problem);
        return std::move(image);
    };
    if (data == nullptr || size == 0)
        return refuse("the file is empty");
    if (size > static_cast<size_t>(INT_MAX))
        return refuse("the file is larger than the decoder reads (2 GiB)");
    const auto* bytes = static_cast<const stbi_uc*>(data);
    const int length = static_cast<int>(size);
    if (hasOversizedHuffmanTable(bytes, size))
        return refuse("damaged JPEG: a Huffman table holds more than 256 codes");
    if (hasStallingHdrRun(bytes, size))
        return refuse("damaged Radiance file: a scanline run has a length of 0");
    // Before the header is read: a damaged header must not pass for a large
    // or an unsupported image.
    if (std::string problem = pngChunkProblem(bytes, size); !problem.empty())
        return refuse(std::move(problem));
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &channels))
        return refuse(decoderProblem());
    if (refuseLarge(image, width, height, limit))
        return image;

    void* pixels = nullptr;
    if (type == DecodedPixelType::UInt16)
        pixels = stbi_load_16_from_memory(bytes, length, &width, &height, &channels, 4);
    else if (type == DecodedPixelType::Float32)
        pixels = stbi_loadf_from_memory(bytes, length, &width, &height, &channels, 4);
    else
        pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (!pixels)
        return refuse(decoderProblem());
    return finish(std::move(image), pixels, width, height, limit);
}
