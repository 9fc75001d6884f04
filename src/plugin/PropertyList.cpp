// The property list the host reads while it scans its plug-in folders: a
// 16-bit form word, a 32-bit list version and property count, then each
// property as vendor, key, id, data length and data, little-endian. Codes are
// stored as the little-endian bytes of their word, so they read backwards.

#include "plugin/EntryPoints.h"
#include "plugin/PluginIdentity.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

// Code and Word are one 32-bit word, CountedText is a length byte then the characters,
// TerminatedText is the characters then a zero, HalfWordPair is two 16-bit halves, and HalfWord is
// one 16-bit value.
enum class DataForm { Code, CountedText, TerminatedText, Word, HalfWordPair, HalfWord };

// Text forms use only text; the numeric forms use first, and HalfWordPair also uses second.
struct Property {
    const char* key;
    DataForm form;
    std::string_view text = {};
    int32_t first = 0;
    int32_t second = 0;
};

// Entries are written in this order, and the count in the header is taken from the array's size.
constexpr Property properties[] = {
    {"kind", DataForm::Code, {}, pluginIdentity::kind},
    {"name", DataForm::CountedText, pluginIdentity::effectName},
    {"catg", DataForm::CountedText, pluginIdentity::category},
    {"8664", DataForm::TerminatedText, pluginIdentity::entryPointName},
    {"ePVR", DataForm::HalfWordPair, {}, 2, 0},
    {"eSVR", DataForm::HalfWordPair, {}, pluginIdentity::specVersionMajor, pluginIdentity::specVersionMinor},
    {"eVER", DataForm::Word, {}, static_cast<int32_t>(pluginIdentity::versionWord)},
    {"eINF", DataForm::HalfWord, {}, 0},
    {"eGLO", DataForm::Word, {}, pluginIdentity::globalOutFlags},
    {"eGL2", DataForm::Word, {}, pluginIdentity::globalOutFlags2},
    {"eMNA", DataForm::CountedText, pluginIdentity::effectName},
    {"aeFL", DataForm::Word, {}, 0},
    {"eURL", DataForm::CountedText, pluginIdentity::supportAddress},
};

constexpr int32_t vendor = PF_FourCharCode("8BIM");
// Form word, list version and property count.
constexpr size_t headerBytes = 2 + 4 + 4;
// Vendor, key, id and data length.
constexpr size_t propertyHeaderBytes = 4 + 4 + 4 + 4;

// Rounds up to a multiple of 4: 5 gives 8 and 8 stays 8.
constexpr size_t paddedToWord(size_t bytes) { return (bytes + 3) / 4 * 4; }

// Uses the key's first four characters, so every key needs at least four.
constexpr int32_t keyCode(const char* key)
{
    return PF_FourCharCode({key[0], key[1], key[2], key[3], '\0'});
}

// The length stored in the property; the half word alone is stored as 2
// although 4 bytes follow.
constexpr size_t storedLength(const Property& property)
{
    switch (property.form) {
    // For example, the category has 15 characters, so 1 + 15 = 16 stays 16.
    case DataForm::CountedText: return paddedToWord(1 + property.text.size());
    // The entry name's 10 characters plus the zero give 11, stored as 12; the zero itself comes
    // from padTo.
    case DataForm::TerminatedText: return paddedToWord(property.text.size() + 1);
    case DataForm::HalfWord: return 2;
    default: return 4;
    }
}

// A HalfWord is stored as 2 but occupies 4.
constexpr size_t occupiedLength(const Property& property) { return paddedToWord(storedLength(property)); }

// Computed at compile time, so it can size the array and the writer.
constexpr size_t listSize()
{
    size_t size = headerBytes;
    for (const Property& property : properties)
        size += propertyHeaderBytes + occupiedLength(property);
    return size;
}

// Writes little-endian from the start of the array; each property's data ends at or before its end
// as computed by occupiedLength.
class ByteWriter {
public:
    constexpr explicit ByteWriter(std::array<uint8_t, listSize()>& bytes) : bytes_(bytes) {}
    constexpr void halfWord(int32_t value)
    {
        put(static_cast<uint8_t>(value & 0xff));
        put(static_cast<uint8_t>((value >> 8) & 0xff));
    }
    constexpr void word(int32_t value)
    {
        // Shifts the unsigned bit pattern, so negative values are split into bytes the same way.
        auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            put(static_cast<uint8_t>((bits >> shift) & 0xff));
    }
    constexpr void text(std::string_view characters)
    {
        for (char c : characters)
            put(static_cast<uint8_t>(c));
    }
    constexpr void put(uint8_t byte) { bytes_[position_++] = byte; }
    constexpr void padTo(size_t end)
    {
        while (position_ < end)
            put(0);
    }
    constexpr size_t position() const { return position_; }

private:
    std::array<uint8_t, listSize()>& bytes_;
    size_t position_ = 0;
};

constexpr std::array<uint8_t, listSize()> buildList()
{
    std::array<uint8_t, listSize()> bytes{};
    ByteWriter out(bytes);
    out.halfWord(1);
    out.word(0);
    out.word(static_cast<int32_t>(std::size(properties)));
    for (const Property& property : properties) {
        out.word(vendor);
        out.word(keyCode(property.key));
        // The id word is written as zero for every property.
        out.word(0);
        out.word(static_cast<int32_t>(storedLength(property)));
        // The end of this property's data; padTo fills any gap up to it with zeros.
        size_t end = out.position() + occupiedLength(property);
        switch (property.form) {
        case DataForm::Code:
        case DataForm::Word: out.word(property.first); break;
        case DataForm::CountedText:
            // The length is one byte, which is why the counted text below is held to 255
            // characters.
            out.put(static_cast<uint8_t>(property.text.size()));
            out.text(property.text);
            break;
        case DataForm::TerminatedText: out.text(property.text); break;
        case DataForm::HalfWordPair:
            out.halfWord(property.first);
            out.halfWord(property.second);
            break;
        case DataForm::HalfWord: out.halfWord(property.first); break;
        }
        out.padTo(end);
    }
    return bytes;
}

// A counted text holds at most 255 characters.
static_assert(std::string_view(pluginIdentity::supportAddress).size() <= 255);

// Built during compilation, so the bytes exist for the whole life of the process.
constexpr std::array<uint8_t, listSize()> propertyList = buildList();

} // namespace

// Gives the host the list's size and a pointer to its bytes under an unmangled C name.
extern "C" const PF_ResourceRecord EffectPiplResource = {
    PF_RESOURCE_TYPE_PIPL, 16000, 1033, static_cast<uint32_t>(propertyList.size()), propertyList.data()};
