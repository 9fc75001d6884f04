// The interface's image sets: the embedded pictures at their sizes, the
// early screens' set and its release, the preset previews (of the runtime
// tree, and missing or broken ones), and the logo and loading bar where they
// are drawn in a real frame.

#include "support/GpuTestEnvironment.h"
#include "support/InterfaceHarness.h"
#include "window/TestEnvironment.h"

#include "assets/EmbeddedImages.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/DecodedImage.h"
#include "gpu/ImageFile.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/GhostPreviews.h"
#include "interface/InterfaceElements.h"
#include "interface/InterfaceTexture.h"
#include "interface/InterfaceWindow.h"
#include "interface/LogoDrawing.h"
#include "interface/MinimalResources.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "persistence/Templates.h"
#include "pipeline/PlaceholderTextures.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <cmath>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

using gputest::GpuTest;
using gputest::hasMessage;

struct Size {
    uint32_t width;
    uint32_t height;
};

// The icons that are not 128 x 128.
const std::map<std::string, Size> iconSizes = {
    {"logoImage", {1024, 512}},         {"swatchIcon", {512, 512}},           {"transformIcon", {116, 116}},
    {"dropBeforeIcon", {64, 256}},      {"dropAfterIcon", {64, 256}},         {"noGhostImage", {256, 256}},
    {"tourArrowLeftIcon", {256, 256}},  {"tourArrowRightIcon", {256, 256}},   {"tourArrowUpLeftIcon", {256, 256}},
    {"tourArrowUpRightIcon", {256, 256}}, {"tourArrowDownRightIcon", {256, 256}}, {"tourPreviousIcon", {256, 256}},
    {"tourNextIcon", {256, 256}},       {"tourCloseIcon", {256, 256}},        {"savedIcon", {256, 256}},
    {"saveFailedIcon", {256, 256}},     {"loadedIcon", {256, 256}},           {"loadFailedIcon", {256, 256}},
};

DecodedImage decodeEmbedded(const std::string& name)
{
    for (const embeddedImages::NamedImage& entry : embeddedImages::all())
        if (name == entry.name)
            return decodeImageMemory(entry.image.data, entry.image.size, DecodedPixelType::UInt8, {1u << 14, 0, 4});
    ADD_FAILURE() << "no embedded picture named " << name;
    return {};
}

struct Pixel {
    int r, g, b, a;
};

