#include "LoaderEntries.h"
#include "PngChunks.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/PartialRatio.h"
#include "core/Paths.h"
#include "gpu/DecodedImage.h"
#include "gpu/ImageFile.h"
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
#include "persistence/ProjectOverrides.h"
#include "persistence/ValueJson.h"
#include "support/PlainPartialRatio.h"

#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A property of the loaders that does not hold: the input that shows it is
// a finding like a crash.
void require(bool holds)
{
    if (!holds)
        std::abort();
}

// Walks the text for the library's parser and remembers how far it was read.
class ReadingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ReadingIterator(const char* at, size_t* furthest) : at(at), furthest(furthest) {}
    reference operator*() const { return *at; }
    ReadingIterator& operator++()
    {
        ++at;
        ++*furthest;
        return *this;
    }
    ReadingIterator operator++(int)
    {
        ReadingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ReadingIterator& other) const { return at == other.at; }

private:
    const char* at;
    size_t* furthest;
};

// Takes every event; notes whether the outermost value is a number.
struct ValueEvents : nlohmann::json_sax<Json> {
    bool number = false;
    int events = 0;
    bool note(bool isNumber)
    {
        number = events++ == 0 && isNumber;
        return true;
    }
    bool null() override { return note(false); }
    bool boolean(bool) override { return note(false); }
    bool number_integer(number_integer_t) override { return note(true); }
    bool number_unsigned(number_unsigned_t) override { return note(true); }
    bool number_float(number_float_t, const string_t&) override { return note(true); }
    bool string(string_t&) override { return note(false); }
    bool binary(binary_t&) override { return note(false); }
    bool start_object(std::size_t) override { return note(false); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return note(false); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

// A text a reader accepted as JSON holds one value and nothing after it but
// whitespace. Where the value ends is found apart from the readers: the
// library's parser reads one value without looking past it, and a number is
// the one value it reads a byte beyond.
void requireNothingAfterTheValue(std::string_view input)
{
    size_t furthest = 0;
    ValueEvents events;
    const bool parsed = Json::sax_parse(ReadingIterator(input.data(), &furthest),
                                        ReadingIterator(input.data() + input.size(), &furthest), &events,
                                        nlohmann::detail::input_format_t::json, false, false);
    require(parsed);
    size_t end = furthest;
    if (events.number && end > 0 && (input[end - 1] < '0' || input[end - 1] > '9'))
        --end;
    for (size_t i = end; i < input.size(); ++i)
        require(input[i] == ' ' || input[i] == '\t' || input[i] == '\n' || input[i] == '\r');
}

// Whether the last read sent the report of a text that is not JSON.
bool refusedAsNotJson(const std::string& title, const std::string& textStart)
{
    for (const auto& message : getMessages())
        if (message->getLevel() == Error && message->getTitle() == title &&
            message->getText().rfind(textStart, 0) == 0)
            return true;
    return false;
}

void requireFileTextProperty(const uint8_t* data, size_t size)
{
    if (!refusedAsNotJson("JSON from File", "Error: "))
        requireNothingAfterTheValue(text(data, size));
}

// Compared as text: equal values write equal texts, NaN included.
std::string compactText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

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

// The size a header states, as the decoder's own header reader gives it.
bool headerSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    int channels = 0;
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels) != 0;
}

// A decoded image has the size its header states, within the limit, and
// hands out every value it claims.
void requireDecodedAsStated(const DecodedImage& image, const std::vector<uint8_t>& bytes, const ImageSizeLimit& limit)
{
    if (image.status != ImageDecodeStatus::Decoded)
        return;
    int width = 0;
    int height = 0;
    require(headerSize(bytes, width, height));
    require(image.width == width && image.height == height);
    require(imageSizeProblem(image.width, image.height, limit).empty());
    if (image.type == DecodedPixelType::UInt8)
        touchValues<uint8_t>(image.pixels.get(), image.valueCount());
    else if (image.type == DecodedPixelType::UInt16)
        touchValues<uint16_t>(image.pixels.get(), image.valueCount());
    else
        touchValues<float>(image.pixels.get(), image.valueCount());
}

