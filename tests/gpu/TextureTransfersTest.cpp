/*
 * Exercises a texture's pixel uploads and read-backs, its file writing and its file loading on the
 * test device, with each test writing into its own output folder. Patterns go in and come back in
 * every working format, and scaled read-backs and writes are checked for their truncated sizes.
 * Bad arguments, failed textures, and missing, damaged, unreadable or oversized files must leave
 * the caller's buffers and held textures untouched and post the expected messages. Files are also
 * written and inspected directly with stb_image and stb_image_write, so the texture code is
 * checked against an independent reader and writer.
 */
#include "OperationTestSupport.h"

#include "gpu/ImageFile.h"
#include "gpu/VulkanContext.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Fixture giving each test a folder under the test output directory for the files it writes.
// TearDown drops the message boxes the refusal tests record before the base fixture's own teardown
// runs.
class TextureTransferTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        folder = fs::path(GLIMMERDROME_TEST_OUTPUT) / "texture-transfers";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        gputest::clearRecordedMessageBoxes();
        OperationTest::TearDown();
    }
    fs::path folder;
};

// Builds deterministic 16-bit channel values. Each index is multiplied by a fixed odd constant,
// shifted right by 7 and cut to 16 bits, so neighbouring channels differ and a swapped or shifted
// value shows in the comparison.
std::vector<uint16_t> pattern16(uint32_t width, uint32_t height)
{
    std::vector<uint16_t> values(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>((i * 2654435761u) >> 7);
    return values;
}

// Reads only the file's header through stb_image. Width and height come back through the
// references, the channel count is dropped, and the result is nonzero when the header could be
// parsed.
int info(const fs::path& file, int& width, int& height)
{
    int channels = 0;
    return stbi_info(file.string().c_str(), &width, &height, &channels);
}

TEST_F(TextureTransferTest, EightBitRoundTripsThroughEveryWorkingFormat)
{
    const uint32_t width = 29, height = 17;
    const std::vector<uint8_t> pixels = pattern8(width, height);
    // The same 8-bit pattern goes through each working format. Every wider format must hold 8-bit
    // values exactly, so the comparison is exact rather than within a tolerance.
    for (VkFormat format : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT,
                            VK_FORMAT_R32G32B32A32_SFLOAT}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto texture = makeTexture(width, height, false, format);
        EXPECT_TRUE(texture->setData8Bit(pixels.data(), pixels.size()));
        std::vector<uint8_t> back(pixels.size(), 0);
        EXPECT_TRUE(texture->getData8Bit(back.data(), back.size()));
        EXPECT_EQ(back, pixels);
        // Typed transfers go through the intermediate: the texture itself
        // never gets a staging buffer.
        EXPECT_FALSE(texture->hasStagingBuffer());
    }
    EXPECT_EQ(messageCount(), 0u);
}

TEST_F(TextureTransferTest, SixteenAndThirtyTwoBitRoundTrips)
{
    const uint32_t width = 13, height = 9;
    const std::vector<uint16_t> values16 = pattern16(width, height);
    // The 16-bit values must come back unchanged from both a 16-bit normalized and a 32-bit float
    // texture.
    for (VkFormat format : {VK_FORMAT_R16G16B16A16_UNORM, VK_FORMAT_R32G32B32A32_SFLOAT}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto texture = makeTexture(width, height, false, format);
        EXPECT_TRUE(texture->setData16Bit(values16.data(), values16.size()));
        std::vector<uint16_t> back(values16.size(), 0);
        EXPECT_TRUE(texture->getData16Bit(back.data(), back.size()));
        EXPECT_EQ(back, values16);
    }

    std::vector<float> floats = patternFloat(width, height);
    floats[0] = 37.5f; // floats are not clamped
    floats[5] = -2.0f;
    auto texture = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    // With false the values are stored as given; with true, further down, the colour channels are
    // stored raised to 1/2.2.
    EXPECT_TRUE(texture->setData32Bit(floats.data(), floats.size(), false));
    std::vector<float> back(floats.size(), 0.0f);
    EXPECT_TRUE(texture->getData32Bit(back.data(), back.size(), 1.0f, false));
    // The draws sample at texel centres; the filter's weights are exact to
    // a few units of the last place.
    for (size_t i = 0; i < floats.size(); ++i)
        ASSERT_NEAR(back[i], floats[i], 1e-5f) << "value " << i;

    // Stored with 1/2.2 and read back with 2.2: the same linear values.
    floats = patternFloat(width, height);
    EXPECT_TRUE(texture->setData32Bit(floats.data(), floats.size(), true));
    const std::vector<float> stored = readNative<float>(*texture);
    // Only the first colour channel and the first alpha are spot-checked in the raw stored data;
    // the round trip below covers the rest.
    EXPECT_NEAR(stored[0], std::pow(floats[0], 0.45454544f), 1e-5f);
    EXPECT_EQ(stored[3], floats[3]); // alpha untouched
    // Reading with true raises the colours to 2.2 again, so the linear pattern comes back within
    // the same tolerance as the plain round trip.
    EXPECT_TRUE(texture->getData32Bit(back.data(), back.size(), 1.0f, true));
    for (size_t i = 0; i < floats.size(); ++i)
        ASSERT_NEAR(back[i], floats[i], 1e-5f) << "value " << i;
}