Pixel pixelAt(const DecodedImage& image, int x, int y)
{
    const auto* p = static_cast<const uint8_t*>(image.pixels.get()) + (static_cast<size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class ImageSetTest : public GpuTest {};

// Draws into a region of 400 x 100 (a child window without padding) in one
// harness frame; gives back the shapes drawn there, the region's corner on
// the screen and the image draws of the frame.
class ImageSetFrameTest : public uitest::InterfaceTest {
protected:
    struct Region {
        ImVec2 origin;
        std::vector<uitest::DrawnShape> shapes;
        int imageDraws = 0;
    };

    Region drawInRegion(const std::function<void()>& draw)
    {
        Region region;
        const ImDrawList* list = nullptr;
        ui.frameInWindow([&] {
            ImGui::BeginChild("Region", ImVec2(400, 100), false, ImGuiWindowFlags_NoScrollbar);
            region.origin = ImGui::GetCursorScreenPos();
            list = ImGui::GetWindowDrawList();
            draw();
            ImGui::EndChild();
        });
        region.shapes = uitest::drawnShapes(*list);
        region.imageDraws = lastInterfaceImageDraws();
        return region;
    }
};

// Every icon of the set decodes at its size with a mip chain; the list of
// members covers the whole struct; the question mark and the ghost are the
// renderer's own placeholders.
TEST_F(ImageSetTest, EveryIconDecodesAtItsSizeWithMipLevels)
{
    InterfaceElements& elements = getInterfaceElements();
    const std::vector<InterfaceElements::Named> listed = elements.inOrder();
    EXPECT_EQ(listed.size() * sizeof(std::shared_ptr<TextureVK>), sizeof(InterfaceElements));
    std::set<const TextureVK*> distinct;
    for (const InterfaceElements::Named& element : listed) {
        SCOPED_TRACE(element.name);
        ASSERT_TRUE(element.texture);
        EXPECT_FALSE(element.texture->isFailed());
        const auto special = iconSizes.find(element.name);
        const Size expected = special == iconSizes.end() ? Size{128, 128} : special->second;
        EXPECT_EQ(element.texture->getWidth(), expected.width);
        EXPECT_EQ(element.texture->getHeight(), expected.height);
        EXPECT_GT(element.texture->getMipLevels(), 1u);
        EXPECT_EQ(element.texture->getFormat(), VK_FORMAT_R8G8B8A8_UNORM);
        distinct.insert(element.texture.get());
    }
    EXPECT_EQ(distinct.size(), listed.size());
    EXPECT_EQ(listed.front().texture, getPlaceholderTextures().missingIcon);
    EXPECT_EQ(elements.noGhostImage, getPlaceholderTextures().noGhostImage);
}

// The three pictures of the host's Info button: the face a rounded rectangle,
// dark purple brightening to a warm orange-pink at the lower left, corners
// transparent; the shade the same shape in opaque black; the label white
// lettering on a transparent ground.
TEST(InfoButtonPicturesTest, ThreePicturesOfTheButtonsShape)
{
    const DecodedImage face = decodeEmbedded("infoButtonFace");
    const DecodedImage shade = decodeEmbedded("infoButtonShade");
    const DecodedImage label = decodeEmbedded("infoButtonLabel");
    for (const DecodedImage* image : {&face, &shade, &label}) {
        ASSERT_EQ(image->status, ImageDecodeStatus::Decoded);
        EXPECT_EQ(image->width, 300);
        EXPECT_EQ(image->height, 100);
        for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 99}, {299, 99}})
            EXPECT_EQ(pixelAt(*image, x, y).a, 0) << "corner " << x << ", " << y;
    }
    const Pixel lowerLeft = pixelAt(face, 12, 88);
    const Pixel upperRight = pixelAt(face, 288, 12);
    EXPECT_EQ(lowerLeft.a, 255);
    EXPECT_EQ(upperRight.a, 255);
    EXPECT_GT(lowerLeft.r, 200);
    EXPECT_GT(lowerLeft.r, lowerLeft.b);
    EXPECT_LT(upperRight.r + upperRight.g + upperRight.b, 200);
    EXPECT_GT(upperRight.b, upperRight.g);

    const Pixel middle = pixelAt(shade, 150, 50);
    EXPECT_EQ(middle.a, 255);
    EXPECT_EQ(middle.r + middle.g + middle.b, 0);

    int lettering = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) {
            const Pixel p = pixelAt(label, x, y);
            if (p.a == 255) {
                ++lettering;
                EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
            }
        }
    EXPECT_GT(lettering, 0);
}

// The "off" icon of a pair is the same picture as the "on" one, in dark grey.
TEST(IconPicturesTest, OffIconsAreTheirOnIconsInDarkGrey)
{
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"lettersOnIcon", "lettersOffIcon"},         {"dispersionOnIcon", "dispersionOffIcon"},
        {"dynamicMaskOnIcon", "dynamicMaskOffIcon"}, {"generateGhostsOnIcon", "generateGhostsOffIcon"},
        {"favoriteOnIcon", "favoriteOffIcon"},       {"magnifierOnIcon", "magnifierOffIcon"},
        {"interpolateOnIcon", "interpolateOffIcon"}, {"insideMaskOnIcon", "insideMaskOffIcon"},
        {"outsideMaskOnIcon", "outsideMaskOffIcon"}, {"blackHoleOnIcon", "blackHoleOffIcon"},
        {"centerLinesOnIcon", "centerLinesOffIcon"}, {"combineOnIcon", "combineOffIcon"},
        {"overrideOnIcon", "overrideOffIcon"},       {"polarOnIcon", "polarOffIcon"},
        {"darkTitleBarOnIcon", "darkTitleBarOffIcon"}, {"preferredDeviceIcon", "notPreferredDeviceIcon"},
        {"preventTilingOnIcon", "preventTilingOffIcon"}, {"gradientOnIcon", "gradientOffIcon"},
    };
    for (const auto& [onName, offName] : pairs) {
        SCOPED_TRACE(offName);
        const DecodedImage on = decodeEmbedded(onName);
        const DecodedImage off = decodeEmbedded(offName);
        ASSERT_EQ(on.status, ImageDecodeStatus::Decoded);
        ASSERT_EQ(off.status, ImageDecodeStatus::Decoded);
        ASSERT_EQ(on.width, off.width);
        ASSERT_EQ(on.height, off.height);
        int differentCoverage = 0;
        for (int y = 0; y < on.height; ++y)
            for (int x = 0; x < on.width; ++x) {
                const Pixel a = pixelAt(on, x, y);
                const Pixel b = pixelAt(off, x, y);
                differentCoverage += std::abs(a.a - b.a) > 1 ? 1 : 0;
                if (b.a < 128)
                    continue;
                EXPECT_LT(std::max({b.r, b.g, b.b}), 110) << "at " << x << ", " << y;
                EXPECT_LT(std::max({b.r, b.g, b.b}) - std::min({b.r, b.g, b.b}), 12) << "at " << x << ", " << y;
            }
        EXPECT_EQ(differentCoverage, 0);
    }
}

