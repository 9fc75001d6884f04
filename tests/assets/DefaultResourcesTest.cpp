// The default textures of the runtime tree: every image must decode with
// stb_image at the size and in the format its users expect, and carry the
// content they rely on (lights to find, black around spots, soft borders).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

// Every path below hangs off the runtime tree that the GLIMMERDROME_TEST_ROOT macro names; each
// test decodes its files anew, with nothing kept between tests.
const fs::path textures = fs::path(GLIMMERDROME_TEST_ROOT) / "resources" / "textures";

// One image as decode leaves it. On any failure ok is false, error says why, and pixels may be
// empty, so tests assert ok before reading pixels. Pixels are row-major with channels values per
// pixel, the count taken from the file header, so a grey file keeps one value per pixel.
struct Decoded {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int channels = 0; // as stored in the file
    bool hdr = false;
    std::vector<float> pixels; // LDR scaled to [0, 1]; HDR as stored

    // The index is (y * width + x) * channels + c, widened to size_t before multiplying; there is
    // no bounds check, so x, y and c must lie inside the image.
    float at(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
    // Plain average of the channels, used as brightness; for a one-channel image it is the value
    // itself.
    float mean(int x, int y) const
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += at(x, y, c);
        return sum / static_cast<float>(channels);
    }
    float maximum(int x, int y) const
    {
        // Starts at 0, so the result is never below 0; with non-negative pixels it is the
        // brightest channel.
        float m = 0.0f;
        for (int c = 0; c < channels; ++c)
            m = std::max(m, at(x, y, c));
        return m;
    }
};

Decoded decode(const fs::path& path)
{
    Decoded d;
    // The header gives the stored size and channel count. Decoding then asks for that same count,
    // so pixels keep the header's layout. The count stbi reports back in n is not used.
    if (!stbi_info(path.c_str(), &d.width, &d.height, &d.channels)) {
        d.error = std::string("unreadable header: ") + stbi_failure_reason();
        return d;
    }
    d.hdr = stbi_is_hdr(path.c_str()) != 0;
    int w = 0, h = 0, n = 0;
    if (d.hdr) {
        // HDR data is kept as floats without scaling, so values can exceed 1.
        float* data = stbi_loadf(path.c_str(), &w, &h, &n, d.channels);
        if (!data) {
            d.error = std::string("cannot decode: ") + stbi_failure_reason();
            return d;
        }
        d.pixels.assign(data, data + static_cast<size_t>(w) * h * d.channels);
        stbi_image_free(data);
    } else {
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, d.channels);
        if (!data) {
            d.error = std::string("cannot decode: ") + stbi_failure_reason();
            return d;
        }
        d.pixels.resize(static_cast<size_t>(w) * h * d.channels);
        for (size_t i = 0; i < d.pixels.size(); ++i)
            d.pixels[i] = static_cast<float>(data[i]) / 255.0f;
        stbi_image_free(data);
    }
    // A decode that succeeds at a size other than the header's still counts as a failure.
    d.ok = w == d.width && h == d.height;
    if (!d.ok)
        d.error = "decoded size differs from the header";
    return d;
}

