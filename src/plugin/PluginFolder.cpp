/*
 * Finds the engine's root folder by asking the host for the plug-in file's wide path, converting
 * it from UTF-16 to UTF-8 and going up two folder levels. A failed host call or invalid UTF-16 is
 * reported in an error popup and yields an empty path.
 */
#include "plugin/PluginFolder.h"

#include "core/Messages.h"

#include <array>

namespace {

// Picks 1 to 4 bytes by the code point's range; for example, U+00E9 becomes 0xC3 (0xC0 | 3) then
// 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void reportMissingPath()
{
    sendMessage(ErrorPopup, "Plugin Folder Path", "Could not get the plugin folder path.");
}

} // namespace

std::optional<std::string> utf16ToUtf8(const char16_t* units, size_t capacity)
{
    std::string out;
    // Stops at the first zero unit or at capacity, so a buffer without a terminator is still read
    // only within its bounds.
    for (size_t i = 0; i < capacity && units[i] != 0; ++i) {
        char16_t unit = units[i];
        if (isHighSurrogate(unit)) {
            // A high surrogate in the last slot, or one followed by anything but a low surrogate,
            // makes the whole string invalid.
            if (i + 1 >= capacity || !isLowSurrogate(units[i + 1]))
                return std::nullopt;
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(units[i + 1]) - 0xDC00);
            appendUtf8(out, code);
            // Skips the low surrogate that was just consumed.
            ++i;
        } else if (isLowSurrogate(unit)) {
            // A low surrogate with no high surrogate before it is also invalid.
            return std::nullopt;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::filesystem::path pluginFolderPath(const PF_InData* in_data)
{
    std::array<char16_t, PF_PLATFORM_PATH_UNITS> units{};
    // Starts as an error, so a host without the callback takes the failure branch.
    PF_Err error = PF_Err_BAD_CALLBACK_PARAM;
    if (in_data && in_data->utils && in_data->utils->get_platform_data)
        error = in_data->utils->get_platform_data(in_data->effect_ref, PF_PlatData_EXE_FILE_PATH_W, units.data());
    if (error != PF_Err_NONE) {
        reportMissingPath();
        return {};
    }
    std::optional<std::string> path = utf16ToUtf8(units.data(), units.size());
    if (!path) {
        reportMissingPath();
        return {};
    }
    // Narrow paths are UTF-8 here, so the conversion loses nothing.
    return std::filesystem::path(*path).parent_path().parent_path();
}
