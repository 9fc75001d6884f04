// Writes the seed inputs of every loader entry, made with the program's own
// writers, into <folder>/<entry>/.
//   glimmerdrome_fuzz_seeds <folder>

#include "LoaderEntries.h"
#include "PluginEntries.h"
#include "PngChunks.h"

#include "core/Messages.h"
#include "core/PartialRatio.h"
#include "core/Paths.h"
#include "gpu/ImageFile.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "core/AppState.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "persistence/GhostJson.h"
#include "persistence/ParameterJson.h"
#include "persistence/Preferences.h"
#include "persistence/ProjectFile.h"
#include "persistence/ProjectOverrides.h"
#include "persistence/ValueJson.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode and truncation make the file hold exactly these bytes and replace any earlier seed
// with the same name; a failed open goes unreported.
void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Returns whatever serializeJson wrote when given -1 as its second argument; the failure text it
// fills in is not checked.
std::string compact(const Json& value)
{
    std::string out;
    std::string failure;
    serializeJson(value, -1, out, failure);
    return out;
}

void imageSeeds(const fs::path& folder)
{
    // A small gradient with a transparent corner, in each channel count the
    // writers take.
    const int width = 8;
    const int height = 6;
    for (int channels : {1, 3, 4}) {
        std::vector<uint8_t> bytes;
        std::vector<float> floats;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c) {
                    // For example, x = 1, y = 2, c = 1 gives 32 + 80 + 60 = 172.
                    const int value = (x * 32 + y * 40 + c * 60) % 256;
                    // Only the byte images get the transparent column at x = 0; the float images
                    // keep the gradient there, and value / 64 reaches up to 255 / 64, about 3.98.
                    bytes.push_back(static_cast<uint8_t>(c == 3 && x == 0 ? 0 : value));
                    floats.push_back(static_cast<float>(value) / 64.0f);
                }
        for (const std::string& extension : supportedImageExtensions) {
            // The "jpeg" extension gets no file of its own.
            if (extension == "jpeg")
                continue;
            const fs::path file = folder / ("gradient" + std::to_string(channels) + "." + extension);
            // HDR extensions take the float pixels, with the size given in bytes rather than in
            // floats.
            if (isHdrFile(extension))
                writeTextureFile(file, width, height, channels, floats.data(), floats.size() * sizeof(float));
            else
                writeTextureFile(file, width, height, channels, bytes.data(), bytes.size());
        }
    }
    // The writer stores no palette: one image that has one, with the chunks
    // that go with it.
    const std::vector<uint8_t> palette = palettePng();
    // The stream closes at the end of the statement, so the file is complete before the function
    // returns.
    std::ofstream(folder / "palette.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(palette.data()), static_cast<std::streamsize>(palette.size()));
}

void meshSeeds(const fs::path& folder)
{
    writeText(folder / "triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    writeText(folder / "quad.obj",
              "o quad\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
              "f 1/1/1 2/2/1 3/3/1 4/4/1\n");
    // The faces use negative indices, which count back from the latest vertex, so -4 refers to the
    // first vertex. The "l" line is a line element rather than a face.
    writeText(folder / "negative.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf -4 -3 -2\nf -3 -1 -2\nl 1 2\n");
}

GhostGroup sampleGroup()
{
    // Two ghosts that differ in their red channel and in whether their size pair is linked.
    GhostGroup group("Seed Group");
    for (int i = 0; i < 2; ++i) {
        auto ghost = std::make_shared<Ghost>("Seed Ghost " + std::to_string(i));
        ghost->color->setValueUnrecorded(Color(0.2f * static_cast<float>(i), 0.5f, 0.9f, 1.0f));
        ghost->size->setValueUnrecorded(LinkedPair<float>(0.3f, 0.4f, i == 0));
        ghost->dispersionType->setValueUnrecorded(Up);
        group.addGhost(ghost);
    }
    return group;
}

// A failed copy is reported and the run continues, leaving that seed missing.
void copyOut(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        std::fprintf(stderr, "could not copy %s: %s\n", from.c_str(), error.message().c_str());
}

// The copies read the preset under the ghost's name. Both saves use the name "seed", so each copy
// must come straight after its save or the second save would replace the first.
void ghostSeeds(const fs::path& folder)
{
    auto ghost = std::make_shared<Ghost>("seed");
    saveGhostToFile(ghost);
    copyOut(ghostsPresetsDirectory / "seed.json", folder / "default.json");
    ghost->color->setValueUnrecorded(Color(1.0f, 0.0f, 0.5f, 0.25f));
    ghost->dispersionType->setValueUnrecorded(AngledCross);
    saveGhostToFile(ghost);
    copyOut(ghostsPresetsDirectory / "seed.json", folder / "changed.json");
}