std::vector<fs::path> folderImages(const std::string& folder)
{
    std::vector<fs::path> paths;
    // directory_iterator throws if the folder is missing, which fails the test with an exception.
    // Only regular files are kept, and sorting makes the order, and so which file fails first, the
    // same on every run.
    for (const fs::directory_entry& entry : fs::directory_iterator(textures / folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// n & (n - 1) clears the lowest set bit: 256 & 255 is 0, but 384 & 383 is 256. The n > 0 test
// keeps 0 out.
bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Xor-then-multiply over every value rounded to an 8-bit step. Two files with the same pixels
// therefore hash alike even when their bytes on disk differ. It is used only to catch repeated
// images within a folder.
uint64_t contentHash(const Decoded& d)
{
    uint64_t hash = 1469598103934665603ull;
    for (float v : d.pixels) {
        hash ^= static_cast<uint64_t>(std::lround(v * 255.0f));
        hash *= 1099511628211ull;
    }
    return hash;
}

// Expected size and format of one file in the custom folder; the test also requires three channels
// of each, the HDR flare included.
struct CustomCase {
    const char* name;
    int width;
    int height;
    bool hdr;
};

class CustomTextureTest : public testing::TestWithParam<CustomCase> {};

} // namespace

TEST_P(CustomTextureTest, DecodesAtItsSizeAndFormat)
{
    const CustomCase& expected = GetParam();
    Decoded d = decode(textures / "custom" / expected.name);
    ASSERT_TRUE(d.ok) << expected.name << ": " << d.error;
    EXPECT_EQ(d.width, expected.width);
    EXPECT_EQ(d.height, expected.height);
    EXPECT_EQ(d.channels, 3);
    EXPECT_EQ(d.hdr, expected.hdr);
}

INSTANTIATE_TEST_SUITE_P(Defaults, CustomTextureTest,
                         testing::Values(CustomCase{"standardBackground.jpg", 1920, 1080, false},
                                         CustomCase{"standardLens.jpg", 1024, 1024, false},
                                         CustomCase{"standardFlare.hdr", 1024, 1024, true},
                                         CustomCase{"standardFlaremap.jpg", 1920, 1080, false},
                                         CustomCase{"standardLensDirt.jpg", 1920, 1080, false},
                                         CustomCase{"standardLensDirtDefocus.jpg", 1920, 1080, false}),
                         [](const testing::TestParamInfo<CustomCase>& info) {
                             // The test is named after the file's stem, e.g. standardFlare, since
                             // a test name may not hold a dot.
                             return fs::path(info.param.name).stem().string();
                         });

// The flare is made from a transform of the lens image, which works on
// squares of a power of two from 256 to 4096 pixels.
TEST(LensTextures, AreDistinctSquaresTheTransformAccepts)
{
    std::vector<fs::path> paths = folderImages("lenses");
    // Beyond the transform's limits, the folder must hold at least six lenses, each grey or RGB,
    // 8-bit, and unlike every other in content.
    ASSERT_GE(paths.size(), 6u);
    std::set<uint64_t> seen;
    for (const fs::path& path : paths) {
        Decoded d = decode(path);
        ASSERT_TRUE(d.ok) << path << ": " << d.error;
        EXPECT_EQ(d.width, d.height) << path;
        EXPECT_TRUE(isPowerOfTwo(d.width)) << path;
        EXPECT_GE(d.width, 256) << path;
        EXPECT_LE(d.width, 4096) << path;
        EXPECT_TRUE(d.channels == 1 || d.channels == 3) << path;
        EXPECT_FALSE(d.hdr) << path;
        EXPECT_TRUE(seen.insert(contentHash(d)).second) << path << " repeats another lens texture";
    }
    // standardLens is checked here only for a power-of-two side; its size of 1024 by 1024 is
    // pinned by the parameterised case above.
    Decoded standard = decode(textures / "custom" / "standardLens.jpg");
    ASSERT_TRUE(standard.ok);
    EXPECT_TRUE(isPowerOfTwo(standard.width));
}

// The dirt layer scatters, scales and turns up to eight of these; a shape
// that reached the edge of its square would show a straight cut.
TEST(SmudgeTextures, AreEightOrMoreShapesThatFadeBeforeTheirEdges)
{
    std::vector<fs::path> paths = folderImages("smudges");
    ASSERT_GE(paths.size(), 8u);
    std::set<uint64_t> seen;
    for (const fs::path& path : paths) {
        Decoded d = decode(path);
        ASSERT_TRUE(d.ok) << path << ": " << d.error;
        EXPECT_EQ(d.width, d.height) << path;
        float border = 0.0f, content = 0.0f;
        // The border band is 2% of the side and at least 2 pixels: a 512-pixel smudge gets 10, a
        // 64-pixel one gets 2 (64 / 50 is 1).
        int margin = std::max(2, d.width / 50);
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                bool edge = x < margin || y < margin || x >= d.width - margin || y >= d.height - margin;
                (edge ? border : content) = std::max(edge ? border : content, d.maximum(x, y));
            }
        // The border may hold at most two 8-bit steps of light, while somewhere inside the shape
        // must reach 0.3.
        EXPECT_LE(border, 2.0f / 255.0f) << path;
        EXPECT_GE(content, 0.3f) << path << " is nearly empty";
        EXPECT_TRUE(seen.insert(contentHash(d)).second) << path << " repeats another smudge";
    }
}

TEST(GuiBackgrounds, AreWidescreenImages)
{
    std::vector<fs::path> paths = folderImages("backgrounds");
    ASSERT_GE(paths.size(), 4u);
    for (const fs::path& path : paths) {
        Decoded d = decode(path);
        ASSERT_TRUE(d.ok) << path << ": " << d.error;
        // Integer cross-multiplication tests an exact 16:9 ratio without float rounding: 1920 * 9
        // and 1080 * 16 are both 17280.
        EXPECT_EQ(d.width * 9, d.height * 16) << path;
    }
}

// "Generate From Background" keeps what is brighter than its threshold
// (0.9 by default, fading in from 0.75): the night scene must have several
// separate lights that bright and little else.
TEST(StandardBackground, IsDarkWithSeveralBrightLights)
{
    Decoded d = decode(textures / "custom" / "standardBackground.jpg");
    ASSERT_TRUE(d.ok) << d.error;
    size_t bright = 0, dark = 0;
    std::set<std::pair<int, int>> lightTiles;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // Brightness is the channel average; pixels between 0.75 and 0.9 count as neither
            // bright nor dark.
            float luminance = d.mean(x, y);
            if (luminance >= 0.9f) {
                ++bright;
                // Bright pixels are grouped into 48-pixel tiles, and at least eight distinct tiles
                // must hold one; a light lying across a tile edge counts once in each tile it
                // touches.
                lightTiles.insert({x / 48, y / 48});
            }
            if (luminance < 0.75f)
                ++dark;
        }
    size_t total = static_cast<size_t>(d.width) * d.height;
    EXPECT_GE(lightTiles.size(), 8u);
    // For 1920 by 1080, that is 2073600 pixels: fewer than 10368 bright and more than 2032128
    // dark.
    EXPECT_LT(bright, total / 200);
    EXPECT_GT(dark, total * 98 / 100);
}

