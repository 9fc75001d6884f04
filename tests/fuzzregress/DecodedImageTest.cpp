// The CPU image decoder the texture constructors use: limits checked from the
// header, and files the packaged decoder mishandles refused before decoding.

#include "PngChunks.h"

#include "gpu/DecodedImage.h"
#include "gpu/ImageFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder per process id keeps the files of test processes running at once apart;
// create_directories succeeds when the folder is already there.
fs::path scratchFile(const std::string& name)
{
    const fs::path folder = fs::path(GLIMMERDROME_TEST_OUTPUT) / ("decoded-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder / name;
}

// What palettePng() holds, as RGBA.
const std::vector<uint8_t> palettePixels = {255, 0, 0, 128, 0, 255, 0, 0, 0, 0, 255, 255, 255, 0, 0, 128};

} // namespace

TEST(DecodedImageTest, DecodesWrittenPixelsAsEachTypeAndRefusesWhatBreaksTheLimit)
{
    const int width = 5;
    const int height = 3;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {static_cast<uint8_t>(i * 10), 255, 0, static_cast<uint8_t>(255 - i)});
    const fs::path file = scratchFile("five.png");
    ASSERT_TRUE(writeTextureFile(file, width, height, 4, pixels.data(), pixels.size()));

    // The first limit value caps each side and the second caps the byte total, as the refusals
    // below show.
    const DecodedImage bytes = decodeImageFile(file, DecodedPixelType::UInt8, {64, 0, 4});
    ASSERT_EQ(bytes.status, ImageDecodeStatus::Decoded);
    EXPECT_EQ(bytes.width, width);
    EXPECT_EQ(bytes.height, height);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(bytes.pixels.get()),
                                   static_cast<const uint8_t*>(bytes.pixels.get()) + bytes.valueCount()),
              pixels);
    const DecodedImage words = decodeImageFile(file, DecodedPixelType::UInt16, {64, 0, 8});
    ASSERT_EQ(words.status, ImageDecodeStatus::Decoded);
    // Index 4*7 is the red of pixel 7, which is 70; widening to 16 bits multiplies by 257, giving
    // 17990.
    EXPECT_EQ(static_cast<const uint16_t*>(words.pixels.get())[4 * 7], 70 * 257);

    // A side cap of 4 refuses width 5 from the header alone, and no pixels are kept.
    const DecodedImage narrow = decodeImageFile(file, DecodedPixelType::UInt8, {4, 0, 4});
    EXPECT_EQ(narrow.status, ImageDecodeStatus::TooLarge);
    EXPECT_EQ(narrow.problem, "5 x 3 pixels, each side must be between 1 and 4");
    EXPECT_FALSE(narrow.pixels);
    // 5 x 3 pixels of four 4-byte floats need 240 bytes, over the 100 allowed.
    const DecodedImage heavy = decodeImageFile(file, DecodedPixelType::Float32, {64, 100, 16});
    EXPECT_EQ(heavy.status, ImageDecodeStatus::TooLarge);
    EXPECT_EQ(heavy.problem, "5 x 3 pixels need 240 bytes, more than the device can hold");

    // A folder and a missing file are both Unreadable.
    EXPECT_EQ(decodeImageFile(file.parent_path(), DecodedPixelType::UInt8, {64, 0, 4}).status,
              ImageDecodeStatus::Unreadable);
    EXPECT_EQ(decodeImageFile(scratchFile("missing.png"), DecodedPixelType::UInt8, {64, 0, 4}).status,
              ImageDecodeStatus::Unreadable);
}

TEST(DecodedImageTest, RefusesJpegWithMoreThan256HuffmanCodes)
{
    // A baseline JPEG start whose one DHT table counts 16 x 17 codes.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4};
    // The length field counts its own 2 bytes, the class and id byte with the 16 count bytes, and
    // the 16 x 17 code values.
    const size_t length = 2 + 17 + 16 * 17;
    jpeg.push_back(static_cast<uint8_t>(length >> 8));
    jpeg.push_back(static_cast<uint8_t>(length & 0xFF));
    jpeg.push_back(0x00);
    // Sixteen counts of 17 each give 272 codes, more than 256; the code values themselves are
    // zeros.
    jpeg.insert(jpeg.end(), 16, 17);
    jpeg.insert(jpeg.end(), 16 * 17, 0);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    EXPECT_EQ(decodeImageMemory(jpeg.data(), jpeg.size(), DecodedPixelType::UInt8, {64, 0, 4}).status,
              ImageDecodeStatus::Unreadable);

    const fs::path kept = fs::path(GLIMMERDROME_FUZZ_CASES) / "image" / "jpeg-huffman-counts-over-256";
    // The kept fuzz case is refused too, also as Float32 and with far larger limits.
    EXPECT_EQ(decodeImageFile(kept, DecodedPixelType::Float32, {4096, 0, 16}).status, ImageDecodeStatus::Unreadable);
}

