// The fuzzy score of the parameter search: known values, the edges, and the
// fast scorer (word-parallel, with windows skipped by a bound) against a
// plain table-filling reference on many random texts.

#include "core/PartialRatio.h"

#include "support/PlainPartialRatio.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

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
        const double expected = plainPartialRatio(a, b);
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
