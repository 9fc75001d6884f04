/*
 * Turns the pipe-separated fixture tables into CatalogueRow values and compares a live
 * ParameterVariant against one of them. readCatalogue drops blank and '#' lines and splits each
 * remaining line into eight fields with splitText. tableValue parses a field into the parameter's
 * own value type, with "=" standing for a caller-supplied fallback. expectMatchesRow uses
 * tableValue to check name, variant index, flags, default, minimum and maximum. groupAt walks a
 * slash path of group names so a row's owning group can be found. The fixture directory comes from
 * the GLIMMERDROME_TEST_FIXTURES macro, so the build has to define it.
 */
#pragma once
// Reads the hand-written catalogue tables of tests/fixtures/params and
// checks a parameter against one row.

#include "parameters/ParameterManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// order is the row's offset from the first id handed out while the catalogue is built, and the
// tests also use it as a position in flat parameter lists. The three value texts stay raw until
// expectMatchesRow parses them with the parameter's own type.
struct CatalogueRow {
    int order;
    std::string group;
    std::string name;
    std::string type;
    std::string defaultText;
    std::string minimumText;
    std::string maximumText;
    int flags;
};

inline std::vector<std::string> splitText(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // getline drops a trailing empty field, so the final push restores it: "a|b|" gives
    // {"a","b",""}. A leading separator already yields an empty first part, and empty text yields
    // no parts at all.
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.push_back("");
    return parts;
}

inline std::vector<CatalogueRow> readCatalogue(const std::string& fileName)
{
    std::ifstream file(std::string(GLIMMERDROME_TEST_FIXTURES) + "/params/" + fileName);
    // This is EXPECT rather than ASSERT because the helper returns a value. A missing file gives
    // an empty vector, and the caller's row-count ASSERT then stops the test.
    EXPECT_TRUE(file.is_open()) << fileName;
    std::vector<CatalogueRow> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        auto parts = splitText(line, '|');
        // A line with the wrong field count is reported and skipped, which lowers rows.size().
        // Non-numeric text in fields 0 or 7 makes std::stoi throw, and gtest reports that as a
        // failure.
        EXPECT_EQ(parts.size(), 8u) << line;
        if (parts.size() != 8)
            continue;
        rows.push_back({std::stoi(parts[0]), parts[1], parts[2], parts[3], parts[4], parts[5], parts[6],
                        std::stoi(parts[7])});
    }
    return rows;
}

// "0.8" or "139/255", as the nearest float.
inline float tableFloat(const std::string& text)
{
    // For example, "139/255" becomes 139.0f / 255.0f. strtof gives 0 for text with no number in
    // it.
    auto slash = text.find('/');
    if (slash != std::string::npos)
        return std::strtof(text.substr(0, slash).c_str(), nullptr) /
               std::strtof(text.substr(slash + 1).c_str(), nullptr);
    return std::strtof(text.c_str(), nullptr);
}

inline int tableTypeId(const std::string& type)
{
    // The numbers must equal the variant's alternative indices, because expectMatchesRow compares
    // them with parameter.index(). An unknown type name gives -1, which no index equals, so a
    // misspelt type fails its row.
    static const std::map<std::string, int> ids = {
        {"string", 0}, {"int", 1}, {"float", 2}, {"ipair", 3}, {"fpair", 4}, {"bool", 5}, {"color", 6},
        {"DispersionType", 7}, {"GhostMultiplicityType", 8}, {"GhostMirrorMode", 9}, {"MultiGhostMirrorAxis", 10},
        {"GhostGradientType", 11}, {"PrecisionType", 12}, {"ImageExtensionType", 13}, {"OutputSelection", 14},
        {"FlaremapGenerationMode", 15}, {"GhostGroup", 16}, {"GlimmerdromeStage", 17}, {"PresetBrowserMode", 18},
        {"DisplayImageAspectRatio", 19}, {"GhostSettingsTab", 20}};
    auto found = ids.find(type);
    return found == ids.end() ? -1 : found->second;
}

