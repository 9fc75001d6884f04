// The CPU image decoder the texture constructors use: limits checked from the
// header, and files the packaged decoder mishandles refused before decoding.

#include "gpu/DecodedImage.h"
#include "gpu/ImageFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path scratchFile(const std::string& name)
{
    const fs::path folder = fs::path(GLIMMERDROME_TEST_OUTPUT) / ("decoded-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder / name;
}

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

    const DecodedImage bytes = decodeImageFile(file, DecodedPixelType::UInt8, {64, 0, 4});
    ASSERT_EQ(bytes.status, ImageDecodeStatus::Decoded);
    EXPECT_EQ(bytes.width, width);
    EXPECT_EQ(bytes.height, height);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(bytes.pixels.get()),
                                   static_cast<const uint8_t*>(bytes.pixels.get()) + bytes.valueCount()),
              pixels);
    const DecodedImage words = decodeImageFile(file, DecodedPixelType::UInt16, {64, 0, 8});
    ASSERT_EQ(words.status, ImageDecodeStatus::Decoded);
    EXPECT_EQ(static_cast<const uint16_t*>(words.pixels.get())[4 * 7], 70 * 257);

    const DecodedImage narrow = decodeImageFile(file, DecodedPixelType::UInt8, {4, 0, 4});
    EXPECT_EQ(narrow.status, ImageDecodeStatus::TooLarge);
    EXPECT_EQ(narrow.problem, "5 x 3 pixels, each side must be between 1 and 4");
    EXPECT_FALSE(narrow.pixels);
    const DecodedImage heavy = decodeImageFile(file, DecodedPixelType::Float32, {64, 100, 16});
    EXPECT_EQ(heavy.status, ImageDecodeStatus::TooLarge);
    EXPECT_EQ(heavy.problem, "5 x 3 pixels need 240 bytes, more than the device can hold");

    EXPECT_EQ(decodeImageFile(file.parent_path(), DecodedPixelType::UInt8, {64, 0, 4}).status,
              ImageDecodeStatus::Unreadable);
    EXPECT_EQ(decodeImageFile(scratchFile("missing.png"), DecodedPixelType::UInt8, {64, 0, 4}).status,
              ImageDecodeStatus::Unreadable);
}

TEST(DecodedImageTest, RefusesJpegWithMoreThan256HuffmanCodes)
{
    // A baseline JPEG start whose one DHT table counts 16 x 17 codes.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4};
    const size_t length = 2 + 17 + 16 * 17;
    jpeg.push_back(static_cast<uint8_t>(length >> 8));
    jpeg.push_back(static_cast<uint8_t>(length & 0xFF));
    jpeg.push_back(0x00);
    jpeg.insert(jpeg.end(), 16, 17);
    jpeg.insert(jpeg.end(), 16 * 17, 0);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    EXPECT_EQ(decodeImageMemory(jpeg.data(), jpeg.size(), DecodedPixelType::UInt8, {64, 0, 4}).status,
              ImageDecodeStatus::Unreadable);

    const fs::path kept = fs::path(GLIMMERDROME_FUZZ_CASES) / "image" / "jpeg-huffman-counts-over-256";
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
    const std::vector<std::string> headers = {
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 8\n",
        "#?RADIANCE\n#\0 comment\nFORMAT=32-bit_rle_rgbe\0\x06\x08 IDAT\n\0 not a header line\n-Y 2 +X 8\0\x02\n"s,
    };
    for (const std::string& header : headers)
        for (const std::vector<uint8_t>& body : {std::vector<uint8_t>{2, 2, 0, 8}, std::vector<uint8_t>{2, 2, 0, 8, 3, 1, 2, 3, 0}}) {
            SCOPED_TRACE(header.size());
            std::vector<uint8_t> file(header.begin(), header.end());
            file.insert(file.end(), body.begin(), body.end());
            EXPECT_EQ(decodeImageMemory(file.data(), file.size(), DecodedPixelType::Float32, {64, 0, 16}).status,
                      ImageDecodeStatus::Unreadable);
        }
}

// Every kept image that once broke the decoder either decodes within the
// limit or is refused with a reason; the files our own checks refuse name
// what is wrong with them.
TEST(DecodedImageTest, KeptBrokenImagesDecodeOrNameTheirProblem)
{
    const fs::path folder = fs::path(GLIMMERDROME_FUZZ_CASES) / "image";
    const std::vector<std::pair<std::string, std::string>> reasons = {
        {"jpeg-huffman-counts-over-256", "damaged JPEG: a Huffman table holds more than 256 codes"},
        {"hdr-truncated-run-length-scanline", "damaged Radiance file: a scanline run has a length of 0"},
        {"hdr-zero-byte-in-format-line", "damaged Radiance file: a scanline run has a length of 0"},
        {"png-idat-length-beyond-file", "damaged PNG: a data chunk is longer than the rest of the file"},
        // Its entropy data ends inside a code; the decoder gives up on it.
        {"jpeg-entropy-shift-past-word", "the decoder could not read it ("},
    };
    const ImageSizeLimit limit{2048, 0, 16};
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        for (DecodedPixelType type : {DecodedPixelType::UInt8, DecodedPixelType::UInt16, DecodedPixelType::Float32}) {
            SCOPED_TRACE(file.path().filename().string() + " as type " + std::to_string(static_cast<int>(type)));
            const DecodedImage image = decodeImageFile(file.path(), type, limit);
            if (image.status == ImageDecodeStatus::Decoded) {
                EXPECT_TRUE(image.pixels);
                EXPECT_TRUE(imageSizeProblem(image.width, image.height, limit).empty());
                continue;
            }
            EXPECT_FALSE(image.pixels);
            EXPECT_FALSE(image.problem.empty());
            for (const auto& [name, reason] : reasons) {
                if (file.path().filename() == name) {
                    EXPECT_EQ(image.problem.substr(0, reason.size()), reason);
                }
            }
        }
    }
    EXPECT_EQ(decodeImageMemory(nullptr, 0, DecodedPixelType::UInt8, limit).problem, "the file is empty");
}