// The default flaremap holds the lights of the default background, on black.
TEST(StandardFlaremap, IsBlackWithSpotsWhereTheBackgroundHasLights)
{
    Decoded map = decode(textures / "custom" / "standardFlaremap.jpg");
    Decoded background = decode(textures / "custom" / "standardBackground.jpg");
    ASSERT_TRUE(map.ok && background.ok);
    ASSERT_EQ(map.width, background.width);
    ASSERT_EQ(map.height, background.height);
    size_t black = 0, spots = 0, spotsOnLights = 0;
    float peak = 0.0f;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            float m = map.maximum(x, y);
            peak = std::max(peak, m);
            // Below 0.05 in every channel counts as black; 0.9 or above counts as a spot.
            if (m < 0.05f)
                ++black;
            if (m < 0.9f)
                continue;
            ++spots;
            float lit = 0.0f;
            // For each spot, the brightest background pixel within two pixels must reach 0.75; the
            // 5 by 5 window is clipped at the image edges.
            for (int j = std::max(0, y - 2); j <= std::min(map.height - 1, y + 2); ++j)
                for (int i = std::max(0, x - 2); i <= std::min(map.width - 1, x + 2); ++i)
                    lit = std::max(lit, background.mean(i, j));
            if (lit >= 0.75f)
                ++spotsOnLights;
        }
    EXPECT_GT(black, static_cast<size_t>(map.width) * map.height * 99 / 100);
    EXPECT_GE(peak, 0.95f);
    ASSERT_GT(spots, 0u);
    // Integer division rounds the allowance down: with 49 spots, 48 must sit on lights.
    EXPECT_GE(spotsOnLights, spots * 98 / 100);
}

