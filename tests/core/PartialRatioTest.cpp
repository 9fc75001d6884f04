// The fuzzy score of the parameter search: known values, the edges, and the
// fast scorer (word-parallel, with windows skipped by a bound) against a
// plain table-filling reference on many random texts.

#include "core/PartialRatio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

size_t referenceLcs(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> table(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            table[i][j] = a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
    return table[a.size()][b.size()];
}

// Every window, whole and hanging over either end, scored from scratch.
double referenceRatio(std::string a, std::string b)
{
    if (a.empty() || b.empty())
        return a.size() == b.size() ? 100.0 : 0.0;
    const auto oneWay = [](const std::string& s, const std::string& t) {
        const size_t m = s.size();
        std::vector<std::string> windows;
        for (size_t start = 0; start + m <= t.size(); ++start)
            windows.push_back(t.substr(start, m));
        for (size_t length = 1; length < m; ++length) {
            windows.push_back(t.substr(0, length));
            windows.push_back(t.substr(t.size() - length));
        }
        double best = 0.0;
        for (const std::string& window : windows)
            best = std::max(best, 200.0 * static_cast<double>(referenceLcs(s, window)) / static_cast<double>(m + window.size()));
        return best;
    };
    if (a.size() > b.size())
        std::swap(a, b);
    double best = oneWay(a, b);
    if (a.size() == b.size())
        best = std::max(best, oneWay(b, a));
    return best;
}

TEST(PartialRatio, KnownValues)
{
    struct Case {
        const char* a;
        const char* b;
        double score;
    };
    const Case cases[] = {
        {"this is a test", "this is a test!", 100.0},
        {"wuzzy", "fuzzy wuzzy was a bear", 100.0},
        {"fuzzy wuzzy was a bear", "wuzzy", 100.0}, // either order
        {"starbrust", "starburst 12 blades", 200.0 * 8.0 / 18.0},
        {"g", "glow radius", 100.0},                // one letter found anywhere
        {"xyz", "glow radius", 0.0},
        {"", "", 100.0},
        {"", "glow", 0.0},
        {"glow", "", 0.0},
        // Hanging over the end: "blur" against the window "bl" at the end.
        {"blur", "motion bl", 200.0 * 2.0 / 6.0},
        // A window over an end can beat every whole one: "bcd" of "bcda".
        {"abcd", "bcda", 200.0 * 3.0 / 7.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(partialRatio(c.a, c.b), c.score, 1e-9) << c.a << " / " << c.b;
    EXPECT_NEAR(partialRatio("starbrust", "starburst 12 blades"), 88.9, 0.05);
}

TEST(PartialRatio, CutoffSkipsOnlyWhatCannotReachIt)
{
    // 4 of 5 bytes in common: exactly 80, which the search does not count.
    EXPECT_DOUBLE_EQ(partialRatio("glaow", "xx glxow yy"), 80.0);
    EXPECT_DOUBLE_EQ(partialRatio("glaow", "xx glxow yy", 80.0), 80.0);
    EXPECT_DOUBLE_EQ(partialRatio("glaow", "xx glxow yy", 80.5), 0.0);
    EXPECT_DOUBLE_EQ(partialRatio("", "", 101.0), 0.0);
}

TEST(PartialRatio, MatchesTheReferenceOnRandomTexts)
{
    // Small alphabets give many partial matches; lengths cross the 64-byte
    // words of the fast scorer.
    std::mt19937 random(29);
    for (int round = 0; round < 400; ++round) {
        const int alphabet = 2 + static_cast<int>(random() % 6);
        const auto text = [&](size_t maximum) {
            std::string s(random() % (maximum + 1), ' ');
            for (char& c : s)
                c = static_cast<char>('a' + random() % alphabet);
            return s;
        };
        const std::string a = text(round < 300 ? 20 : 150);
        const std::string b = text(round < 300 ? 40 : 200);
        const double expected = referenceRatio(a, b);
        ASSERT_NEAR(partialRatio(a, b), expected, 1e-9) << "'" << a << "' / '" << b << "'";
        const double cutoff = static_cast<double>(random() % 100);
        ASSERT_NEAR(partialRatio(a, b, cutoff), expected >= cutoff ? expected : 0.0, 1e-9)
            << "'" << a << "' / '" << b << "' cutoff " << cutoff;
    }
}

TEST(PartialRatio, LowerCasesOnlyAsciiLetters)
{
    EXPECT_EQ(asciiLowerCase("GLOW Radius 12_Z"), "glow radius 12_z");
    // The bytes of "Ä" (0xC3 0x84) and other non-ASCII bytes stay as they are.
    const std::string utf8 = "\xC3\x84\xFF@[";
    EXPECT_EQ(asciiLowerCase(utf8), utf8);
}

} // namespace