// An image the program's own writer made from the input is accepted and
// decodes to what was written; with one bit of a chunk the decoder reads
// flipped (its data or its checksum) it is refused and the chunk named.
void writtenImage(const uint8_t* data, size_t size, const ImageSizeLimit& limit)
{
    if (size < 5)
        return;
    const int width = 1 + data[0] % 16;
    const int height = 1 + data[1] % 16;
    static const char* const extensions[] = {"png", "bmp", "tga"};
    const std::string extension = extensions[data[2] % 3];
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = data[4 + i % (size - 4)];
    const std::filesystem::path file = scratchRoot() / ("written." + extension);
    require(writeTextureFile(file, width, height, 4, pixels.data(), pixels.size()));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    const DecodedImage image = decodeImageFile(file, DecodedPixelType::UInt8, limit);
    require(image.status == ImageDecodeStatus::Decoded);
    require(image.width == width && image.height == height);
    require(std::equal(pixels.begin(), pixels.end(), static_cast<const uint8_t*>(image.pixels.get())));
    if (extension != "png")
        return;

    const size_t bit = (static_cast<size_t>(data[3]) << 8 | data[size - 1]) % (bytes.size() * 8);
    const size_t at = bit / 8;
    bytes[at] ^= static_cast<uint8_t>(1u << bit % 8);
    const DecodedImage damaged = decodeImageMemory(bytes.data(), bytes.size(), DecodedPixelType::UInt8, limit);
    requireDecodedAsStated(damaged, bytes, limit);
    bytes[at] ^= static_cast<uint8_t>(1u << bit % 8);
    for (const PngChunkSpan& chunk : pngChunks(bytes)) {
        const size_t dataStart = chunk.start + 8;
        if (at >= dataStart && at < dataStart + chunk.length + 4) {
            require(damaged.status == ImageDecodeStatus::Unreadable);
            require(damaged.problem == "damaged PNG: the " + chunk.type + " chunk's checksum does not match");
        }
    }
}

