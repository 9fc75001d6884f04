/*
 * Tests the image file helpers. isHdrFile and isSupportedImageFile are checked against a table of
 * names, and writeTextureFile is checked for every supported extension, for its refusals, and for
 * writes that fail partway because a FileSizeLimit is in force. The fixture fills a 7 by 5 RGBA
 * image both as bytes and as floats, each channel a simple function of x and y. Written files are
 * read back with stb_image and compared, exactly for lossless formats and within a tolerance for
 * HDR, while MessageCapture checks which errors were reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb_image.h>

#include "gpu/ImageFile.h"
#include "gpu/MessageCapture.h"
#include "support/FileSizeLimit.h"

namespace fs = std::filesystem;

TEST(ImageFile, ExtensionTests)
{
    // Only the last extension of the final path part counts, in any case: "x.hdr.png" is a PNG,
    // and "dir.hdr/file" has none.
    struct Case {
        const char* text;
        bool hdr;
        bool supported;
    } cases[] = {
        {"hdr", true, true},           {"photo.HDR", true, true},      {"image.JPEG", false, true},
        {"render.jpg", false, true},   {"a.png", false, true},         {"b.Bmp", false, true},
        {"c.tga", false, true},        {"archive.tar.gz", false, false}, {"name.", false, false},
        {"noextension", false, false}, {"", false, false},             {"dir.hdr/file", false, false},
        {"x.hdr.png", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isHdrFile(c.text), c.hdr) << c.text;
        EXPECT_EQ(isSupportedImageFile(c.text), c.supported) << c.text;
    }
}

class ImageFileWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All outputs go to one subfolder of the test output directory, created if missing.
        directory = fs::path(GLIMMERDROME_TEST_OUTPUT) / "image-files";
        fs::create_directories(directory);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Four bytes per pixel, row by row: pixel (2, 1) starts at (1 * 7 + 2) * 4 = 36.
                unsigned char* p = &bytes[(y * width + x) * 4];
                // x * 30 reaches at most 180 and y * 40 at most 160, so both fit in a byte.
                p[0] = static_cast<unsigned char>(x * 30);
                p[1] = static_cast<unsigned char>(y * 40);
                p[2] = 200;
                p[3] = 255;
                float* f = &floats[(y * width + x) * 4];
                f[0] = x * 0.5f;
                // Green runs from 0.125 to 1.125, values that HDR storage can only approximate.
                f[1] = y * 0.25f + 0.125f;
                f[2] = 1.0f;
                f[3] = 1.0f;
            }
    }

    static constexpr int width = 7, height = 5;
    fs::path directory;
    // 7 * 5 * 4 = 140 values, both here and in floats.
    std::vector<unsigned char> bytes = std::vector<unsigned char>(width * height * 4);
    std::vector<float> floats = std::vector<float>(width * height * 4);
};

TEST_F(ImageFileWriting, EveryExtensionWritesAReadableFile)
{
    MessageCapture capture;
    for (const char* name : {"out.png", "out.JPG", "out.jpeg", "out.bmp", "out.tga"}) {
        fs::path file = directory / name;
        // Removed first, so a file left by an earlier run cannot pass the read-back.
        fs::remove(file);
        ASSERT_TRUE(writeTextureFile(file, width, height, 4, bytes.data(), bytes.size())) << name;
        int w = 0, h = 0, n = 0;
        // Reading back with 4 channels requested allows a direct comparison with bytes.
        unsigned char* read = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(read, nullptr) << name;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        // JPEG is lossy, so only its dimensions are compared.
        if (std::string(name) != "out.JPG" && std::string(name) != "out.jpeg") {
            EXPECT_EQ(std::vector<unsigned char>(read, read + bytes.size()), bytes) << name;
        }
        stbi_image_free(read);
    }

    fs::path hdr = directory / "out.hdr";
    // The byte count is 140 floats times 4, which is 560.
    ASSERT_TRUE(writeTextureFile(hdr, width, height, 4, floats.data(), floats.size() * sizeof(float)));
    int w = 0, h = 0, n = 0;
    float* read = stbi_loadf(hdr.string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // Radiance files keep an 8-bit mantissa with a shared exponent.
    for (size_t i = 0; i < floats.size(); i += 4)
        EXPECT_NEAR(read[i + 1], floats[i + 1], 0.02f);
    stbi_image_free(read);
    // Nothing at all may have been reported for any of the six writes.
    EXPECT_EQ(capture.stored(), 0u) << capture.storedTexts();
}

TEST_F(ImageFileWriting, RefusalsAreReportedAndWriteNothing)
{
    MessageCapture capture;
    fs::path noExtension = directory / "render";
    // A name without an extension is refused before any file is created.
    EXPECT_FALSE(writeTextureFile(noExtension, width, height, 4, bytes.data(), bytes.size()));
    EXPECT_TRUE(capture.has(Error, "STBI Texture Writing", "Unsupported file extension: " + noExtension.string()));
    EXPECT_FALSE(fs::exists(noExtension));

    // A buffer that cannot hold the image is never read past its end.
    fs::path shortPng = directory / "short.png";
    fs::remove(shortPng);
    // 139 bytes for a 140-byte image must be refused.
    EXPECT_FALSE(writeTextureFile(shortPng, width, height, 4, bytes.data(), bytes.size() - 1));
    EXPECT_TRUE(capture.has(Error, "STBI Texture Writing", "Could not write PNG texture: " + shortPng.string()));
    EXPECT_FALSE(fs::exists(shortPng));

    // An HDR file reads floats: the byte count must cover four bytes a value.
    fs::path shortHdr = directory / "short.hdr";
    fs::remove(shortHdr);
    // The float count of 140 is passed as the byte count, a quarter of the 560 needed.
    EXPECT_FALSE(writeTextureFile(shortHdr, width, height, 4, floats.data(), floats.size()));
    EXPECT_TRUE(capture.has(Error, "STBI Texture Writing", "Could not write HDR texture: " + shortHdr.string()));
    EXPECT_FALSE(fs::exists(shortHdr));

    EXPECT_FALSE(writeTextureFile(directory / "null.tga", width, height, 4, nullptr, 0));
    EXPECT_TRUE(capture.has(Error, "STBI Texture Writing", "Could not write TGA texture: "));

    // The parent folder does not exist, so the file cannot be created.
    fs::path missingDirectory = directory / "does-not-exist" / "out.jpg";
    EXPECT_FALSE(writeTextureFile(missingDirectory, width, height, 4, bytes.data(), bytes.size()));
    EXPECT_TRUE(capture.has(Error, "STBI Texture Writing", "Could not write JPG texture: " + missingDirectory.string()));
}

// A disk that fills up while an image is written: every format reports the
// failure, an older file of that name stays byte for byte, and no new or
// half-written file is left in the folder.
TEST_F(ImageFileWriting, FailedWritesKeepTheOldFileAndReport)
{
    struct Case {
        const char* name;
        const char* failureText;
    } cases[] = {
        {"full.png", "Could not write PNG texture: "}, {"full.jpg", "Could not write JPG texture: "},
        {"full.bmp", "Could not write BMP texture: "}, {"full.tga", "Could not write TGA texture: "},
        {"full.hdr", "Could not write HDR texture: "},
    };
    // Large enough that no format fits under the cap; varied so that neither
    // run-length nor deflate shrinks it much.
    constexpr int side = 64;
    // 64 * 64 * 4 = 16384 values, with as many floats again.
    std::vector<unsigned char> noise(side * side * 4);
    std::vector<float> noiseFloats(noise.size());
    uint32_t state = 12345u;
    for (size_t i = 0; i < noise.size(); ++i) {
        // A linear congruential step that wraps modulo 2^32 through unsigned overflow; the top
        // byte is taken as the noise value.
        state = state * 1664525u + 1013904223u;
        noise[i] = static_cast<unsigned char>(state >> 24);
        // Dividing by 37 spreads the floats from 0 to about 6.9.
        noiseFloats[i] = static_cast<float>(noise[i]) / 37.0f;
    }
    const fs::path folder = directory / "full-disk";
    // Each format runs twice: once over an old file and once as a new file.
    for (bool oldFileThere : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oldFileThere ? " over an old file" : " as a new file"));
            // A fresh folder for each case, so the listing below sees only this case's files.
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path file = folder / c.name;
            const bool hdr = isHdrFile(c.name);
            const void* pixels = hdr ? static_cast<const void*>(noiseFloats.data()) : noise.data();
            const size_t pixelBytes = hdr ? noiseFloats.size() * sizeof(float) : noise.size();
            std::string oldBytes;
            if (oldFileThere) {
                // The old file is the small 7 by 5 image, written without any size limit.
                ASSERT_TRUE(writeTextureFile(file, width, height, 4, hdr ? static_cast<const void*>(floats.data())
                                                                          : bytes.data(),
                                             hdr ? floats.size() * sizeof(float) : bytes.size()));
                std::ifstream in(file, std::ios::binary);
                oldBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                ASSERT_FALSE(oldBytes.empty());
            }

            MessageCapture capture;
            bool written = true;
            {
                // The limit holds only inside this block, which ends before the folder is listed
                // and the old file is read back.
                FileSizeLimit fullDisk(64);
                written = writeTextureFile(file, side, side, 4, pixels, pixelBytes);
            }
            EXPECT_FALSE(written);
            EXPECT_TRUE(capture.has(Error, "STBI Texture Writing", c.failureText + file.string()))
                << capture.storedTexts();

            // Collects every name left in the folder, including any temporary or partial file.
            std::vector<std::string> left;
            for (const auto& entry : fs::directory_iterator(folder))
                left.push_back(entry.path().filename().string());
            if (oldFileThere) {
                // Only the original name remains, and its bytes must match those read before the
                // failed write.
                EXPECT_EQ(left, std::vector<std::string>{c.name});
                std::ifstream in(file, std::ios::binary);
                const std::string nowBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(nowBytes, oldBytes);
            } else {
                // A failed new file leaves the folder empty.
                EXPECT_EQ(left, std::vector<std::string>{});
            }
        }
    }
}
