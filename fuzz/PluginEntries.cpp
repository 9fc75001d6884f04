/*
 * Fuzz entries that drive the plug-in's host-facing code through a simulated host, each checking
 * its property with require, which aborts so that the input counts as a finding.
 * preparePluginEntries must run first: it builds the one TestHost of the process after the loader
 * set-up and runs the parameter set-up once, so every entry finds the controls already registered.
 * Each entry then calls resetHost, feeds the host values decoded from the input by InputBytes,
 * calls one plug-in routine and compares what comes back with what the host was given. The seed
 * functions write inputs in the same encoding the entries read, so a seed reproduces the host's
 * own values.
 */
#include "PluginEntries.h"

#include "TestHost.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/GhostGroup.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "parameters/ProjectResolution.h"
#include "persistence/GhostJson.h"
#include "plugin/GhostGroupData.h"
#include "plugin/LayerPixels.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/ParameterTransfer.h"
#include "plugin/PluginFolder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <type_traits>

namespace {

using testhost::HostWorld;
using testhost::TestHost;

// Same rule as the loader entries: a property that does not hold aborts the process, which the
// fuzzer reports like a crash.
void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The plug-in's handlers for the two commands these entries need from it:
// the parameter set-up and the arbitrary-data callback. Everything else is
// called directly.
PF_Err effectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                  void* extra)
{
    // Any other command is answered with success and no work, so the host's calls outside these
    // two do nothing in the plug-in.
    switch (cmd) {
    case PF_Cmd_PARAMS_SETUP: return paramsSetup(in_data, out_data);
    case PF_Cmd_ARBITRARY_CALLBACK:
        return arbitraryCallback(in_data, out_data, params, output, static_cast<PF_ArbParamsExtra*>(extra));
    default: return PF_Err_NONE;
    }
}

std::unique_ptr<TestHost>& hostPointer()
{
    // Null until preparePluginEntries fills it; host() dereferences it without a check, so no
    // entry may run before that call.
    static std::unique_ptr<TestHost> host;
    return host;
}

TestHost& host()
{
    return *hostPointer();
}

// What the host keeps of each call grows with every input; an entry starts
// with none of it, and with the host's faults switched off.
void resetHost()
{
    resetLoaderState();
    // The checkout and check-in counters are not reset here and keep growing from input to input,
    // which is why hostParameters arms its failures relative to their current values.
    TestHost& h = host();
    h.checkoutLog.clear();
    h.returnMessageTexts.clear();
    h.messages.clear();
    h.config.failCheckoutCall = 0;
    h.config.failCheckinCall = 0;
    h.config.pixelDataMissing = false;
    h.config.refuseHandlesFrom = 0;
    h.config.missingSuites.clear();
}

bool messageSent(MessageLevel level, const std::string& text)
{
    // Matches on level and exact text only; the title is ignored.
    for (const auto& message : getMessages())
        if (message->getLevel() == level && message->getText() == text)
            return true;
    return false;
}