// Pictures that do not decode leave their texture failed, with the
// constructor's report, and a failed logo draws nothing.
TEST_F(ImageSetFrameTest, APictureThatDoesNotDecodeIsFailedAndDrawsNothing)
{
    const DecodedImage reference = decodeEmbedded("logoImage");
    ASSERT_EQ(reference.status, ImageDecodeStatus::Decoded);
    EmbeddedResource logo;
    for (const embeddedImages::NamedImage& entry : embeddedImages::all())
        if (std::string(entry.name) == "logoImage")
            logo = entry.image;
    std::vector<unsigned char> truncated(static_cast<const unsigned char*>(logo.data),
                                         static_cast<const unsigned char*>(logo.data) + logo.size / 2);
    const std::vector<unsigned char> garbage(4096, 0x5a);
    struct Case {
        const char* name;
        EmbeddedResource bytes;
    };
    const Case cases[] = {
        {"cut in half", {truncated.data(), truncated.size()}},
        {"not an image", {garbage.data(), garbage.size()}},
        {"empty", {garbage.data(), 0}},
    };

    std::shared_ptr<TextureVK>& member = getInterfaceElements().logoImage;
    const std::shared_ptr<TextureVK> kept = member;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        auto texture = std::make_shared<TextureVK>(c.bytes, true);
        EXPECT_TRUE(texture->isFailed());
        EXPECT_EQ(texture->getImGuiTextureId(), nullptr);
        EXPECT_EQ(messageTexts("Texture configuration from Resource").size(), 1u);

        member = texture;
        const Region region = drawInRegion(drawCenteredLogo);
        member = kept;
        EXPECT_TRUE(region.shapes.empty());
        EXPECT_EQ(region.imageDraws, 0);
    }
}

TEST(LogoPlacementTest, FitsThePictureInsideTheMarginAndCentresIt)
{
    struct Case {
        ImVec2 region;
        float aspect;
        ImVec2 offset, size;
    };
    const Case cases[] = {
        // Margin 20: the box is 360 x 60, so the height limits the picture.
        {{400, 100}, 2.0f, {140, 20}, {120, 60}},
        // Margin 5: the box is 90 x 390, so the width limits it.
        {{100, 400}, 2.0f, {5, 177.5f}, {90, 45}},
        // No room inside the margin: nothing is drawn, centred.
        {{10, 0.5f}, 2.0f, {5, 0.25f}, {0, 0}},
        {{0, 0}, 2.0f, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.region.x << " x " << c.region.y);
        const FittedImage fit = fitImage(c.region, c.aspect);
        EXPECT_FLOAT_EQ(fit.offset.x, c.offset.x);
        EXPECT_FLOAT_EQ(fit.offset.y, c.offset.y);
        EXPECT_FLOAT_EQ(fit.size.x, c.size.x);
        EXPECT_FLOAT_EQ(fit.size.y, c.size.y);
    }
}