void ghostGroupSeeds(const fs::path& folder)
{
    // Each copy expects the preset file to be named after the name passed to the save.
    saveGhostGroupToFile(GhostGroup("Empty"), "empty");
    copyOut(ghostGroupsPresetsDirectory / "empty.json", folder / "empty.json");
    saveGhostGroupToFile(sampleGroup(), "two");
    copyOut(ghostGroupsPresetsDirectory / "two.json", folder / "two.json");
}

void ghostGroupTextSeeds(const fs::path& folder)
{
    writeText(folder / "empty.txt", ghostGroupToString(GhostGroup("Empty")));
    writeText(folder / "two.txt", ghostGroupToString(sampleGroup()));
}

void parameterSeeds(const fs::path& folder)
{
    Json all = Json::object();
    // One file holds the whole list, followed by one file per parameter named after that
    // parameter.
    parametersToJson(makeParameterList(), all);
    writeText(folder / "all.json", compact(all));
    for (const ParameterVariant& parameter : makeParameterList()) {
        Json one;
        parameterVariantToJson(parameter, one);
        std::string name;
        collectParameterName(parameter, name);
        writeText(folder / (name + ".json"), compact(one));
    }
}

void valueSeeds(const fs::path& folder)
{
    Json color;
    valueToJson(Color(0.1f, 0.2f, 0.3f, 0.4f), color);
    Json pairInt;
    valueToJson(LinkedPair<int>(3, 4, false), pairInt);
    Json pairFloat;
    valueToJson(LinkedPair<float>(0.25f, 0.25f, true), pairFloat);
    const std::vector<std::pair<std::string, Json>> forms = {
        {"int", Json{{"int", 3}}},
        {"float", Json{{"float", 0.5}}},
        {"bool", Json{{"bool", true}}},
        {"string", Json{{"string", "text"}}},
        {"enumeration", Json{{"value", "Quarter"}}},
        {"color", color},
        {"pairint", pairInt},
        {"pairfloat", pairFloat},
    };
    for (const auto& [name, form] : forms)
        writeText(folder / (name + ".json"), compact(form));
}

void projectSeeds(const fs::path& folder)
{
    // The managers must exist before saveProject reads them and before pipelineParameterManager is
    // used.
    createParameterManagers();
    AppState& state = getAppState();
    state.projectDirectory = folder;
    state.projectName = "default.json";
    saveProject();
    // The two projects differ only in the output selection, which is reset to a
    // default-constructed value before the second save.
    pipelineParameterManager->outputSelection->setValueUnrecorded(OutputSelection{});
    state.projectName = "written.json";
    saveProject();
}

void preferencesSeeds(const fs::path& folder)
{
    createParameterManagers();
    savePreferences();
    copyOut(configDirectory / "preferences.json", folder / "default.json");
}

void pipelineCacheSeeds(const fs::path& folder)
{
    const PipelineCacheIdentity device = fuzzPipelineCacheIdentity();
    std::string driverData;
    // The Vulkan pipeline cache header: its length of 32 bytes (four 32-bit words plus a 16-byte
    // UUID), the header version, then the device's vendor and device IDs, followed by the cache
    // UUID.
    const uint32_t header[4] = {32, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, device.vendorId, device.deviceId};
    driverData.append(reinterpret_cast<const char*>(header), sizeof(header));
    driverData.append(reinterpret_cast<const char*>(device.cacheUuid.data()), device.cacheUuid.size());
    writeText(folder / "header-only.bin", makeKeptPipelineFile(driverData, device));
    // Same header followed by 64 filler bytes, so the data after the header is also exercised.
    writeText(folder / "with-data.bin", makeKeptPipelineFile(driverData + std::string(64, '\x5a'), device));
}

// Projects saved by the program whose override names take every form a
// file could hold: plain names and the ones that would lead elsewhere.
void projectOpenSeeds(const fs::path& folder)
{
    createParameterManagers();
    const std::vector<std::pair<std::string, std::vector<std::string>>> projects = {
        {"saved", {"saved_customBackground.png", "saved_customLens.hdr", "", "saved_customFlareMap.png", "", ""}},
        {"absolute", {"/etc/hostname", "/", "//server/share/x.png", "", "", ""}},
        {"parent", {"..", "../x.png", "a/../../x.png", ".", "./x.png", "x.png/.."}},
        {"separators", {"a/b.png", "a\\b.png", "C:\\x.png", "C:x.png", "a//", "/x.png/"}},
        {"control", {std::string("x\0y.png", 7), "\n.png", "x\x7f.png", "\t", "\x1b[0m.png", " "}},
        {"long", {std::string(255, 'a'), std::string(256, 'b'), std::string(4096, 'c'), std::string(300, '/'),
                  std::string(100, '.') + "/x", "\xc3\xa9t\xc3\xa9.png"}},
    };
    AppState& state = getAppState();
    state.projectDirectory = folder;
    for (const auto& [name, overrideNames] : projects) {
        for (size_t i = 0; i < overrideNames.size(); ++i)
            overrideNameParameter(projectOverrides()[i].which)->setValueUnrecorded(overrideNames[i]);
        state.projectName = name;
        saveProject();
    }
}