// Takes the input a piece at a time; past its end every byte is 0.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Reading past the end is harmless: every missing byte is 0, so a short input still picks the
    // first case of each switch below.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <class T>
    T raw()
    {
        // The bytes are copied in input order into the value, so the result follows the machine's
        // byte order; OutputBytes writes the same way, which keeps seeds round-tripping.
        uint8_t bytes[sizeof(T)];
        for (uint8_t& b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    // Integers, with the edges a host could hand over likelier than chance.
    int32_t integer()
    {
        // Case 1 gives -128 to 127 and the default (selector 5) gives 0 to 255, both cheap for a
        // mutator to hit.
        switch (byte() % 6) {
        case 0: return raw<int32_t>();
        case 1: return static_cast<int8_t>(byte());
        case 2: return std::numeric_limits<int32_t>::min();
        case 3: return std::numeric_limits<int32_t>::max();
        case 4: return 0;
        default: return byte();
        }
    }
    // Doubles, with NaN, the infinities and values beyond the float range.
    double number()
    {
        // The default gives quarter steps from -32 to 31.75, e.g. a byte of 0xFE reads as -2 and
        // gives -0.5.
        switch (byte() % 8) {
        case 0: return raw<double>();
        case 1: return std::numeric_limits<double>::quiet_NaN();
        case 2: return std::numeric_limits<double>::infinity();
        case 3: return -std::numeric_limits<double>::infinity();
        case 4: return std::numeric_limits<double>::max();
        case 5: return -std::numeric_limits<double>::max();
        case 6: return 3.5e38;
        default: return static_cast<int8_t>(byte()) / 4.0;
        }
    }
    const uint8_t* rest(size_t& count) const
    {
        // at_ never passes size_, since byte() stops there; the min keeps the count from wrapping
        // all the same.
        count = size_ - std::min(at_, size_);
        return data_ + std::min(at_, size_);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The encodings' writing side: every integer and number as its raw form.
class OutputBytes {
public:
    template <class T>
    void raw(T value)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    }
    void integer(int32_t value)
    {
        // A selector byte of 0 is case 0 in both InputBytes::integer and InputBytes::number, so
        // what follows is read back as the raw value written here.
        out.push_back(0);
        raw(value);
    }
    void number(double value)
    {
        out.push_back(0);
        raw(value);
    }
    std::vector<uint8_t> out;
};

PF_Err arbitrary(PF_ArbParamsExtra& extra, int32_t which)
{
    // Every arbitrary-data call goes through the plug-in's callback with a fresh copy of the
    // host's in data and no params or output world.
    extra.which_function = which;
    PF_InData in = host().inData();
    PF_OutData out{};
    return arbitraryCallback(&in, &out, nullptr, nullptr, &extra);
}

void* refcon()
{
    // The tag cast to a pointer is the refcon the plug-in's ghost-group callbacks receive with
    // each call.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(ghostGroupRefconTag));
}

void disposeThroughPlugin(PF_Handle handle)
{
    // A null handle, such as an empty parameter slot, is skipped rather than handed to the
    // plug-in.
    if (!handle)
        return;
    PF_ArbParamsExtra extra{};
    extra.u.dispose_func = {refcon(), handle};
    require(arbitrary(extra, PF_Arbitrary_DISPOSE_FUNC) == PF_Err_NONE);
}

const std::shared_ptr<Parameter<GhostGroup>>& ghostsList()
{
    return pipelineParameterManager->ghosts->general->ghostsList;
}

// The ghost group's value as a host restores it from a project: the bytes
// unflattened into a new handle, which flattens, copies and compares as the
// same bytes, then read as the control's value. A text that is a ghost group
// (up to its first NUL) becomes the engine's group; any other keeps the
// group and says so.
void ghostGroupData(const uint8_t* data, size_t size)
{
    // The handle round trip comes first: unflatten, size, flatten, flatten short, copy, compare,
    // each with a freshly zeroed extra so no field of an earlier call leaks into the next.
    resetHost();
    TestHost& h = host();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    PF_Handle restored = nullptr;
    PF_ArbParamsExtra extra{};
    extra.u.unflatten_func = {refcon(), size, data, &restored};
    require(arbitrary(extra, PF_Arbitrary_UNFLATTEN_FUNC) == PF_Err_NONE && restored);
    require(h.handleBytes(restored) == bytes);

    uint64_t flatSize = 0;
    extra = {};
    extra.u.flat_size_func = {refcon(), restored, &flatSize};
    require(arbitrary(extra, PF_Arbitrary_FLAT_SIZE_FUNC) == PF_Err_NONE && flatSize == size);
    std::string flat(size, '\0');
    extra = {};
    extra.u.flatten_func = {refcon(), restored, flatSize, flat.data()};
    require(arbitrary(extra, PF_Arbitrary_FLATTEN_FUNC) == PF_Err_NONE && flat == bytes);
    if (size > 0) {
        // A buffer one byte short is refused, not overrun.
        extra = {};
        // One byte short of flatSize; with an empty input this would wrap, hence the size check
        // above.
        extra.u.flatten_func = {refcon(), restored, flatSize - 1, flat.data()};
        require(arbitrary(extra, PF_Arbitrary_FLATTEN_FUNC) == PF_Err_OUT_OF_MEMORY);
    }

    PF_Handle copy = nullptr;
    extra = {};
    extra.u.copy_func = {refcon(), restored, &copy};
    require(arbitrary(extra, PF_Arbitrary_COPY_FUNC) == PF_Err_NONE && copy);
    int32_t comparison = -1;
    extra = {};
    extra.u.compare_func = {refcon(), restored, copy, &comparison};
    require(arbitrary(extra, PF_Arbitrary_COMPARE_FUNC) == PF_Err_NONE && comparison == PF_ArbCompare_EQUAL);
    // The copy exists only for the comparison and is given back through the plug-in so the host
    // ends with no extra handle.
    disposeThroughPlugin(copy);

    // The host slot of the engine's ghost-list control, found by its name through the plug-in's
    // index map.
    const int index = parameterIndexMap().indexOf(ghostsList()->name);
    PF_Handle& value = h.parameters.at(index).def.u.arb_d.value;
    // The handle the slot held is given back through the plug-in's own dispose before the slot
    // takes the restored handle, which the host then owns.
    disposeThroughPlugin(value);
    value = restored;

    // Taken before the read, so that a refused text can be shown to leave the engine's group
    // unchanged.
    const std::string before = ghostGroupToString(GhostGroup(ghostsList()->value));
    PF_InData in = h.inData();
    PF_OutData out{};
    ParameterTransferContext context{&in, &out};
    require(readGhostGroupFromHost(context, ghostsList()) == PF_Err_NONE);
    const std::string after = ghostGroupToString(GhostGroup(ghostsList()->value));
    GhostGroup expected;
    // c_str stops at the first NUL, so bytes after it never count; e.g. a valid group followed by
    // a NUL and junk must still be taken as that group.
    if (ghostGroupFromString(std::string(bytes.c_str()), expected)) {
        require(after == ghostGroupToString(expected));
    } else {
        require(after == before);
        require(std::strstr(out.return_msg, "Ghost Group is broken") != nullptr);
    }
    require(h.problems().empty());
}

bool isFiniteFloat(float value)
{
    return std::isfinite(value);
}

// Every control the host keeps, at values an input chooses, read into the
// engine, with the host failing a checkout or check-in when the input says
// so. Whatever the values, the engine's popups stay within their choices, its
// numbers finite and within their ranges, its resolution within the working
// range, and everything checked out goes back.
void hostParameters(const uint8_t* data, size_t size)
{
    resetHost();
    TestHost& h = host();
    InputBytes input(data, size);
    // The layer size and downsample factors come from the input too, so the resolution and point
    // ranges the engine derives from them see zero, negative and extreme values.
    h.config.layerWidth = input.integer();
    h.config.layerHeight = input.integer();
    h.config.downsampleX = {input.integer(), static_cast<uint32_t>(input.integer())};
    h.config.downsampleY = {input.integer(), static_cast<uint32_t>(input.integer())};
    const uint8_t failure = input.byte();
    // From 1 to 256 calls ahead; a failure choice of 1 arms a checkout fault, 2 a check-in fault,
    // and 0 or 3 arms none.
    const int failAfter = 1 + input.byte();
    if (failure % 4 == 1)
        h.config.failCheckoutCall = h.checkoutCalls + failAfter;
    else if (failure % 4 == 2)
        h.config.failCheckinCall = h.checkinCalls + failAfter;

    // Index 0 gets no value here; the loop starts at the first control after it.
    for (size_t index = 1; index < h.parameters.size(); ++index) {
        PF_ParamDef& def = h.parameters[index].def;
        switch (def.param_type) {
        case PF_Param_SLIDER: def.u.sd.value = input.integer(); break;
        case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = input.number(); break;
        case PF_Param_CHECKBOX: def.u.bd.value = input.integer(); break;
        case PF_Param_POPUP: def.u.pd.value = input.integer(); break;
        case PF_Param_COLOR: def.u.cd.value = input.raw<PF_Pixel>(); break;
        case PF_Param_POINT:
            def.u.td.x_value = input.integer();
            def.u.td.y_value = input.integer();
            break;
        default: break;
        }
    }

    const int checkinsBefore = h.checkinCalls;
    PF_InData in = h.inData();
    PF_OutData out{};
    const PF_Err result = readParametersFromHost(&in, &out);
    // Success is always accepted; the host's own error code is accepted only when the failure
    // choice is not 0 mod 4.
    require(result == PF_Err_NONE || (failure % 4 != 0 && result == h.config.hostError));
    // The log was cleared at reset and holds this read's checkouts, so the check-ins made during
    // the read must match it one for one, failed call or not.
    require(h.checkinCalls - checkinsBefore == static_cast<int>(h.checkoutLog.size()));
    require(h.problems().empty());

    // Each engine parameter is checked by its value type: enumerations below their name count,
    // floats and float pairs finite, then ints, floats and float pairs inside their minimum and
    // maximum.
    for (const ParameterVariant& parameter : pipelineParameterManager->collectParameters()) {
        std::visit(
            [](const auto& pointer) {
                using T = std::decay_t<decltype(pointer->value)>;
                if constexpr (std::is_enum_v<T>)
                    require(static_cast<size_t>(pointer->value) < enumerationNames(T{}).size());
                else if constexpr (std::is_same_v<T, float>)
                    require(isFiniteFloat(pointer->value));
                else if constexpr (std::is_same_v<T, LinkedPair<float>>)
                    require(isFiniteFloat(pointer->value.first) && isFiniteFloat(pointer->value.second));
                // The point follows the layer wherever the host puts it.
                if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>)
                    require(pointer->value >= pointer->minimum && pointer->value <= pointer->maximum);
                else if constexpr (std::is_same_v<T, LinkedPair<float>>)
                    require(pointer->name == "Flaremap Position" ||
                            (pointer->value.first >= pointer->minimum.first &&
                             pointer->value.first <= pointer->maximum.first &&
                             pointer->value.second >= pointer->minimum.second &&
                             pointer->value.second <= pointer->maximum.second));
            },
            parameter);
    }
    // Whatever layer size and downsample the host reported, the derived project resolution stays
    // within its working limits on both sides.
    const LinkedPair<int>& resolution = pipelineParameterManager->projectResolution->value;
    for (int side : {resolution.first, resolution.second})
        require(side >= projectResolutionMinimum && side <= projectResolutionMaximum);
}

PF_PixelFormat chosenFormat(InputBytes& input)
{
    // Selector 3 hands over any raw format value and 4 gives 0, so formats the conversion does not
    // know reach it too.
    switch (input.byte() % 5) {
    case 0: return PF_PixelFormat_ARGB128;
    case 1: return PF_PixelFormat_ARGB64;
    case 2: return PF_PixelFormat_ARGB32;
    case 3: return input.raw<PF_PixelFormat>();
    default: return 0;
    }
}

// A world of the input's format, size, row padding and pixels, with the
// host's faults the input chooses, converted up to the upload. A world the
// conversion takes holds every pixel it claims (its buffer is exactly as
// long as the rows say), and the converted values are its pixels red first;
// a world it refuses is reported.
void layerWorld(const uint8_t* data, size_t size)
{
    resetHost();
    TestHost& h = host();
    InputBytes input(data, size);
    auto world = std::make_shared<HostWorld>();
    world->format = chosenFormat(input);
    const uint8_t options = input.byte();
    // Width and height run from -8 to 63, and option bit 32 multiplies the width by 40, up to
    // 2520, to reach wide rows cheaply.
    int width = input.byte() % 72 - 8;
    const int height = input.byte() % 72 - 8;
    if (options & 32)
        width *= 40;
    // An unknown format gets 4 bytes per pixel just to size the buffer; the conversion must still
    // refuse it.
    const int bytesPerPixel = testhost::pixelBytes(world->format) > 0 ? testhost::pixelBytes(world->format) : 4;
    // The padding byte is signed, so rowbytes may fall short of a full row and the conversion must
    // notice the buffer is too small.
    const int rowbytes = width * bytesPerPixel + static_cast<int8_t>(input.byte());
    world->storage.resize(static_cast<size_t>(std::max(rowbytes, 0)) * std::max(height, 0));
    size_t count = 0;
    const uint8_t* pixels = input.rest(count);
    // The rest of the input is repeated to fill the buffer; with no bytes left the storage stays
    // zeroed.
    for (size_t i = 0; i < world->storage.size() && count > 0; ++i)
        world->storage[i] = pixels[i % count];
    world->world.width = width;
    world->world.height = height;
    world->world.rowbytes = rowbytes;
    // Option bits: 1 hides the pixel data, 2 and 4 withdraw the world and handle suites, 8 makes
    // the host refuse handles, 16 leaves the world without data.
    world->world.data = (options & 16) || world->storage.empty() ? nullptr : world->storage.data();
    h.config.pixelDataMissing = options & 1;
    if (options & 2)
        h.config.missingSuites.insert(PF_WorldSuite2::name);
    if (options & 4)
        h.config.missingSuites.insert(PF_HandleSuite2::name);
    if (options & 8)
        h.config.refuseHandlesFrom = 1;
    h.assignLayer(0, world);
    // Counted after the layer is assigned, so the handles the conversion allocates must all be
    // gone again after the cleanup below.
    const size_t handlesBefore = h.liveHandles();

    PF_InData in = h.inData();
    PF_OutData out{};
    LayerPixels converted;
    const PF_Err result = readLayerPixels(&in, &out, &world->world, converted);
    require(h.problems().empty());
    // A world with no data or no positive side has nothing to convert, and must succeed with zero
    // values rather than be reported.
    const bool holdsPixels = world->world.data && width > 0 && height > 0;
    if (!holdsPixels) {
        require(result == PF_Err_NONE && converted.values == 0);
    } else if (result != PF_Err_NONE) {
        require(!getMessages().empty() && getMessages().back()->getLevel() == Error);
    } else {
        require(converted.format == world->format && testhost::pixelBytes(world->format) > 0);
        require(rowbytes >= width * testhost::pixelBytes(world->format));
        require(converted.values == static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::array<float, 4> expected = testhost::readPixel(*world, x, y);
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                for (int c = 0; c < 4; ++c) {
                    // Float pixels must match bit for bit, NaN payloads included; 16-bit values
                    // are compared within 1e-4 after clamping the expectation to 1; 8-bit ones
                    // exactly over 255.
                    if (world->format == PF_PixelFormat_ARGB128) {
                        const float value = static_cast<const float*>(converted.data())[at + c];
                        require(std::memcmp(&value, &expected[c], sizeof value) == 0);
                    } else if (world->format == PF_PixelFormat_ARGB64) {
                        const float value = static_cast<const uint16_t*>(converted.data())[at + c] / 65535.0f;
                        require(std::fabs(value - std::min(expected[c], 1.0f)) <= 1e-4f);
                    } else {
                        require(static_cast<const uint8_t*>(converted.data())[at + c] / 255.0f == expected[c]);
                    }
                }
            }
        }
    }
    // Dropping the converted pixels and the layer releases everything the read allocated before
    // the live handles are counted again.
    converted = LayerPixels();
    h.assignLayer(0, nullptr);
    require(h.liveHandles() == handlesBefore && h.problems().empty());
}