TEST(DecodedImageTest, RadianceScanlineWithAZeroCountEndsInsteadOfLoopingForEver)
{
    // What the writer stores (run-length scanlines at this width) still reads.
    std::vector<float> values(12 * 2 * 4, 0.5f);
    const fs::path written = scratchFile("twelve.hdr");
    ASSERT_TRUE(writeTextureFile(written, 12, 2, 4, values.data(), values.size() * sizeof(float)));
    const DecodedImage image = decodeImageFile(written, DecodedPixelType::Float32, {64, 0, 16});
    ASSERT_EQ(image.status, ImageDecodeStatus::Decoded);
    EXPECT_FLOAT_EQ(static_cast<const float*>(image.pixels.get())[0], 0.5f);


    // The decoder reads header lines as C strings: whatever follows a zero
    // byte on a line is not looked at.
    using namespace std::string_literals;
    // The first header is plain. In the second, each zero byte ends its line's text, so the lines
    // still read as a comment, the format, a blank line and the size.
    const std::vector<std::string> headers = {
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n",
        "#?RADIANCE\n#\0 comment\nFORMAT=32-bit_rle_rgbe\0\x06\x08 IDAT\n\0 not a header line\n-Y 2 +X 8\0\x02\n"s,
    };
    for (const std::string& header : headers)
        for (const std::vector<uint8_t>& body : {std::vector<uint8_t>{2, 2, 0, 8}, std::vector<uint8_t>{2, 2, 0, 8, 3, 1, 2, 3, 0}}) {
            // The header size tells the two headers apart in a failure.
            SCOPED_TRACE(header.size());
            std::vector<uint8_t> file(header.begin(), header.end());
            file.insert(file.end(), body.begin(), body.end());
            EXPECT_EQ(decodeImageMemory(file.data(), file.size(), DecodedPixelType::Float32, {64, 0, 16}).status,
                      ImageDecodeStatus::Unreadable);
        }
}

// A bit flipped on disk or on the way must not give other pixels without a
// word: a damaged checksum of a chunk the decoder reads refuses the file and
// names the chunk; one of a chunk it skips changes nothing.
TEST(DecodedImageTest, DamagedChecksumsOfChunksTheDecoderReadsRefuseThePng)
{
    const std::vector<uint8_t> intact = palettePng();
    const ImageSizeLimit limit{64, 0, 16};
    // The intact file must decode to the known palette pixels first, or the damage cases would
    // prove nothing.
    const DecodedImage decoded = decodeImageMemory(intact.data(), intact.size(), DecodedPixelType::UInt8, limit);
    ASSERT_EQ(decoded.status, ImageDecodeStatus::Decoded) << decoded.problem;
    ASSERT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(decoded.pixels.get()),
                                   static_cast<const uint8_t*>(decoded.pixels.get()) + decoded.valueCount()),
              palettePixels);

    enum class Damage { ChecksumBit, DataBit, ChecksumCut, LengthBeyondFile };
    struct Case {
        std::string chunk;
        Damage damage;
        std::string problem; // empty: the file decodes as before
    };
    const std::string mismatch = "'s checksum does not match";
    const Case cases[] = {
        {"IHDR", Damage::ChecksumBit, "damaged PNG: the IHDR chunk" + mismatch},
        {"PLTE", Damage::ChecksumBit, "damaged PNG: the PLTE chunk" + mismatch},
        {"tRNS", Damage::ChecksumBit, "damaged PNG: the tRNS chunk" + mismatch},
        {"IDAT", Damage::ChecksumBit, "damaged PNG: the IDAT chunk" + mismatch},
        {"IEND", Damage::ChecksumBit, "damaged PNG: the IEND chunk" + mismatch},
        {"tEXt", Damage::ChecksumBit, ""},
        {"tEXt", Damage::DataBit, ""},
        // A palette colour that changed would tint every pixel using it.
        {"PLTE", Damage::DataBit, "damaged PNG: the PLTE chunk" + mismatch},
        {"tRNS", Damage::DataBit, "damaged PNG: the tRNS chunk" + mismatch},
        {"IEND", Damage::ChecksumCut, "damaged PNG: the IEND chunk ends before its checksum"},
        // Refused before the decoder grows its buffer to the stated length.
        {"IDAT", Damage::LengthBeyondFile, "damaged PNG: a data chunk is longer than the rest of the file"},
    };
    // Offsets come from the intact file and hold for each copy, since the damage changes bytes in
    // place or cuts after them.
    const std::vector<PngChunkSpan> chunks = pngChunks(intact);
    for (const Case& item : cases) {
        SCOPED_TRACE(item.chunk + (item.damage == Damage::ChecksumBit ? ": a checksum bit flipped"
                                   : item.damage == Damage::DataBit  ? ": a data bit flipped"
                                   : item.damage == Damage::ChecksumCut ? ": checksum cut off"
                                                                        : ": length beyond the file"));
        std::vector<uint8_t> png = intact;
        const auto chunk = std::find_if(chunks.begin(), chunks.end(),
                                        [&](const PngChunkSpan& span) { return span.type == item.chunk; });
        ASSERT_NE(chunk, chunks.end());
        // A chunk is a 4-byte length, a 4-byte type, its data, then the 4-byte checksum, so the
        // checksum starts at start + 8 + length.
        const size_t checksum = chunk->start + 8 + chunk->length;
        // Each damage touches one chunk: one checksum bit, the first data byte, the checksum cut
        // to its first two bytes, or the second length byte set to 0x40. That last one makes the
        // big-endian length at least 0x40 << 16 = 4,194,304, far past the end of a file this
        // small.
        if (item.damage == Damage::ChecksumBit)
            png[checksum + 2] ^= 0x10;
        else if (item.damage == Damage::DataBit)
            png[chunk->start + 8] ^= 0x01;
        else if (item.damage == Damage::ChecksumCut)
            png.resize(checksum + 2);
        else
            png[chunk->start + 1] = 0x40;
        // Every output type must give the same verdict and the same reason.
        for (DecodedPixelType type : {DecodedPixelType::UInt8, DecodedPixelType::UInt16, DecodedPixelType::Float32}) {
            const DecodedImage image = decodeImageMemory(png.data(), png.size(), type, limit);
            if (item.problem.empty()) {
                ASSERT_EQ(image.status, ImageDecodeStatus::Decoded) << image.problem;
                EXPECT_EQ(image.width, 2);
                EXPECT_EQ(image.height, 2);
                // Pixel values are compared only for the byte type, the one palettePixels
                // describes.
                if (type == DecodedPixelType::UInt8) {
                    const auto* pixels = static_cast<const uint8_t*>(image.pixels.get());
                    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + image.valueCount()), palettePixels);
                }
            } else {
                EXPECT_EQ(image.status, ImageDecodeStatus::Unreadable);
                EXPECT_EQ(image.problem, item.problem);
                EXPECT_FALSE(image.pixels);
            }
        }
    }

    // The writer's own files carry checksums the check agrees with.
    const std::vector<uint8_t> rgba(7 * 5 * 4, 90);
    const fs::path written = scratchFile("written.png");
    // A 7 x 5 file from the writer must pass the checksum check too.
    ASSERT_TRUE(writeTextureFile(written, 7, 5, 4, rgba.data(), rgba.size()));
    EXPECT_EQ(decodeImageFile(written, DecodedPixelType::UInt8, limit).status, ImageDecodeStatus::Decoded);
}

