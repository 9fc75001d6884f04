#include "LoaderEntries.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/DecodedImage.h"
#include "gpu/MeshData.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "persistence/EnumerationJson.h"
#include "persistence/GhostJson.h"
#include "persistence/ParameterJson.h"
#include "persistence/Preferences.h"
#include "persistence/ProjectFile.h"
#include "persistence/ValueJson.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

std::filesystem::path& scratchRoot()
{
    static std::filesystem::path root;
    return root;
}

// Every entry starts from the same state: no history, no favourites, no
// messages (the list stops taking messages once full, which would hide
// paths from the fuzzer).
void resetState()
{
    undoStack.clear();
    redoStack.clear();
    favoriteParameters.clear();
    lastUndoRedoChange.reset();
    clearMessages();
    getAppState().renderRequested = false;
}

std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

void writeFile(const std::filesystem::path& file, const uint8_t* data, size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reads every value handed out, so that a buffer shorter than its stated
// size shows under the address sanitizer.
template <class T>
void touchValues(const void* pixels, size_t count)
{
    const T* values = static_cast<const T*>(pixels);
    volatile T sink{};
    for (size_t i = 0; i < count; ++i)
        sink = values[i];
    (void)sink;
}

void imageFile(const uint8_t* data, size_t size)
{
    resetState();
    const std::filesystem::path file = scratchRoot() / "input.image";
    writeFile(file, data, size);
    // The input decides the pixel type, so all three decoders see every
    // format. The limit is lower than a device's: a truncated file that
    // declares a large image is decoded in full (the missing bytes read as
    // 0), which takes seconds under the sanitizers and would pass for a hang.
    const auto type = static_cast<DecodedPixelType>(size % 3);
    const uint64_t bytesPerPixel = type == DecodedPixelType::UInt8 ? 4 : type == DecodedPixelType::UInt16 ? 8 : 16;
    const ImageSizeLimit limit{2048, 16ull << 20, bytesPerPixel};
    const DecodedImage image = decodeImageFile(file, type, limit);
    if (image.status != ImageDecodeStatus::Decoded)
        return;
    if (!imageSizeProblem(image.width, image.height, limit).empty())
        std::abort();
    if (type == DecodedPixelType::UInt8)
        touchValues<uint8_t>(image.pixels.get(), image.valueCount());
    else if (type == DecodedPixelType::UInt16)
        touchValues<uint16_t>(image.pixels.get(), image.valueCount());
    else
        touchValues<float>(image.pixels.get(), image.valueCount());
}

void meshFile(const uint8_t* data, size_t size)
{
    resetState();
    const std::filesystem::path file = scratchRoot() / "input.obj";
    writeFile(file, data, size);
    const std::optional<MeshData> mesh = readMeshFile(file);
    if (!mesh)
        return;
    for (uint32_t index : mesh->indices)
        if (index >= mesh->vertices.size())
            std::abort();
}

void ghostFile(const uint8_t* data, size_t size)
{
    resetState();
    writeFile(ghostsPresetsDirectory / "input.json", data, size);
    auto ghost = std::make_shared<Ghost>("Ghost");
    loadGhostFromFile(ghost, "input.json");
    Json back;
    ghostToJson(*ghost, back);
}

void ghostGroupFile(const uint8_t* data, size_t size)
{
    resetState();
    writeFile(ghostGroupsPresetsDirectory / "input.json", data, size);
    auto group = std::make_shared<GhostGroup>("Group");
    loadGhostGroupFromFile(group, "input.json");
    Json back;
    ghostGroupToJson(*group, back);
}

// The catalogues are made once per process and keep what the last input
// left in them, as they do in a running program that loads one file after
// another.
void projectFile(const uint8_t* data, size_t size)
{
    resetState();
    createParameterManagers();
    const std::filesystem::path directory = scratchRoot() / "projects";
    writeFile(directory / "input.json", data, size);
    if (loadProject(directory, "input.json"))
        saveProject();
}

void preferencesFile(const uint8_t* data, size_t size)
{
    resetState();
    createParameterManagers();
    writeFile(configDirectory / "preferences.json", data, size);
    if (loadPreferences())
        savePreferences();
}

void ghostGroupText(const uint8_t* data, size_t size)
{
    resetState();
    GhostGroup group("Group");
    if (ghostGroupFromString(group, std::string(text(data, size))))
        ghostGroupToString(group);
}

void parameterForms(const uint8_t* data, size_t size)
{
    resetState();
    Json object;
    std::string failure;
    if (!parseJsonText(text(data, size), object, failure))
        return;
    const std::vector<ParameterVariant> parameters = makeParameterList();
    parametersFromJson(parameters, object, "Parameters", "Could not find parameter: ");
    // Each parameter also reads the whole object as its own, as a reader
    // that finds a parameter where it expects another would.
    for (const ParameterVariant& parameter : parameters)
        parameterVariantFromJson(parameter, object);
    Json back;
    parametersToJson(parameters, back);
}

template <class T>
void readValue(const Json& form, T initial)
{
    T value = initial;
    valueFromJson(value, form);
}

template <class E>
void readEnumeration(const Json& form)
{
    E value{};
    if (enumerationFromJson(value, form))
        enumerationToName(value);
}

void valueForms(const uint8_t* data, size_t size)
{
    resetState();
    Json form;
    std::string failure;
    if (!parseJsonText(text(data, size), form, failure))
        return;
    readValue<int>(form, 0);
    readValue<float>(form, 0.0f);
    readValue<bool>(form, false);
    readValue<std::string>(form, "");
    readValue<Color>(form, Color());
    readValue<LinkedPair<int>>(form, LinkedPair<int>(1, 2, false));
    readValue<LinkedPair<float>>(form, LinkedPair<float>(1.0f, 2.0f, true));
    readEnumeration<DispersionType>(form);
    readEnumeration<PrecisionType>(form);
    readEnumeration<GhostSettingsTab>(form);
}

} // namespace