// UTF-8 back to UTF-16, apart from the plug-in's conversion: empty when the
// text is not well-formed UTF-8 of code points outside the surrogates.
std::optional<std::u16string> utf16FromUtf8Strict(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte gives the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4;
        // a stray continuation byte or 0xF8 and up gives 0 and is refused.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // An overlong form is refused by its smallest lawful value, e.g. C0 80 decodes to 0, below
        // 0x80 for two bytes.
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        // A code point above the basic plane becomes a surrogate pair: U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD83D then 0xDE00.
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

// The plug-in file's path as the host hands it over: 260 UTF-16 units, with
// no terminating zero when all of them are used. A path that is UTF-16 gives
// the folder two levels up of its well-formed UTF-8 form, which reads back
// as the same units; any other is reported and gives no root.
void pluginPath(const uint8_t* data, size_t size)
{
    resetHost();
    TestHost& h = host();
    // Every unit past the input stays 0, so a short input gives a terminated path, and only an
    // input of all 520 bytes can fill every unit.
    std::u16string units(PF_PLATFORM_PATH_UNITS, u'\0');
    for (size_t i = 0; i < units.size() && 2 * i < size; ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (2 * i + 1 < size ? data[2 * i + 1] << 8 : 0));
    h.config.pluginPath = units;
    PF_InData in = h.inData();
    const std::filesystem::path root = pluginFolderPath(&in);

    // What the host meant: the units up to the first zero, or all of them when none is zero.
    const std::u16string given = units.substr(0, units.find(u'\0'));
    const std::optional<std::string> text = utf16ToUtf8(units.data(), units.size());
    const bool reported = messageSent(ErrorPopup, "Could not get the plugin folder path.");
    if (!text) {
        require(root.empty() && reported);
        return;
    }
    require(!reported);
    // The strict decoder is independent of the plug-in's conversion, so a conversion that drops,
    // adds or alters units fails this comparison.
    require(utf16FromUtf8Strict(*text) == given);
    require(root == std::filesystem::path(*text).parent_path().parent_path());
}

} // namespace