TEST_F(TextureTransferTest, ScaledReadBacksTruncateEachSide)
{
    auto texture = makeTexture(1920, 1080, false, VK_FORMAT_R8G8B8A8_UNORM);
    const std::vector<uint8_t> white(1920u * 1080u * 4u, 255);
    ASSERT_TRUE(texture->setData8Bit(white.data(), white.size()));
    struct Case {
        float scale;
        uint32_t width, height;
    };
    // Each side is scaled and truncated on its own. 1920 x 0.3 gives 576 and 1080 x 0.3 gives 324,
    // while 0.5 gives exactly 960 x 540.
    for (Case c : {Case{0.5f, 960, 540}, Case{0.3f, 576, 324}}) {
        SCOPED_TRACE(c.scale);
        // The caller's buffer must hold exactly the scaled image, 960 x 540 x 4 = 2073600 bytes in
        // the first case.
        std::vector<uint8_t> back(static_cast<size_t>(c.width) * c.height * 4, 0);
        EXPECT_TRUE(texture->getData8Bit(back.data(), back.size(), c.scale));
        // The shared read-back transfer texture for the format is resized to the scaled size, so
        // its dimensions show what the scaled draw produced.
        EXPECT_EQ(getTransferTexture(TransferDirection::Readback, VK_FORMAT_R8G8B8A8_UNORM)->getWidth(), c.width);
        EXPECT_EQ(getTransferTexture(TransferDirection::Readback, VK_FORMAT_R8G8B8A8_UNORM)->getHeight(), c.height);
        EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 255; }));
        // One value short of the scaled image is refused before anything
        // is copied.
        back.pop_back();
        std::fill(back.begin(), back.end(), 7);
        // The buffer filled with 7 must still be all 7, which shows the size check comes before
        // any copy.
        EXPECT_FALSE(texture->getData8Bit(back.data(), back.size(), c.scale));
        EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 7; }));
    }
}

TEST_F(TextureTransferTest, ATransferTextureThatCannotBeMadeCopiesNothing)
{
    auto texture = makeTexture(1, 60, false, VK_FORMAT_R8G8B8A8_UNORM);
    const std::vector<uint8_t> pixels = pattern8(1, 60);
    ASSERT_TRUE(texture->setData8Bit(pixels.data(), pixels.size()));
    std::vector<uint8_t> unscaled(pixels.size(), 0);
    // This unscaled read-back leaves the read-back transfer texture at 1 x 60, the old size
    // checked at the end.
    ASSERT_TRUE(texture->getData8Bit(unscaled.data(), unscaled.size(), 1.0f));
    // Scaled by 300 the image is 300 x 18000: taller than the device allows,
    // so the transfer texture stays at its old size, and copying through it
    // would overrun or misread the caller's buffer.
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    // The test needs a device limit below 18000. On a device allowing more, the scaled transfer
    // would succeed, so the assertion stops the test instead.
    ASSERT_LT(properties.limits.maxImageDimension2D, 18000u);
    // The buffer is exactly the 300 x 18000 x 4 bytes asked for, so only the failed resize can
    // cause the refusal; its 9s must survive.
    std::vector<uint8_t> back(300u * 18000u * 4u, 9);
    clearMessages();
    EXPECT_FALSE(texture->getData8Bit(back.data(), back.size(), 300.0f));
    EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t v) { return v == 9; }));
    EXPECT_TRUE(gputest::hasMessage(Error, "TextureVK::getData8Bit()",
                                    "Could not make the transfer texture of 300 x 18000, nothing was transferred."));
    EXPECT_EQ(getTransferTexture(TransferDirection::Readback, VK_FORMAT_R8G8B8A8_UNORM)->getWidth(), 1u);
}