template <class T>
T tableValue(const std::string& text, const T& whenEqualsSign)
{
    // "=" returns the fallback. For the default column the fallback is T{}; for minimum and
    // maximum it is the parsed default, so there "=" means "same as the default".
    if (text == "=")
        return whenEqualsSign;
    if constexpr (std::is_same_v<T, int>)
        return std::stoi(text);
    else if constexpr (std::is_same_v<T, float>)
        return tableFloat(text);
    else if constexpr (std::is_same_v<T, bool>)
        return text == "true";
    else if constexpr (std::is_same_v<T, std::string>)
        return text;
    else if constexpr (std::is_same_v<T, LinkedPair<int>>) {
        // Pair and colour fields are space-separated. parts.at throws std::out_of_range when a
        // field has too few numbers.
        auto parts = splitText(text, ' ');
        return LinkedPair<int>(std::stoi(parts.at(0)), std::stoi(parts.at(1)));
    } else if constexpr (std::is_same_v<T, LinkedPair<float>>) {
        auto parts = splitText(text, ' ');
        return LinkedPair<float>(tableFloat(parts.at(0)), tableFloat(parts.at(1)));
    } else if constexpr (std::is_same_v<T, Color>) {
        auto parts = splitText(text, ' ');
        return Color(tableFloat(parts.at(0)), tableFloat(parts.at(1)), tableFloat(parts.at(2)),
                     tableFloat(parts.at(3)));
    } else if constexpr (std::is_same_v<T, GhostGroup>) {
        return GhostGroup(text);
    } else {
        // Every type not listed above is treated as an enumeration. The name's position i in
        // enumerationNames becomes static_cast<T>(i), so that list must follow the enumerators'
        // order.
        auto names = enumerationNames(T{});
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == text)
                return static_cast<T>(i);
        ADD_FAILURE() << "no enumeration value named " << text;
        return T{};
    }
}

// Type, default, value at default, range, flags and name of one parameter.
inline void expectMatchesRow(const ParameterVariant& parameter, const CatalogueRow& row)
{
    // Tags every failure below with the row's name, including failures raised inside the visitor
    // lambda.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(getParameterName(parameter), row.name);
    EXPECT_EQ(static_cast<int>(parameter.index()), tableTypeId(row.type));
    EXPECT_EQ(getParameterFlags(parameter), row.flags);
    std::visit(
        [&](const auto& held) {
            using T = std::decay_t<decltype(held->value)>;
            T expectedDefault = tableValue<T>(row.defaultText, T{});
            // Ghost groups are checked by name only, and the default must hold no ghosts. Minimum
            // and maximum must carry the default's name.
            if constexpr (std::is_same_v<T, GhostGroup>) {
                EXPECT_EQ(held->defaultValue.getName(), row.defaultText);
                EXPECT_EQ(held->defaultValue.size(), 0u);
                EXPECT_EQ(held->minimum.getName(), row.defaultText);
                EXPECT_EQ(held->maximum.getName(), row.defaultText);
            } else {
                EXPECT_TRUE(held->defaultValue == expectedDefault);
                EXPECT_TRUE(held->minimum == tableValue<T>(row.minimumText, expectedDefault));
                EXPECT_TRUE(held->maximum == tableValue<T>(row.maximumText, expectedDefault));
            }
        },
        parameter);
}

// The group reached from root by a path of display names ("Camera/Lens").
inline const ParameterManager* groupAt(const ParameterManager& root, const std::string& path)
{
    // An empty path returns the root itself. A step with no matching child returns nullptr. The
    // inner loop does not break, so if siblings share a name, the last of them is taken.
    const ParameterManager* group = &root;
    if (path.empty())
        return group;
    for (const std::string& step : splitText(path, '/')) {
        const ParameterManager* next = nullptr;
        for (const auto& child : group->subManagers)
            if (child->name == step)
                next = child.get();
        if (!next)
            return nullptr;
        group = next;
    }
    return group;
}