const std::vector<NamedLoaderEntry>& pluginEntries()
{
    // The names the build picks an entry by; findPluginEntry returns null for any other.
    static const std::vector<NamedLoaderEntry> entries = {
        {"ghostgroupdata", ghostGroupData},
        {"hostparameters", hostParameters},
        {"layer", layerWorld},
        {"pluginpath", pluginPath},
    };
    return entries;
}

LoaderEntry findPluginEntry(const std::string& name)
{
    return findEntry(pluginEntries(), name);
}

void preparePluginEntries()
{
    // A host that already exists makes every further call a no-op, so the set-up happens once per
    // process.
    if (hostPointer())
        return;
    // The loader set-up comes first: it gives the scratch root and the silent message box the
    // plug-in code also relies on.
    prepareLoaderEntries();
    // A stream with no buffer swallows everything written to it, keeping the host's log out of the
    // fuzzer's output.
    static std::ostream quiet(nullptr);
    hostPointer() = std::make_unique<TestHost>(testhost::PluginEntryPoints{effectMain, nullptr, nullptr},
                                               "/fuzz/bin/Glimmerdrome-AE-1_1_0.so", quiet);
    // The parameter set-up registers every control in the host, which all entries and seeds read
    // by index.
    require(host().paramsSetup() == PF_Err_NONE);
    // Registered after the loader's exit handler, so it runs first and the host is torn down
    // before the scratch root is removed.
    std::atexit([] { hostPointer().reset(); });
}