TEST_F(TextureTransferTest, BadUploadsAndReadBacksAreRefused)
{
    auto texture = makeTexture(4, 4, false, VK_FORMAT_R8G8B8A8_UNORM);
    const std::vector<uint8_t> before = pattern8(4, 4);
    ASSERT_TRUE(texture->setData8Bit(before.data(), before.size()));
    clearMessages();

    // A null source is refused even with the correct size of 64 bytes for 4 x 4 pixels of four
    // channels.
    EXPECT_FALSE(texture->setData8Bit(nullptr, 64));
    EXPECT_FALSE(texture->setData16Bit(nullptr, 64));
    EXPECT_FALSE(texture->setData32Bit(nullptr, 64, true));
    // Null pointers are only noted at level Debug: nothing is stored.
    EXPECT_EQ(messageCount(), 0u);

    const std::vector<uint8_t> tooShort(63, 0);
    // 63 bytes is one short of 4 x 4 x 4, so the upload is refused and the pixels set above stay.
    EXPECT_FALSE(texture->setData8Bit(tooShort.data(), tooShort.size()));
    EXPECT_EQ(readNative<uint8_t>(*texture), before);

    std::vector<uint8_t> back(64, 0);
    // A scale of zero and a NaN scale are both refused.
    EXPECT_FALSE(texture->getData8Bit(back.data(), back.size(), 0.0f));
    EXPECT_FALSE(texture->getData8Bit(back.data(), back.size(), std::nanf("")));

    // A failed texture is neither filled nor read: what the transfer texture
    // still holds from before must not come back as its pixels.
    auto failed = makeTexture(0, 4, false, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(failed->isFailed());
    EXPECT_FALSE(failed->setData8Bit(before.data(), before.size()));
    EXPECT_FALSE(failed->getData8Bit(back.data(), back.size()));
    // back still holds the zeros it was made with, so nothing left in the transfer texture from
    // earlier read-backs was copied out.
    EXPECT_EQ(back, std::vector<uint8_t>(64, 0));
}

TEST_F(TextureTransferTest, EveryFileFormatIsWrittenAndReadBack)
{
    const uint32_t width = 64, height = 48;
    // Smooth, so that the JPEG encoder has little to lose.
    std::vector<uint8_t> pixels(width * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(y * width + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 5);
            p[2] = static_cast<uint8_t>(128 + x - y);
            p[3] = 255;
        }
    auto texture = makeTexture(width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    ASSERT_TRUE(texture->setData8Bit(pixels.data(), pixels.size()));

    struct Case {
        const char* name;
        int tolerance; // largest difference of one value
    };
    // The lossless formats must match exactly and JPEG within 12 per value. The upper-case JPG
    // checks that the extension matches regardless of case.
    for (Case c : {Case{"render.png", 0}, Case{"render.bmp", 0}, Case{"render.tga", 0}, Case{"render.JPG", 12},
                   Case{"render.jpeg", 12}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        // The old file is removed first so that the load below can only find what this write
        // produced.
        fs::remove(file);
        EXPECT_TRUE(texture->writeToFile(file));
        // writeToFile records where it wrote: afterwards the texture names the folder and the file
        // name.
        EXPECT_EQ(texture->getDirectory(), folder);
        EXPECT_EQ(texture->getFileName(), fs::path(c.name));

        // Every case is loaded back as 8-bit whatever the extension, so each is compared byte by
        // byte against the pattern.
        auto loaded = makeTextureFromFile(file, false, VK_FORMAT_R8G8B8A8_UNORM);
        ASSERT_FALSE(loaded->isFailed());
        ASSERT_EQ(loaded->getWidth(), width);
        ASSERT_EQ(loaded->getHeight(), height);
        std::vector<uint8_t> back(pixels.size(), 0);
        ASSERT_TRUE(loaded->getData8Bit(back.data(), back.size()));
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<int>(back[i]) - static_cast<int>(pixels[i])));
        EXPECT_LE(worst, c.tolerance);
        // A texture loaded from a readable file is listed among the live textures; failed ones are
        // not, as a later test checks.
        EXPECT_NE(std::find(getLiveTextures().begin(), getLiveTextures().end(), loaded.get()),
                  getLiveTextures().end());
    }

    // Radiance files hold the linear values: written through gamma 2.2 and
    // read back through 1/2.2.
    const std::vector<float> linear = patternFloat(width, height);
    // The 8-bit pixels are replaced by the linear float pattern, stored without gamma.
    ASSERT_TRUE(texture->setData32Bit(linear.data(), linear.size(), false));
    const fs::path hdr = folder / "render.hdr";
    EXPECT_TRUE(texture->writeToFile(hdr));
    int w = 0, h = 0;
    ASSERT_TRUE(info(hdr, w, h));
    // stb_image reads the Radiance file directly, independent of the texture code, with four
    // channels per pixel. Its buffer is copied and freed at once.
    float* raw = stbi_loadf(hdr.string().c_str(), &w, &h, nullptr, 4);
    ASSERT_NE(raw, nullptr);
    std::vector<float> file(raw, raw + linear.size());
    stbi_image_free(raw);
    std::shared_ptr<TextureVK> reloaded;
    // recreateFromFile with an empty pointer makes a new texture, and the .hdr extension gives it
    // 32-bit floats.
    ASSERT_TRUE(TextureVK::recreateFromFile(reloaded, hdr));
    EXPECT_EQ(reloaded->getFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
    std::vector<float> back(linear.size(), 0.0f);
    ASSERT_TRUE(reloaded->getData32Bit(back.data(), back.size(), 1.0f, false));
    // Radiance pixels share one exponent: each channel is exact to about
    // 1/128 of the pixel's brightest channel. Radiance files keep no alpha.
    for (size_t pixel = 0; pixel < linear.size() / 4; ++pixel) {
        const float* expected = &linear[pixel * 4];
        const float brightest =
            std::pow(std::max({expected[0], expected[1], expected[2]}), 2.2f);
        for (size_t c = 0; c < 3; ++c) {
            // The file holds each channel raised to 2.2. The texture's read-back is raised again
            // before the comparison, with 1e-5 added for the draw's rounding.
            const float stored = std::pow(expected[c], 2.2f);
            ASSERT_NEAR(file[pixel * 4 + c], stored, brightest / 128.0f) << "pixel " << pixel;
            ASSERT_NEAR(std::pow(back[pixel * 4 + c], 2.2f), stored, brightest / 128.0f + 1e-5f) << "pixel " << pixel;
        }
    }
}

TEST_F(TextureTransferTest, ScaledWritesGiveScaledFiles)
{
    // The texture is never filled: only the sizes of the written files are checked, read from
    // their headers.
    auto texture = makeTexture(1920, 1080, false, VK_FORMAT_R16G16B16A16_SFLOAT);
    struct Case {
        const char* name;
        float scale;
        int width, height;
    };
    // Each file's sides are the texture's sides scaled and truncated: 0.3 gives 576 x 324, 0.5
    // gives 960 x 540 and 0.1 gives 192 x 108, for PNG, Radiance and BMP alike.
    for (Case c : {Case{"scaled.png", 0.3f, 576, 324}, Case{"scaled.hdr", 0.5f, 960, 540},
                   Case{"scaled.bmp", 0.1f, 192, 108}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(texture->writeToFile(folder / c.name, c.scale));
        int width = 0, height = 0;
        ASSERT_TRUE(info(folder / c.name, width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(TextureTransferTest, UnwritableTargetsAreReportedTwice)
{
    auto texture = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    const fs::path noExtension = folder / "render";
    EXPECT_FALSE(texture->writeToFile(noExtension));
    EXPECT_FALSE(fs::exists(noExtension));
    // The format message ends with the extension, which is empty here, so the expected text stops
    // after the colon.
    EXPECT_TRUE(gputest::hasMessage(Error, "TextureVK::writeToFile()", "Unsupported file format: "));
    EXPECT_TRUE(gputest::hasMessage(Error, "STBI Texture Writing", "Unsupported file extension: " + noExtension.string()));

    clearMessages();
    // A target in a folder that does not exist fails at both levels too: the directory check names
    // the folder, and the writer names the full path.
    const fs::path missingFolder = folder / "no-such-folder" / "render.png";
    EXPECT_FALSE(texture->writeToFile(missingFolder));
    EXPECT_TRUE(gputest::hasMessage(Error, "TextureVK::writeToFile()",
                                    "Directory does not exist: " + missingFolder.parent_path().string()));
    EXPECT_TRUE(gputest::hasMessage(Error, "STBI Texture Writing", "Could not write PNG texture: " + missingFolder.string()));
}

TEST_F(TextureTransferTest, MissingBrokenAndOversizedFilesGiveFailedTextures)
{
    const size_t liveBefore = getLiveTextures().size();

    const fs::path missing = folder / "missing.png";
    fs::remove(missing);
    // A missing file gives a failed 100 x 100 fallback, 8-bit with one level, whatever format and
    // mip state were asked for.
    auto fallback = makeTextureFromFile(missing, true, VK_FORMAT_R32G32B32A32_SFLOAT);
    EXPECT_TRUE(fallback->isFailed());
    EXPECT_EQ(fallback->getWidth(), 100u);
    EXPECT_EQ(fallback->getHeight(), 100u);
    EXPECT_EQ(fallback->getFormat(), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(fallback->getMipLevels(), 1u);
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "TextureVK::TextureVK()", "File does not exist: " + missing.string()));

    const fs::path garbage = folder / "garbage.png";
    // Text under a .png name exists, so it is reported as unloadable rather than missing, and no
    // image handle is made.
    std::ofstream(garbage, std::ios::binary) << "this is not an image at all";
    auto broken = makeTextureFromFile(garbage, false, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(broken->isFailed());
    EXPECT_EQ(broken->getImage(), VK_NULL_HANDLE);
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "Texture File Constructor", "Unable to load texture file: " + garbage.string()));

    // A PNG damaged after it was written: its data chunk's checksum no longer
    // matches, and it fails as a file that cannot be read instead of showing
    // other pixels.
    const fs::path damaged = folder / "damaged.png";
    const std::vector<uint8_t> pixels = pattern8(4, 4);
    ASSERT_TRUE(stbi_write_png(damaged.string().c_str(), 4, 4, 4, pixels.data(), 4 * 4));
    {
        std::fstream file(damaged, std::ios::binary | std::ios::in | std::ios::out);
        // The writer ends with the data chunk's checksum, then IEND.
        file.seekg(-13, std::ios::end);
        // Flipping one bit changes the stored checksum while the file's size and header stay the
        // same.
        const char byte = static_cast<char>(file.get() ^ 0x04);
        // The read moved the position on by one, so it is set back before the byte is written.
        file.seekp(-13, std::ios::end);
        file.put(byte);
    }
    auto damagedTexture = makeTextureFromFile(damaged, false, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(damagedTexture->isFailed());
    EXPECT_EQ(damagedTexture->getImage(), VK_NULL_HANDLE);
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "Texture File Constructor", "Unable to load texture file: " + damaged.string()));

    // A folder is no image either (and is not read).
    auto folderTexture = makeTextureFromFile(folder, false, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(folderTexture->isFailed());

    // A valid PNG header that claims 17000 x 100 pixels, wider than the
    // device allows: refused from the header alone, before any pixel memory
    // is asked for.
    const fs::path huge = folder / "huge.png";
    {
        const uint8_t header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 0, 0x42, 0x68, 0, 0, 0, 100, 8, 6, 0, 0, 0, 0xe4, 0xfa, 0xd5, 0xf4};
        std::ofstream out(huge, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    int w = 0, h = 0;
    // stb_image parses this header as 17000 wide before the texture is made, so the refusal below
    // comes from the size and not from a header that cannot be read.
    ASSERT_TRUE(info(huge, w, h));
    ASSERT_EQ(w, 17000);
    auto oversized = makeTextureFromFile(huge, false, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(oversized->isFailed());
    EXPECT_EQ(oversized->getImage(), VK_NULL_HANDLE);
    bool reported = false;
    // The message goes on past the path, so it is matched as a prefix: rfind at position 0 only
    // matches text that starts at the first character.
    for (const auto& message : getMessages())
        reported |= message->getTitle() == "Texture File Constructor" &&
                    message->getText().rfind("Image file is too large: " + huge.string(), 0) == 0;
    EXPECT_TRUE(reported);

    // Failed file textures are not listed; the missing file's stand-in is not
    // either.
    EXPECT_EQ(getLiveTextures().size(), liveBefore);
}

TEST_F(TextureTransferTest, FileFormatsFollowTheRequestAndTheExtension)
{
    const std::vector<uint8_t> pixels = pattern8(6, 5);
    const fs::path png = folder / "small.png";
    ASSERT_TRUE(stbi_write_png(png.string().c_str(), 6, 5, 4, pixels.data(), 6 * 4));

    // R16G16B16A16_UNORM is no file format: read as 8-bit instead.
    auto eightBit = makeTextureFromFile(png, false, VK_FORMAT_R16G16B16A16_UNORM);
    EXPECT_EQ(eightBit->getFormat(), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "TextureVK::TextureVK()", "Unsupported format: 91 for file constructor."));

    // Sixteen-bit loading into half floats keeps 8-bit values exactly.
    auto half = makeTextureFromFile(png, true, VK_FORMAT_R16G16B16A16_SFLOAT);
    ASSERT_FALSE(half->isFailed());
    EXPECT_GT(half->getMipLevels(), 1u);
    std::vector<uint8_t> back(pixels.size(), 0);
    ASSERT_TRUE(half->getData8Bit(back.data(), back.size()));
    EXPECT_EQ(back, pixels);

    // recreateFromFile: 8-bit for other extensions, keeps the mip state,
    // refuses fixed textures and missing files.
    std::shared_ptr<TextureVK> held = makeTexture(4, 4, true, VK_FORMAT_R32G32B32A32_SFLOAT);
    ASSERT_TRUE(TextureVK::recreateFromFile(held, png));
    EXPECT_EQ(held->getFormat(), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_GT(held->getMipLevels(), 1u);
    // kept shares the recreated texture, so the comparison at the end shows that neither refused
    // call replaced the pointer.
    auto kept = held;
    EXPECT_FALSE(TextureVK::recreateFromFile(held, folder / "absent.png"));
    EXPECT_TRUE(gputest::hasMessage(Error, "TextureVK::recreateFromFile()",
                                    "File does not exist: " + (folder / "absent.png").string()));
    // Once fixed, the texture may not be recreated, even from a file that loads.
    held->fixTexture();
    EXPECT_FALSE(TextureVK::recreateFromFile(held, png));
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "TextureVK::recreateFromFile()", "Texture may not be recreated!"));
    EXPECT_EQ(held, kept);

    // An upper-case HDR extension still means floats.
    const fs::path hdr = folder / "LOUD.HDR";
    std::vector<float> floats = patternFloat(6, 5);
    ASSERT_TRUE(stbi_write_hdr(hdr.string().c_str(), 6, 5, 4, floats.data()));
    // The empty pointer is filled in with a new texture.
    std::shared_ptr<TextureVK> none;
    ASSERT_TRUE(TextureVK::recreateFromFile(none, hdr));
    EXPECT_EQ(none->getFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
}

// Files decoded side by side come back in the requests' order, each as the
// file constructor makes it alone: the good ones with their pixels, the
// missing and broken ones failed and reported.
TEST_F(TextureTransferTest, FilesDecodedSideBySideGiveWhatEachFileGivesAlone)
{
    // Twelve PNGs of varying size, with widths 3 to 14 and heights 2 + (i x 7) mod 5; i = 1 gives
    // 4 x 4 and i = 2 gives 5 x 6. The even-indexed ones ask for mipmaps.
    std::vector<TextureFileRequest> requests;
    std::vector<std::vector<uint8_t>> expected;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t width = 3 + i, height = 2 + (i * 7) % 5;
        std::vector<uint8_t> pixels = pattern8(width, height);
        // Each file's bytes are offset by 17 x i, wrapping at 256, so files of different index
        // hold different bytes.
        for (uint8_t& value : pixels)
            value = static_cast<uint8_t>(value + 17 * i);
        const fs::path file = folder / ("side-by-side-" + std::to_string(i) + ".png");
        ASSERT_TRUE(stbi_write_png(file.string().c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                                   pixels.data(), static_cast<int>(width) * 4));
        requests.push_back({file, i % 2 == 0, VK_FORMAT_R8G8B8A8_UNORM});
        expected.push_back(std::move(pixels));
    }
    const fs::path missing = folder / "side-by-side-missing.png";
    fs::remove(missing);
    const fs::path garbage = folder / "side-by-side-garbage.png";
    std::ofstream(garbage, std::ios::binary) << "no image";
    // Inserting at 3 and then at 8 puts the missing and broken files between good ones. This
    // shifts the indices, so expected pixels are matched through the good counter rather than by
    // position.
    requests.insert(requests.begin() + 3, {missing, false, VK_FORMAT_R8G8B8A8_UNORM});
    requests.insert(requests.begin() + 8, {garbage, false, VK_FORMAT_R8G8B8A8_UNORM});
    const fs::path hdr = folder / "side-by-side.hdr";
    const std::vector<float> floats = patternFloat(5, 4);
    ASSERT_TRUE(stbi_write_hdr(hdr.string().c_str(), 5, 4, 4, floats.data()));
    // The Radiance file comes last and is compared against a texture loaded alone from the same
    // file, not against the floats written.
    requests.push_back({hdr, false, VK_FORMAT_R32G32B32A32_SFLOAT});

    const std::vector<std::shared_ptr<TextureVK>> textures = makeTexturesFromFiles(requests);
    // There is one texture per request, in request order, with failed entries included.
    ASSERT_EQ(textures.size(), requests.size());
    size_t good = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].file.string());
        if (requests[i].file == missing || requests[i].file == garbage) {
            EXPECT_TRUE(textures[i]->isFailed());
            continue;
        }
        ASSERT_FALSE(textures[i]->isFailed());
        if (requests[i].file == hdr) {
            EXPECT_EQ(textures[i]->getFormat(), VK_FORMAT_R32G32B32A32_SFLOAT);
            std::vector<float> back(floats.size(), 0.0f);
            ASSERT_TRUE(textures[i]->getData32Bit(back.data(), back.size(), 1.0f, true));
            std::shared_ptr<TextureVK> alone = makeTextureFromFile(hdr, false, VK_FORMAT_R32G32B32A32_SFLOAT);
            std::vector<float> aloneBack(floats.size(), 0.0f);
            ASSERT_TRUE(alone->getData32Bit(aloneBack.data(), aloneBack.size(), 1.0f, true));
            EXPECT_EQ(back, aloneBack);
            continue;
        }
        // expected holds only the twelve good PNGs in their original order, which is also the
        // order they meet here.
        const std::vector<uint8_t>& pixels = expected[good++];
        // More than one level is expected exactly where mipmaps were requested, unless the image
        // is one texel wide.
        EXPECT_EQ(textures[i]->getMipLevels() > 1, requests[i].mipmapped && textures[i]->getWidth() > 1);
        std::vector<uint8_t> back(pixels.size(), 0);
        // The size must match first, or the read-back would be compared against a buffer of the
        // wrong length.
        ASSERT_EQ(static_cast<size_t>(textures[i]->getWidth()) * textures[i]->getHeight() * 4, pixels.size());
        ASSERT_TRUE(textures[i]->getData8Bit(back.data(), back.size()));
        EXPECT_EQ(back, pixels);
    }
    EXPECT_EQ(good, expected.size());
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "TextureVK::TextureVK()", "File does not exist: " + missing.string()));
    EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "Texture File Constructor", "Unable to load texture file: " + garbage.string()));
    // An empty request list gives an empty result.
    EXPECT_TRUE(makeTexturesFromFiles({}).empty());
}

