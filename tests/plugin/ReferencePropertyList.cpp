/*
 * Builds, by hand and without the plug-in's own encoder, the byte string the effect's property
 * list is expected to match. Each row of a fixed table becomes a tagged entry whose key, stored
 * length and data follow a short header, with integers written little-endian and text as a length
 * byte padded to four bytes.
 */
#include "ReferencePropertyList.h"

#include <cstdint>
#include <string_view>

namespace testhost {
namespace {

// Writes the lowest byte first, so 13 becomes the bytes 0x0d, 0, 0, 0.
std::string littleEndian(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

// One length byte, the characters, zeros up to a multiple of four.
std::string counted(std::string_view text)
{
    // The size is cast to char, so only its low eight bits become the length byte.
    std::string bytes(1, static_cast<char>(text.size()));
    bytes += text;
    // "Glimmerdrome (1.1.0)" has 20 characters, giving 21 bytes padded to 24, the length its rows
    // store; empty text gives one byte padded to 4.
    while (bytes.size() % 4 != 0)
        bytes += '\0';
    return bytes;
}

} // namespace

std::string referencePropertyList(const std::string& support)
{
    using namespace std::string_literals;
    struct Row {
        const char* storedKey; // the key's characters backwards
        std::string data;
        uint32_t storedLength;
    };
    const std::string name = counted("Glimmerdrome (1.1.0)");
    // The support text's row stores the padded size of this, not the text's own length.
    const std::string url = counted(support);
    const Row rows[] = {
        {"dnik", "TKFe", 4},
        {"eman", name, 24},
        {"gtac", "\x0fTorvane Effects", 16},
        {"4668", "EffectMain\0\0"s, 12},
        {"RVPe", "\x02\x00\x00\x00"s, 4},
        {"RVSe", "\x0d\x00\x1c\x00"s, 4},
        {"REVe", "\x01\x84\x08\x00"s, 4},
        {"FNIe", "\x00\x00\x00\x00"s, 2},
        {"OLGe", "\x00\x84\x00\x02"s, 4},
        {"2LGe", "\x00\x14\x00\x08"s, 4},
        {"ANMe", name, 24},
        {"LFea", "\x00\x00\x00\x00"s, 4},
        {"LRUe", url, static_cast<uint32_t>(url.size())},
    };
    // The 13 written here equals the number of rows, so adding or removing a row means changing it
    // too.
    std::string bytes = "\x01\x00"s + littleEndian(0) + littleEndian(13);
    for (const Row& row : rows)
        bytes += "MIB8"s + row.storedKey + littleEndian(0) + littleEndian(row.storedLength) + row.data;
    return bytes;
}

} // namespace testhost