// Every kept image that once broke the decoder either decodes within the
// limit or is refused with a reason; the files our own checks refuse name
// what is wrong with them.
TEST(DecodedImageTest, KeptBrokenImagesDecodeOrNameTheirProblem)
{
    const fs::path folder = fs::path(GLIMMERDROME_FUZZ_CASES) / "image";
    // Reasons are matched as prefixes; the last ends at its bracket because the rest is the
    // decoder's own text.
    const std::vector<std::pair<std::string, std::string>> reasons = {
        {"jpeg-huffman-counts-over-256", "damaged JPEG: a Huffman table holds more than 256 codes"},
        {"hdr-truncated-run-length-scanline", "damaged Radiance file: a scanline run has a length of 0"},
        {"hdr-zero-byte-in-format-line", "damaged Radiance file: a scanline run has a length of 0"},
        // Its first data chunk's checksum is wrong too, and that chunk comes
        // first.
        {"png-idat-length-beyond-file", "damaged PNG: the IDAT chunk's checksum does not match"},
        // Its entropy data ends inside a code; the decoder gives up on it.
        {"jpeg-entropy-shift-past-word", "the decoder could not read it ("},
    };
    // A side cap of 2048 lets the larger kept images decode.
    const ImageSizeLimit limit{2048, 0, 16};
    // Every file in the folder is tried in each of the three output types, not only the files
    // listed in reasons.
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        for (DecodedPixelType type : {DecodedPixelType::UInt8, DecodedPixelType::UInt16, DecodedPixelType::Float32}) {
            SCOPED_TRACE(file.path().filename().string() + " as type " + std::to_string(static_cast<int>(type)));
            const DecodedImage image = decodeImageFile(file.path(), type, limit);
            if (image.status == ImageDecodeStatus::Decoded) {
                EXPECT_TRUE(image.pixels);
                // A decoded image must fit the limit, with imageSizeProblem reporting nothing for
                // its size.
                EXPECT_TRUE(imageSizeProblem(image.width, image.height, limit).empty());
                continue;
            }
            EXPECT_FALSE(image.pixels);
            EXPECT_FALSE(image.problem.empty());
            // Files without a listed reason need only a non-empty one; listed files must start
            // with theirs.
            for (const auto& [name, reason] : reasons) {
                if (file.path().filename() == name) {
                    EXPECT_EQ(image.problem.substr(0, reason.size()), reason);
                }
            }
        }
    }
    // A null pointer with no bytes is refused as empty rather than read.
    EXPECT_EQ(decodeImageMemory(nullptr, 0, DecodedPixelType::UInt8, limit).problem, "the file is empty");
}