// Search terms against the names and descriptions of the catalogue, as the
// parameter search scores them: the first byte is the term's length.
void partialRatioSeeds(const fs::path& folder)
{
    createParameterManagers();
    const std::vector<ParameterVariant> parameters = pipelineParameterManager->collectParameters();
    const std::vector<std::string> terms = {"glow", "ghost colr", "FLARE", "", std::string(64, 'a')};
    // Takes every seventeenth parameter. For example, i = 17 pairs "ghost colr" with a description
    // (i is odd), and i = 34 pairs "flare" with a name.
    for (size_t i = 0; i < parameters.size(); i += 17) {
        std::visit(
            [&](const auto& parameter) {
                const std::string term = asciiLowerCase(terms[i / 17 % terms.size()]);
                const std::string against = asciiLowerCase(i % 2 ? parameter->description : parameter->name);
                // Layout: one byte holding the term's length, then the term, then the compared
                // text with no separator. "ghost colr" gives a first byte of 10, and the 64-letter
                // term gives 64.
                writeText(folder / ("seed" + std::to_string(i)), std::string(1, static_cast<char>(term.size())) + term + against);
            },
            parameters[i]);
    }
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    writeText(file, std::string(bytes.begin(), bytes.end()));
}

void ghostGroupDataSeeds(const fs::path& folder)
{
    writeBytes(folder / "registered", ghostGroupDataSeed());
    std::string text = ghostGroupToString(sampleGroup());
    // Taking size() + 1 bytes from c_str() keeps the terminating NUL as the last byte of the seed.
    writeText(folder / "two", std::string(text.c_str(), text.size() + 1));
}

void hostParametersSeeds(const fs::path& folder)
{
    writeBytes(folder / "registered", hostParametersSeed());
}

void layerSeeds(const fs::path& folder)
{
    // Formats 0 to 2, each as an unpadded 5 x 3 world and as a 9 x 4 world with 12 bytes of
    // padding.
    for (int format = 0; format < 3; ++format) {
        writeBytes(folder / ("small" + std::to_string(format)), layerSeed(format, 5, 3, 0));
        writeBytes(folder / ("padded" + std::to_string(format)), layerSeed(format, 9, 4, 12));
    }
}

void pluginPathSeeds(const fs::path& folder)
{
    const std::vector<std::u16string> paths = {
        u"/opt/host/Plug-ins/Glimmerdrome/bin/Glimmerdrome-AE-1_1_0.so",
        u"/home/\u00e9l\u00e8ve/\U0001F31F/bin/Glimmerdrome-AE-1_1_0.so",
        u"Glimmerdrome-AE-1_1_0.so",
        std::u16string(260, u'x'),
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string bytes;
        // Each UTF-16 unit is written low byte first. The star is a surrogate pair, so it takes
        // two units, and the 260-character path becomes 520 bytes.
        for (char16_t unit : paths[i]) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        writeText(folder / ("path" + std::to_string(i)), bytes);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        // A missing or extra argument ends the run with status 2 before anything is written.
        return 2;
    }
    // Called once, before any maker, because the plug-in seeds build their bytes through the
    // prepared plug-in entries.
    preparePluginEntries();
    const fs::path root = argv[1];
    const std::vector<std::pair<std::string, void (*)(const fs::path&)>> makers = {
        {"image", imageSeeds},         {"mesh", meshSeeds},           {"ghost", ghostSeeds},
        {"ghostgroup", ghostGroupSeeds}, {"ghostgrouptext", ghostGroupTextSeeds},
        {"parameter", parameterSeeds}, {"value", valueSeeds},         {"project", projectSeeds},
        {"preferences", preferencesSeeds}, {"pipelinecache", pipelineCacheSeeds},
        {"projectopen", projectOpenSeeds}, {"partialratio", partialRatioSeeds},
        {"ghostgroupdata", ghostGroupDataSeeds}, {"hostparameters", hostParametersSeeds},
        {"layer", layerSeeds}, {"pluginpath", pluginPathSeeds},
    };
    for (const auto& [name, make] : makers) {
        // This overload throws if the folder cannot be made, which stops the run before that maker
        // starts.
        fs::create_directories(root / name);
        make(root / name);
    }
    return 0;
}