std::vector<ParameterVariant> makeParameterList()
{
    std::vector<ParameterVariant> list;
    auto add = [&list](auto parameter) { list.push_back(ParameterVariant(parameter)); };
    const auto name = [](int id) { return "p" + std::to_string(id); };
    add(makeParameter<std::string>(name(0), "text"));
    add(makeParameter(name(1), 5, -10, 10));
    add(makeParameter(name(2), 0.5f, -1.0f, 1.0f));
    add(makeParameter(name(3), LinkedPair<int>(1, 2, false), LinkedPair<int>(0, 0, false),
                      LinkedPair<int>(100, 100, false)));
    add(makeParameter(name(4), LinkedPair<float>(0.5f, 0.5f, true), LinkedPair<float>(0.0f, 0.0f, true),
                      LinkedPair<float>(1.0f, 1.0f, true)));
    add(makeParameter(name(5), true));
    add(makeParameter(name(6), Color(0.1f, 0.2f, 0.3f, 1.0f)));
    add(makeParameter(name(7), Radial));
    add(makeParameter(name(8), Single));
    add(makeParameter(name(9), NoMirror));
    add(makeParameter(name(10), MirrorAxisCenter));
    add(makeParameter(name(11), GradientRadial));
    add(makeParameter(name(12), PrecisionType{}));
    add(makeParameter(name(13), ImageExtensionType{}));
    add(makeParameter(name(14), OutputSelection{}));
    add(makeParameter(name(15), FlaremapGenerationMode{}));
    add(makeParameter(name(16), GhostGroup("Group")));
    add(makeParameter(name(17), GlimmerdromeStage{}));
    add(makeParameter(name(18), PresetBrowserMode{}));
    add(makeParameter(name(19), DisplayImageAspectRatio{}));
    add(makeParameter(name(20), GhostSettingsTab{}));
    return list;
}

const std::vector<NamedLoaderEntry>& loaderEntries()
{
    static const std::vector<NamedLoaderEntry> entries = {
        {"image", imageFile},
        {"mesh", meshFile},
        {"ghost", ghostFile},
        {"ghostgroup", ghostGroupFile},
        {"ghostgrouptext", ghostGroupText},
        {"parameter", parameterForms},
        {"value", valueForms},
        {"project", projectFile},
        {"preferences", preferencesFile},
    };
    return entries;
}

LoaderEntry findLoaderEntry(const std::string& name)
{
    for (const NamedLoaderEntry& entry : loaderEntries())
        if (name == entry.name)
            return entry.entry;
    return nullptr;
}

std::string loaderScratchRoot() { return scratchRoot().string(); }

void prepareLoaderEntries()
{
    if (!scratchRoot().empty())
        return;
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error))
        base = std::filesystem::temp_directory_path();
    scratchRoot() = base / ("glimmerdrome-loaders-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratchRoot(), error);
    setupPaths(scratchRoot());
    for (const auto& directory :
         {ghostsPresetsDirectory, ghostGroupsPresetsDirectory, configDirectory, scratchRoot() / "projects"})
        std::filesystem::create_directories(directory);
    setMessageBoxSink([](const std::string&, const std::string&, int) {});
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratchRoot(), ignored);
    });
}