// The flare override is used as the glow's convolution kernel: a starburst
// of floating-point values far beyond 8 bits, brightest in the middle, never
// negative, and ending inside the inscribed circle.
TEST(StandardFlare, IsAFloatingPointStarburstInsideItsCircle)
{
    Decoded d = decode(textures / "custom" / "standardFlare.hdr");
    ASSERT_TRUE(d.ok) << d.error;
    float peak = 0.0f;
    int peakX = 0, peakY = 0;
    // The largest value whose pixel centre lies beyond the inscribed circle. The radius is half
    // the width, measured from the image centre, with the same value used for y, so the flare is
    // taken as square.
    float outside = 0.0f;
    float half = static_cast<float>(d.width) * 0.5f;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            for (int c = 0; c < 3; ++c) {
                float v = d.at(x, y, c);
                // ASSERT ends the test at the first negative or non-finite value and names its
                // pixel.
                ASSERT_TRUE(std::isfinite(v) && v >= 0.0f) << x << ", " << y;
                if (v > peak) {
                    peak = v;
                    peakX = x;
                    peakY = y;
                }
                if (std::hypot(static_cast<float>(x) + 0.5f - half, static_cast<float>(y) + 0.5f - half) > half)
                    outside = std::max(outside, v);
            }
    // The peak must exceed 100, far beyond the 1.0 that an 8-bit image can hold, and lie within 2
    // pixels of the centre.
    EXPECT_GT(peak, 100.0f);
    EXPECT_LE(std::abs(peakX - d.width / 2), 2);
    EXPECT_LE(std::abs(peakY - d.height / 2), 2);
    // Outside the circle no value may exceed a millionth of the peak: a peak of 200 allows 0.0002.
    EXPECT_LE(outside, peak * 1e-6f);
    // Rays: well away from the core, some directions stay far brighter than others.
    float ring = half * 0.4f;
    float brightest = 0.0f, darkest = peak;
    // 720 samples at half-degree steps around a circle of 0.4 times the half width, e.g. radius
    // 204.8 for a 1024-wide flare; coordinates are truncated to whole pixels.
    for (int a = 0; a < 720; ++a) {
        float angle = static_cast<float>(a) * 3.14159265f / 360.0f;
        int x = static_cast<int>(half + std::cos(angle) * ring);
        int y = static_cast<int>(half + std::sin(angle) * ring);
        brightest = std::max(brightest, d.mean(x, y));
        darkest = std::min(darkest, d.mean(x, y));
    }
    // darkest starts at the peak, so any sample lowers it; the brightest direction must be more
    // than four times the darkest.
    EXPECT_GT(brightest, darkest * 4.0f);
}

// Lens dirt is faint light on black; its defocused form is the same dirt
// blurred, so it has far less fine detail.
TEST(StandardLensDirt, IsFaintDirtAndItsDefocusIsSoft)
{
    Decoded dirt = decode(textures / "custom" / "standardLensDirt.jpg");
    Decoded defocus = decode(textures / "custom" / "standardLensDirtDefocus.jpg");
    ASSERT_TRUE(dirt.ok && defocus.ok);
    // mean is the average brightness. detail is the sum of absolute differences between each pixel
    // and its right neighbour, divided by all pixels; the last column adds nothing.
    auto measure = [](const Decoded& d, double& mean, double& detail, float& peak) {
        mean = detail = 0.0;
        peak = 0.0f;
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x) {
                float v = d.mean(x, y);
                mean += v;
                peak = std::max(peak, v);
                if (x + 1 < d.width)
                    detail += std::fabs(v - d.mean(x + 1, y));
            }
        mean /= static_cast<double>(d.width) * d.height;
        detail /= static_cast<double>(d.width) * d.height;
    };
    double dirtMean, dirtDetail, defocusMean, defocusDetail;
    float dirtPeak, defocusPeak;
    measure(dirt, dirtMean, dirtDetail, dirtPeak);
    measure(defocus, defocusMean, defocusDetail, defocusPeak);
    // The dirt must average under 0.1, while the defocused form may average up to 0.25. Relative
    // detail must drop to a quarter: a dirt ratio of 0.4 needs a defocus ratio under 0.1.
    EXPECT_LT(dirtMean, 0.1);
    EXPECT_GT(dirtPeak, 0.5f);
    EXPECT_LT(defocusMean, 0.25);
    EXPECT_GT(defocusPeak, 0.5f);
    // Neighbour differences relative to brightness, as the two differ in gain.
    EXPECT_LT(defocusDetail / defocusMean, dirtDetail / dirtMean * 0.25)
        << "dirt " << dirtDetail / dirtMean << ", defocus " << defocusDetail / defocusMean;
}