// The loading bar is the loaded fraction of the filled logo beside the rest
// of the outlined one, without a gap; a fraction outside 0..1 is held to it.
TEST(LogoPlacementTest, LoadingBarSplitsAtTheFraction)
{
    struct Case {
        float fraction;
        float split; // x of the seam, from the region's left
        float filledWidth;
    };
    const Case cases[] = {{0.25f, 170.0f, 30.0f}, {1.0f, 260.0f, 120.0f}, {0.0f, 140.0f, 0.0f}, {-0.5f, 140.0f, 0.0f},
                          {1.5f, 260.0f, 120.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        const SplitImage split = splitImage(ImVec2(400, 100), 2.0f, c.fraction);
        EXPECT_FLOAT_EQ(split.filledOffset.x, 140.0f);
        EXPECT_FLOAT_EQ(split.filledOffset.y, 20.0f);
        EXPECT_FLOAT_EQ(split.filledSize.x, c.filledWidth);
        EXPECT_FLOAT_EQ(split.filledSize.y, 60.0f);
        EXPECT_FLOAT_EQ(split.outlineOffset.x, c.split);
        EXPECT_FLOAT_EQ(split.outlineOffset.y, 20.0f);
        EXPECT_FLOAT_EQ(split.outlineSize.x, 120.0f - c.filledWidth);
        EXPECT_FLOAT_EQ(split.filledUv1.x, c.filledWidth / 120.0f);
        EXPECT_FLOAT_EQ(split.outlineUv0.x, c.filledWidth / 120.0f);
        EXPECT_FLOAT_EQ(split.filledUv0.y, 0.0f);
        EXPECT_FLOAT_EQ(split.outlineUv1.x, 1.0f);
        EXPECT_FLOAT_EQ(split.outlineUv1.y, 1.0f);
    }
}

TEST_F(ImageSetFrameTest, CentredLogoIsDrawnWhereItFits)
{
    const Region region = drawInRegion(drawCenteredLogo);
    ASSERT_EQ(region.shapes.size(), 1u);
    const uitest::DrawnShape& logo = region.shapes.front();
    EXPECT_EQ(logo.texture, getInterfaceElements().logoImage->getImGuiTextureId());
    EXPECT_FLOAT_EQ(logo.bounds.Min.x - region.origin.x, 140.0f);
    EXPECT_FLOAT_EQ(logo.bounds.Min.y - region.origin.y, 20.0f);
    EXPECT_FLOAT_EQ(logo.bounds.GetWidth(), 120.0f);
    EXPECT_FLOAT_EQ(logo.bounds.GetHeight(), 60.0f);
    EXPECT_EQ(region.imageDraws, 1);
}

// A quarter of the filled logo, then three quarters of the outlined one: the
// two parts meet at the seam, in the same rows, and the seam is the same
// place in both pictures.
TEST_F(ImageSetFrameTest, LoadingBarAtAQuarterIsTwoPartsWithoutAGap)
{
    MinimalResources& resources = getMinimalResources();
    ASSERT_FALSE(resources.destroyed);
    const Region region = drawInRegion([] { drawSplitImage(0.25f); });
    ASSERT_EQ(region.shapes.size(), 2u);
    const uitest::DrawnShape& filled = region.shapes[0];
    const uitest::DrawnShape& outline = region.shapes[1];
    EXPECT_EQ(filled.texture, resources.loadingLogoFilledImage->getImGuiTextureId());
    EXPECT_EQ(outline.texture, resources.loadingLogoOutlineImage->getImGuiTextureId());
    const ImVec2 o = region.origin;
    EXPECT_FLOAT_EQ(filled.bounds.Min.x - o.x, 140.0f);
    EXPECT_FLOAT_EQ(filled.bounds.Max.x - o.x, 170.0f);
    EXPECT_FLOAT_EQ(outline.bounds.Min.x - o.x, 170.0f);
    EXPECT_FLOAT_EQ(outline.bounds.Max.x - o.x, 260.0f);
    for (const uitest::DrawnShape* part : {&filled, &outline}) {
        EXPECT_FLOAT_EQ(part->bounds.Min.y - o.y, 20.0f);
        EXPECT_FLOAT_EQ(part->bounds.Max.y - o.y, 80.0f);
        for (const uitest::DrawnVertex& vertex : part->vertices) {
            if (vertex.pos.x - o.x == 170.0f) {
                EXPECT_FLOAT_EQ(vertex.uv.x, 0.25f);
            }
        }
    }
    EXPECT_EQ(region.imageDraws, 2);
}

// A scratch presets tree and template lists of the test's own, put back
// afterwards.
class GhostPreviewTest : public GpuTest {
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        savedGhosts = ghostsPresetsDirectory;
        savedGroups = ghostGroupsPresetsDirectory;
        savedGhostTemplates = ghostTemplates;
        savedGroupTemplates = ghostGroupTemplates;
        ghostsPresetsDirectory = scratch.folder("presets/ghosts");
        ghostGroupsPresetsDirectory = scratch.folder("presets/ghostGroups");
        ghostTemplates.clear();
        ghostGroupTemplates.clear();
    }
    void TearDown() override
    {
        for (const auto& ghost : ghostTemplates)
            getGhostTextureMap().textures.erase(ghost->getId());
        for (const auto& group : ghostGroupTemplates)
            getGhostTextureMap().textures.erase(group->getId());
        ghostsPresetsDirectory = savedGhosts;
        ghostGroupsPresetsDirectory = savedGroups;
        ghostTemplates = savedGhostTemplates;
        ghostGroupTemplates = savedGroupTemplates;
        gputest::clearRecordedMessageBoxes();
        GpuTest::TearDown();
    }

    static void writePicture(const std::filesystem::path& file, int width, int height)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 180);
        ASSERT_TRUE(writeTextureFile(file, width, height, 4, pixels.data(), pixels.size()));
    }

    static void writeBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    ScratchFolder scratch;
    std::filesystem::path savedGhosts, savedGroups;
    std::vector<std::shared_ptr<Ghost>> savedGhostTemplates;
    std::vector<std::shared_ptr<GhostGroup>> savedGroupTemplates;
};