void imageFile(const uint8_t* data, size_t size)
{
    resetState();
    // The input decides the pixel type, so all three decoders see every
    // format. The limit is lower than a device's: a truncated file that
    // declares a large image is decoded in full (the missing bytes read as
    // 0), which takes seconds under the sanitizers and would pass for a hang.
    const auto type = static_cast<DecodedPixelType>(size % 3);
    const uint64_t bytesPerPixel = type == DecodedPixelType::UInt8 ? 4 : type == DecodedPixelType::UInt16 ? 8 : 16;
    const ImageSizeLimit limit{2048, 16ull << 20, bytesPerPixel};
    const std::filesystem::path file = scratchRoot() / "input.image";
    writeFile(file, data, size);
    std::vector<uint8_t> bytes(data, data + size);
    requireDecodedAsStated(decodeImageFile(file, type, limit), bytes, limit);
    // A mutated PNG rarely keeps its checksums right: the same bytes with
    // every checksum mended still reach the decoder behind the check.
    if (!pngChunks(bytes).empty()) {
        mendPngChecksums(bytes);
        requireDecodedAsStated(decodeImageMemory(bytes.data(), bytes.size(), type, limit), bytes, limit);
    }
    writtenImage(data, size, {2048, 16ull << 20, 4});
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

// Each JSON entry checks two properties besides survival: a text the reader
// accepted as JSON has nothing but whitespace after its value, and what the
// reader accepted, written again by the program's own writer and read into a
// fresh target, gives the same result.

// A preset file read into a fresh preset; written again with the asset type
// and read back, it gives the same object.
template <class Preset>
void presetFile(const uint8_t* data, size_t size, const std::filesystem::path& directory, const std::string& assetType,
                bool (*load)(const std::shared_ptr<Preset>&, const std::string&),
                void (*toJson)(const Preset&, Json&))
{
    resetState();
    writeFile(directory / "input.json", data, size);
    const auto read = [&](const std::string& fileName, Json& object) {
        auto preset = std::make_shared<Preset>("Preset");
        const bool loaded = load(preset, fileName);
        object = {{"Asset Type", assetType}};
        toJson(*preset, object);
        return loaded;
    };
    Json first;
    const bool loaded = read("input.json", first);
    requireFileTextProperty(data, size);
    if (!loaded)
        return;
    require(jsonToFile(first, directory, "again"));
    Json second;
    require(read("again.json", second));
    require(compactText(first) == compactText(second));
}

void ghostFile(const uint8_t* data, size_t size)
{
    presetFile<Ghost>(data, size, ghostsPresetsDirectory, "Ghost", loadGhostFromFile, ghostToJson);
}

void ghostGroupFile(const uint8_t* data, size_t size)
{
    presetFile<GhostGroup>(data, size, ghostGroupsPresetsDirectory, "Ghost Group", loadGhostGroupFromFile,
                           ghostGroupToJson);
}

std::string parameterText(const std::vector<ParameterVariant>& parameters)
{
    Json object;
    parametersToJson(parameters, object);
    return compactText(object);
}

// The catalogues are made once per process and keep what the last input
// left in them, as they do in a running program that loads one file after
// another. The saved file holds every parameter, so reading it again gives
// the same values whatever they were before.
template <class Load, class Save, class Parameters>
void catalogueFile(const uint8_t* data, size_t size, const std::filesystem::path& file, Load load, Save save,
                   Parameters parameters)
{
    resetState();
    createParameterManagers();
    writeFile(file, data, size);
    const bool read = load();
    requireFileTextProperty(data, size);
    if (!read)
        return;
    save();
    require(getAppState().lastFileOperation == FileSaved);
    const std::string first = parameterText(parameters());
    require(load());
    require(parameterText(parameters()) == first);
}

void projectFile(const uint8_t* data, size_t size)
{
    const std::filesystem::path directory = scratchRoot() / "projects";
    catalogueFile(
        data, size, directory / "input.json", [&] { return loadProject(directory, "input.json"); }, saveProject,
        [] { return pipelineParameterManager->collectParameters(); });
}

void preferencesFile(const uint8_t* data, size_t size)
{
    catalogueFile(data, size, configDirectory / "preferences.json", loadPreferences, savePreferences,
                  [] { return guiParameterManager->collectParameters(); });
}

void ghostGroupText(const uint8_t* data, size_t size)
{
    resetState();
    GhostGroup group("Group");
    const bool read = ghostGroupFromString(group, std::string(text(data, size)));
    if (!refusedAsNotJson("Ghost Group Deserialization", "Could not parse string into JSON: "))
        requireNothingAfterTheValue(text(data, size));
    if (!read)
        return;
    const std::string first = ghostGroupToString(group);
    GhostGroup again("Group");
    require(ghostGroupFromString(again, first));
    require(ghostGroupToString(again) == first);
}

// Written by the pretty writer of the files and read back as a file would be.
Json writtenAndReadAgain(const Json& value)
{
    std::string written;
    std::string failure;
    require(serializeJson(value, 4, written, failure));
    Json read;
    require(parseJsonText(written, read, failure));
    return read;
}

void parameterForms(const uint8_t* data, size_t size)
{
    resetState();
    Json object;
    std::string failure;
    if (!parseJsonText(text(data, size), object, failure))
        return;
    requireNothingAfterTheValue(text(data, size));
    const std::vector<ParameterVariant> parameters = makeParameterList();
    parametersFromJson(parameters, object, "Parameters", "Could not find parameter: ");
    // Each parameter also reads the whole object as its own, as a reader
    // that finds a parameter where it expects another would.
    for (const ParameterVariant& parameter : parameters)
        parameterVariantFromJson(parameter, object);
    Json back;
    parametersToJson(parameters, back);
    const std::vector<ParameterVariant> again = makeParameterList();
    parametersFromJson(again, writtenAndReadAgain(back), "Parameters", "Could not find parameter: ");
    require(parameterText(again) == compactText(back));
}

// The inner form a parameter of the value's type writes.
template <class T>
Json writtenForm(const T& value)
{
    Json object;
    if constexpr (Parameter<T>::hasRange)
        parameterVariantToJson(ParameterVariant(makeParameter<T>("value", value, value, value)), object);
    else
        parameterVariantToJson(ParameterVariant(makeParameter<T>("value", value)), object);
    return object["value"];
}

template <class T>
void readValue(const Json& form, T initial)
{
    T value = initial;
    if (!valueFromJson(value, form))
        return;
    const Json written = writtenForm(value);
    T again = initial;
    require(valueFromJson(again, writtenAndReadAgain(written)));
    require(compactText(writtenForm(again)) == compactText(written));
}

template <class E>
void readEnumeration(const Json& form)
{
    E value{};
    if (!enumerationFromJson(value, form))
        return;
    const Json written = {{"value", enumerationToName(value)}};
    E again{};
    require(enumerationFromJson(again, writtenAndReadAgain(written)));
    require(again == value);
}

void valueForms(const uint8_t* data, size_t size)
{
    resetState();
    Json form;
    std::string failure;
    if (!parseJsonText(text(data, size), form, failure))
        return;
    requireNothingAfterTheValue(text(data, size));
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

// The header check of a kept pipeline-cache file, and every byte it would
// hand to the driver.
void keptPipelineCacheFile(const uint8_t* data, size_t size)
{
    const KeptPipelineData kept = checkKeptPipelineFile(text(data, size), fuzzPipelineCacheIdentity());
    touchValues<uint8_t>(kept.driverData.data(), kept.driverData.size());
}

// A project as the Open command takes it: its parameters read, then every
// override image it names handed to the loader as the file of that name
// beside the project. Whatever the names hold (absolute paths, "..",
// separators, control characters, lengths past a file name's), a file handed
// over lies in the project's folder under exactly the stored name, and every
// name not loaded, refused or failed, is reported with its override's word.
void projectOpen(const uint8_t* data, size_t size)
{
    resetState();
    createParameterManagers();
    const std::filesystem::path directory = scratchRoot() / "projects";
    writeFile(directory / "opened.json", data, size);
    if (!loadProject(directory, "opened.json"))
        return;
    clearMessages();
    std::vector<std::pair<OverridableTextures, std::filesystem::path>> asked;
    loadProjectOverrideImages(directory, [&](OverridableTextures which, const std::filesystem::path& file) {
        asked.emplace_back(which, file);
        // Every other image fails to load, so both answers are taken.
        return asked.size() % 2 == 1;
    });
    size_t next = 0;
    size_t failures = 0;
    for (const ProjectOverride& entry : projectOverrides()) {
        const std::string stored = overrideNameParameter(entry.which)->value;
        if (stored.empty())
            continue;
        const bool loaded = next < asked.size() && asked[next].first == entry.which;
        if (loaded) {
            const std::filesystem::path& file = asked[next].second;
            require(file.parent_path() == directory && file.filename().string() == stored);
            require(stored != "." && stored != "..");
            ++next;
        }
        if (!loaded || next % 2 == 0) {
            const std::string text = std::string("Failed to load ") + entry.word + " override texture " + stored;
            const auto messages = getMessages();
            require(failures < messages.size() && messages[failures]->getLevel() == Error &&
                    messages[failures]->getTitle() == "Opening project" && messages[failures]->getText() == text);
            ++failures;
        }
    }
    require(next == asked.size() && failures == getMessages().size());
}

// Two texts from one input: the first byte says how long the first is. The
// score stays within 0 to 100, does not depend on the order of the texts,
// reaches 100 for a text found inside the other, agrees with the plain
// reference, and a cutoff only turns scores below it into 0.
void partialRatioTexts(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const std::string_view rest = text(data + 1, size - 1);
    const size_t split = std::min<size_t>(data[0], rest.size());
    const std::string_view a = rest.substr(0, split);
    const std::string_view b = rest.substr(split);
    const double score = partialRatio(a, b);
    require(score >= 0.0 && score <= 100.0);
    require(partialRatio(b, a) == score);
    const std::string_view shorter = a.size() <= b.size() ? a : b;
    const std::string_view longer = a.size() <= b.size() ? b : a;
    if (!shorter.empty() && longer.find(shorter) != std::string_view::npos)
        require(score == 100.0);
    // The reference fills a table per window: only for short texts.
    if (a.size() * b.size() <= 64 * 512)
        require(std::fabs(plainPartialRatio(std::string(a), std::string(b)) - score) <= 1e-9);
    const double cutoff = size > 1 ? data[size - 1] % 101 : 0.0;
    const double cut = partialRatio(a, b, cutoff);
    require(cut == (score >= cutoff ? score : 0.0));
    require(asciiLowerCase(a).size() == a.size());
}

} // namespace

void resetLoaderState() { resetState(); }

PipelineCacheIdentity fuzzPipelineCacheIdentity()
{
    PipelineCacheIdentity identity;
    identity.vendorId = 0x10005;
    identity.deviceId = 0;
    identity.driverVersion = 0x5803006;
    for (size_t i = 0; i < identity.cacheUuid.size(); ++i)
        identity.cacheUuid[i] = static_cast<uint8_t>(i * 17);
    return identity;
}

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
        {"pipelinecache", keptPipelineCacheFile},
        {"projectopen", projectOpen},
        {"partialratio", partialRatioTexts},
    };
    return entries;
}

LoaderEntry findEntry(const std::vector<NamedLoaderEntry>& entries, const std::string& name)
{
    for (const NamedLoaderEntry& entry : entries)
        if (name == entry.name)
            return entry.entry;
    return nullptr;
}

LoaderEntry findLoaderEntry(const std::string& name)
{
    return findEntry(loaderEntries(), name);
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