// An image that is there but cannot be read, as a new texture and as an
// override picked for a texture, is reported with the system's reason instead
// of as missing, and goes on as a missing one: a failed texture, or the old
// texture kept.
TEST_F(TextureTransferTest, UnreadableImagesAreReportedWithTheReason)
{
    const fs::path selfLink = folder / "self-link.png";
    fs::remove(selfLink);
    // A symbolic link naming itself exists as an entry, but opening it loops. The second case's
    // file name is longer than one name may be. Both fail with a system error rather than as
    // absent files.
    fs::create_symlink(selfLink, selfLink);
    const struct {
        const char* name;
        fs::path file;
        int error;
    } cases[] = {
        {"link to itself", selfLink, ELOOP},
        {"name too long", folder / (std::string(300, 'n') + ".png"), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        const std::string report =
            "Could not read " + c.file.string() + ": " + std::error_code(c.error, std::generic_category()).message();

        auto fallback = makeTextureFromFile(c.file, false, VK_FORMAT_R8G8B8A8_UNORM);
        EXPECT_TRUE(fallback->isFailed());
        EXPECT_EQ(fallback->getWidth(), 100u);
        EXPECT_TRUE(gputest::hasMessage(ErrorPopup, "TextureVK::TextureVK()", report));
        // The unreadable file must not also be reported as missing.
        EXPECT_FALSE(gputest::hasMessage(ErrorPopup, "TextureVK::TextureVK()", "File does not exist: " + c.file.string()));

        // A held 4 x 4 texture must stay as it is when the override picked for it cannot be read.
        std::shared_ptr<TextureVK> held = makeTexture(4, 4, false, VK_FORMAT_R8G8B8A8_UNORM);
        const auto kept = held;
        EXPECT_FALSE(TextureVK::recreateFromFile(held, c.file));
        EXPECT_EQ(held, kept);
        EXPECT_TRUE(gputest::hasMessage(Error, "TextureVK::recreateFromFile()", report));
        EXPECT_FALSE(gputest::hasMessage(Error, "TextureVK::recreateFromFile()", "File does not exist: " + c.file.string()));
    }
    // The looping link is removed again so that later runs do not meet it.
    fs::remove(selfLink);
}

// A queued clear lands before anything submitted after it, with no wait of
// its own: the read-back after it sees black in every working format.
TEST_F(TextureTransferTest, AQueuedClearLeavesTransparentBlack)
{
    for (VkFormat format : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R32G32B32A32_SFLOAT}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Each texture is mipmapped and already holds pixels, so the clear has to reach the level
        // read back even with a chain present.
        std::shared_ptr<TextureVK> texture = makeTexture(7, 5, true, format);
        const std::vector<uint8_t> pixels = pattern8(7, 5);
        ASSERT_TRUE(texture->setData8Bit(pixels.data(), pixels.size()));
        // clearQueued returns without waiting. The read-back is submitted after it, so it must see
        // the cleared image, all zeros in 8 bits.
        ASSERT_TRUE(texture->clearQueued());
        std::vector<uint8_t> back(pixels.size(), 1);
        ASSERT_TRUE(texture->getData8Bit(back.data(), back.size()));
        EXPECT_EQ(back, std::vector<uint8_t>(pixels.size(), 0));
    }
    auto garbage = folder / "clear-garbage.png";
    std::ofstream(garbage, std::ios::binary) << "no image";
    // A texture that failed to load from a file refuses the clear.
    EXPECT_FALSE(makeTextureFromFile(garbage, false, VK_FORMAT_R8G8B8A8_UNORM)->clearQueued());
}