// A ghost without a preview is reported once by name and keeps its entry, a
// path that cannot be read is reported with the system's reason and counts as
// missing, and a ghost with a preview gets it.
TEST_F(GhostPreviewTest, MissingGhostPreviewIsReportedAndItsEntryKept)
{
    auto softRing = std::make_shared<Ghost>("Soft Ring");
    auto looped = std::make_shared<Ghost>("Looped");
    auto longName = std::make_shared<Ghost>(std::string(300, 'n'));
    auto brightDisc = std::make_shared<Ghost>("Bright Disc");
    ghostTemplates = {softRing, looped, longName, brightDisc};
    writePicture(ghostPreviewFile("Bright Disc"), 40, 20);
    // A link to itself: asking whether it exists fails with an error.
    std::filesystem::create_symlink(ghostPreviewFile("Looped"), ghostPreviewFile("Looped"));
    const std::shared_ptr<TextureVK> earlier = makeTexture(8, 8, false, VK_FORMAT_R8G8B8A8_UNORM);
    getGhostTextureMap().textures[softRing->getId()] = earlier;

    loadGhostPreviews(getGhostTextureMap());

    const auto reason = [](int error) { return std::error_code(error, std::generic_category()).message(); };
    EXPECT_EQ(messageTexts("Ghost Previews"),
              (std::vector<std::string>{
                  "Preview for Ghost Soft Ring does not exist.",
                  "Could not read " + ghostPreviewFile("Looped").string() + ": " + reason(ELOOP),
                  "Could not read " + ghostPreviewFile(longName->getName()).string() + ": " + reason(ENAMETOOLONG)}));
    EXPECT_TRUE(hasMessage(Warning, "Ghost Previews", "Preview for Ghost Soft Ring does not exist."));
    EXPECT_EQ(getGhostTextureMap().textures[softRing->getId()], earlier);
    EXPECT_EQ(getGhostTextureMap().textures.count(looped->getId()), 0u);
    EXPECT_EQ(getGhostTextureMap().textures.count(longName->getId()), 0u);
    const std::shared_ptr<TextureVK> preview = getGhostTextureMap().textures[brightDisc->getId()];
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->isFailed());
    EXPECT_EQ(preview->getWidth(), 40u);
    EXPECT_EQ(preview->getHeight(), 20u);
    EXPECT_EQ(preview->getMipLevels(), 1u);
}