std::vector<uint8_t> ghostGroupDataSeed()
{
    const TestHost& h = host();
    const int index = parameterIndexMap().indexOf(ghostsList()->name);
    // The bytes of the control's default handle, a ghost group the plug-in itself flattened, so
    // the seed starts on the accepted path.
    const std::string bytes = h.handleBytes(h.parameters.at(index).def.u.arb_d.dephault);
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> hostParametersSeed()
{
    const TestHost& h = host();
    OutputBytes out;
    const PF_InData in = host().inData();
    out.integer(in.width);
    out.integer(in.height);
    for (const PF_RationalScale& scale : {in.downsample_x, in.downsample_y}) {
        out.integer(scale.num);
        out.integer(static_cast<int32_t>(scale.den));
    }
    // Two zero bytes: failure choice 0 arms no fault, and the second is the unused fail-after
    // count.
    out.raw<uint16_t>(0); // no failure
    for (size_t index = 1; index < h.parameters.size(); ++index) {
        const PF_ParamDef& def = h.parameters[index].def;
        switch (def.param_type) {
        case PF_Param_SLIDER: out.integer(def.u.sd.value); break;
        case PF_Param_FLOAT_SLIDER: out.number(def.u.fs_d.value); break;
        case PF_Param_CHECKBOX: out.integer(def.u.bd.value); break;
        case PF_Param_POPUP: out.integer(def.u.pd.value); break;
        case PF_Param_COLOR: out.raw(def.u.cd.value); break;
        case PF_Param_POINT:
            out.integer(def.u.td.x_value);
            out.integer(def.u.td.y_value);
            break;
        default: break;
        }
    }
    return out.out;
}

std::vector<uint8_t> layerSeed(int formatChoice, int width, int height, int padding)
{
    // The five bytes layerWorld reads first: format selector, no options, width and height raised
    // by 8 to undo its offset, and padding, which reads back as signed, so a padding above 127
    // turns negative.
    std::vector<uint8_t> seed = {static_cast<uint8_t>(formatChoice), 0, static_cast<uint8_t>(width + 8),
                                 static_cast<uint8_t>(height + 8), static_cast<uint8_t>(padding)};
    auto world = testhost::makeWorld(formatChoice == 0   ? PF_PixelFormat_ARGB128
                                     : formatChoice == 1 ? PF_PixelFormat_ARGB64
                                                         : PF_PixelFormat_ARGB32,
                                     width, height, padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            testhost::writePixel(*world, x, y,
                                 {x / float(width), y / float(height), 0.5f, (x + y) % 3 == 0 ? 0.0f : 1.0f});
    seed.insert(seed.end(), world->storage.begin(), world->storage.end());
    return seed;
}