// Write callback for stb_image_write. The context is the byte vector, and each chunk the encoder
// hands over is appended in order.
void appendBytes(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST_F(TextureTransferTest, EmbeddedPngBytesBecomeATexture)
{
    const uint32_t width = 12, height = 7;
    const std::vector<uint8_t> pixels = pattern8(width, height);
    std::vector<uint8_t> encoded;
    ASSERT_TRUE(stbi_write_png_to_func(appendBytes, &encoded, width, height, 4, pixels.data(), width * 4));

    // The encoded PNG is built into a texture straight from memory, without a file.
    TextureVK texture(EmbeddedResource{encoded.data(), encoded.size()}, false);
    ASSERT_FALSE(texture.isFailed());
    EXPECT_EQ(texture.getFormat(), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(texture.getWidth(), width);
    std::vector<uint8_t> back(pixels.size(), 0);
    ASSERT_TRUE(texture.getData8Bit(back.data(), back.size()));
    EXPECT_EQ(back, pixels);

    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    // Five bytes that are no image give a failed texture, reported under the resource title.
    TextureVK broken(EmbeddedResource{junk.data(), junk.size()}, false);
    EXPECT_TRUE(broken.isFailed());
    EXPECT_TRUE(gputest::hasMessage(Error, "Texture configuration from Resource",
                                    "Could not configure texture from resource! Data is a nullptr!"));
    // An empty resource fails as well.
    TextureVK nothing(EmbeddedResource{}, false);
    EXPECT_TRUE(nothing.isFailed());
}

} // namespace