// A group preview is read without looking for it first: a missing, broken,
// empty, oversized or unreadable picture gets the file reader's report and
// its fallback texture as the preview.
TEST_F(GhostPreviewTest, GroupPreviewFallsBackOnTheFileReadersReport)
{
    // A PNG header (with its checksum) that claims 20000 x 10000 pixels:
    // wider than the device's largest image.
    const std::vector<unsigned char> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                             0, 0, 0x4e, 0x20, 0, 0, 0x27, 0x10, 8, 6, 0, 0, 0, 0xf9, 0x24, 0x48, 0xa2};
    const std::string longName(300, 'n');
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        const char* report; // the start of the report's text, or empty
        bool failed;
    };
    const std::vector<Case> cases = {
        {"present", [](const auto& file) { writePicture(file, 30, 10); }, "", false},
        {"missing", [](const auto&) {}, "File does not exist: ", true},
        {"broken", [](const auto& file) { writeBytes(file, std::vector<unsigned char>(300, 0x42)); },
         "Unable to load texture file: ", true},
        {"empty", [](const auto& file) { writeBytes(file, {}); }, "Unable to load texture file: ", true},
        {"oversized", [&](const auto& file) { writeBytes(file, huge); }, "Image file is too large: ", true},
        {"self-link", [](const auto& file) { std::filesystem::create_symlink(file, file); }, "Could not read ", true},
        {longName.c_str(), [](const auto&) {}, "Could not read ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearMessages();
        auto group = std::make_shared<GhostGroup>(c.name);
        ghostGroupTemplates = {group};
        const std::filesystem::path file = ghostGroupPreviewFile(c.name);
        c.write(file);

        loadGhostPreviews(getGhostTextureMap());

        const std::shared_ptr<TextureVK> preview = getGhostTextureMap().textures[group->getId()];
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->isFailed(), c.failed);
        const std::string expected = std::string(c.report) + file.string();
        bool reported = false;
        for (const auto& message : getMessages())
            reported = reported || (message->getLevel() == ErrorPopup && message->getText().rfind(expected, 0) == 0);
        EXPECT_EQ(reported, c.failed);
        getGhostTextureMap().textures.erase(group->getId());
    }
}

// Names come from inside preset files: one that would lead out of the
// presets folder is never looked up, even when a picture waits at the end of
// that path, and gets the missing preview's report and fallback.
TEST_F(GhostPreviewTest, PreviewNamesThatLeaveTheFolderCountAsMissing)
{
    const std::vector<std::string> names = {"../outside", "../../outside", "sub/inner", "/tmp/absolute"};
    scratch.folder("presets/ghosts/sub");
    scratch.folder("presets/ghostGroups/sub");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        clearMessages();
        for (const std::filesystem::path& file : {ghostPreviewFile(name), ghostGroupPreviewFile(name)}) {
            // Only pictures inside the scratch folder; an absolute name points
            // outside it and is never written.
            if (file.lexically_normal().string().rfind(scratch.path().string(), 0) == 0) {
                std::filesystem::create_directories(file.parent_path());
                writePicture(file, 12, 8);
            }
        }
        auto ghost = std::make_shared<Ghost>(name);
        auto group = std::make_shared<GhostGroup>(name);
        ghostTemplates = {ghost};
        ghostGroupTemplates = {group};

        loadGhostPreviews(getGhostTextureMap());

        EXPECT_EQ(messageTexts("Ghost Previews"),
                  std::vector<std::string>{"Preview for Ghost " + name + " does not exist."});
        EXPECT_EQ(getGhostTextureMap().textures.count(ghost->getId()), 0u);
        const std::shared_ptr<TextureVK> preview = getGhostTextureMap().textures[group->getId()];
        ASSERT_TRUE(preview);
        EXPECT_TRUE(preview->isFailed());
        EXPECT_TRUE(hasMessage(ErrorPopup, "TextureVK::TextureVK()",
                               "File does not exist: " + ghostGroupPreviewFile(name).string()));
        getGhostTextureMap().textures.erase(group->getId());
    }
}

// Every preset of the built runtime tree has its preview, at the size the
// preset panels write, so that a fresh start reports no missing preview.
TEST_F(ImageSetTest, EveryShippedPresetHasItsPreview)
{
    const std::filesystem::path presets = std::filesystem::path(GLIMMERDROME_TEST_ROOT) / "presets";
    int found = 0;
    for (const char* folder : {"ghosts", "ghostGroups"}) {
        for (const auto& entry : std::filesystem::directory_iterator(presets / folder)) {
            if (entry.path().extension() != ".json")
                continue;
            ++found;
            const std::filesystem::path preview = std::filesystem::path(entry.path()).replace_extension(".jpg");
            SCOPED_TRACE(preview.string());
            const DecodedImage image = decodeImageFile(preview, DecodedPixelType::UInt8, {1u << 14, 0, 4});
            ASSERT_EQ(image.status, ImageDecodeStatus::Decoded);
            // About a million bytes of RGBA.
            EXPECT_NEAR(static_cast<double>(image.width) * image.height * 4.0, 1.0e6, 0.01e6);
            // Bright enough to be seen in the browser: its brightest colour
            // value at half of white or more.
            const auto* values = static_cast<const uint8_t*>(image.pixels.get());
            int brightest = 0;
            for (size_t i = 0; i < image.valueCount(); ++i) {
                if (i % 4 != 3)
                    brightest = std::max(brightest, static_cast<int>(values[i]));
            }
            EXPECT_GE(brightest, 128) << "of 255";
        }
    }
    EXPECT_GT(found, 0);

    // The engine's templates, read from the tree at start.
    ASSERT_FALSE(ghostTemplates.empty());
    clearMessages();
    loadGhostPreviews(getGhostTextureMap());
    EXPECT_TRUE(messageTexts("Ghost Previews").empty());
    for (const auto& message : getMessages())
        EXPECT_LT(message->getLevel(), Warning) << message->getTitle() << ": " << message->getText();
    for (const auto& ghost : ghostTemplates)
        EXPECT_FALSE(getGhostTextureMap().getGhostTexture(ghost->getId())->isFailed()) << ghost->getName();
    for (const auto& group : ghostGroupTemplates)
        EXPECT_FALSE(getGhostTextureMap().getGhostTexture(group->getId())->isFailed()) << group->getName();
}

class MinimalResourcesTest : public GpuTest {};

// The early screens' set: its pictures at their sizes, with and without mip
// levels as the screens use them. Released, its pictures are freed unless
// held elsewhere, and a later use reports it and finds the pointers empty.
// The release is for the life of the process: the test runs in a process of
// its own (tests/interface/CMakeLists.txt).
TEST_F(MinimalResourcesTest, DecodeAndAreReleasedForGood)
{
    MinimalResources& resources = getMinimalResources();
    ASSERT_FALSE(resources.destroyed);
    std::vector<std::weak_ptr<TextureVK>> held;
    {
        struct Member {
            const char* name;
            std::shared_ptr<TextureVK> texture;
            Size size;
            bool mipmapped;
        };
        const Member members[] = {
            {"backgroundImage", resources.backgroundImage, {1920, 1280}, true},
            {"loadingLogoOutlineImage", resources.loadingLogoOutlineImage, {1024, 512}, true},
            {"loadingLogoFilledImage", resources.loadingLogoFilledImage, {1024, 512}, false},
            {"letterPaperImage", resources.letterPaperImage, {1000, 750}, false},
            {"increaseScaleIcon", resources.increaseScaleIcon, {128, 128}, true},
            {"decreaseScaleIcon", resources.decreaseScaleIcon, {128, 128}, true},
            {"resetScaleIcon", resources.resetScaleIcon, {128, 128}, true},
            {"savePreferencesGearIcon", resources.savePreferencesGearIcon, {128, 128}, true},
            {"letterContinueIcon", resources.letterContinueIcon, {256, 256}, true},
            {"letterSendIcon", resources.letterSendIcon, {256, 256}, true},
        };
        for (const Member& member : members) {
            SCOPED_TRACE(member.name);
            ASSERT_TRUE(member.texture);
            EXPECT_FALSE(member.texture->isFailed());
            EXPECT_EQ(member.texture->getWidth(), member.size.width);
            EXPECT_EQ(member.texture->getHeight(), member.size.height);
            EXPECT_EQ(member.texture->getMipLevels() > 1, member.mipmapped);
            held.push_back(member.texture);
        }
    }

    // Held elsewhere (as a screen still drawing it would), the paper outlives
    // the release.
    const std::shared_ptr<TextureVK> paper = resources.letterPaperImage;
    destroyMinimalResources(resources);
    vkDeviceWaitIdle(getDevice());
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i].expired(), i != 3) << i;
    clearMessages();
    gputest::clearRecordedMessageBoxes();

    MinimalResources& again = getMinimalResources();
    EXPECT_EQ(&again, &resources);
    EXPECT_TRUE(again.destroyed);
    EXPECT_TRUE(hasMessage(ErrorPopup, "Minimal Resources", "Minimal Resources were destroyed."));
    EXPECT_EQ(gputest::recordedMessageBoxes().size(), 1u);
    EXPECT_FALSE(again.backgroundImage);
    EXPECT_FALSE(again.letterSendIcon);
    gputest::clearRecordedMessageBoxes();
}

} // namespace
