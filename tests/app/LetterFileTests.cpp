// The letter as a file of the runtime tree, its read marker's name and the
// response text: nothing here draws.

#include "AppTestSupport.h"

#include "app/Letters.h"
#include "core/Messages.h"
#include "core/Paths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Gathers the texts of the messages titled "Letter" sent from index first of the message list on,
// so each check sees only what its own read reported.
std::vector<std::string> letterWarnings(size_t first)
{
    std::vector<std::string> texts;
    for (const apptest::Sent& sent : apptest::messagesTitled(first, "Letter"))
        texts.push_back(sent.text);
    return texts;
}

TEST(LetterFile, IsReadAsBytesAndRefusedWhenEmptyOrTooBig)
{
    setupPaths(apptest::makeTestRoot());
    const std::string path = letterFile().string();

    // These bytes are not UTF-8 and include printf-style sequences. They must come back verbatim,
    // neither refused nor formatted.
    const std::string notUtf8 = "Caf\xE9 %s %n \xFF";
    // A content of nullopt means no file is written. An empty warning means no Letter message may
    // appear.
    const struct {
        const char* name;
        std::optional<std::string> content;
        std::string text;
        std::string warning;
    } cases[] = {
        {"no letter", std::nullopt, "", ""},
        {"a letter", "Dear user,\nthank you.", "Dear user,\nthank you.", ""},
        {"an empty file", "", "", "The letter file " + path + " is empty."},
        {"a letter of the largest size", std::string(letterFileLimit, 'x'), std::string(letterFileLimit, 'x'), ""},
        {"a letter one byte too big", std::string(letterFileLimit + 1, 'x'), "",
         "The letter file " + path + " holds 65537 bytes, more than the 65536 a letter may have; it is not shown."},
        {"bytes that are not UTF-8", notUtf8, notUtf8,
         "The letter file " + path + " is not UTF-8 text; it is shown byte for byte."},
    };
    // The expected warning pins letterFileLimit at 65536. A file of exactly that size is read
    // whole, and one byte more is refused with empty text.
    for (const auto& c : cases) {
        // Removed first, so a case never sees the file the previous one left.
        fs::remove(letterFile());
        // Binary mode keeps the bytes exactly as given, so the size check counts them one for one.
        if (c.content)
            std::ofstream(letterFile(), std::ios::binary) << *c.content;
        const size_t before = getMessages().size();
        EXPECT_EQ(readLetterFile(), c.text) << c.name;
        const std::vector<std::string> warnings = letterWarnings(before);
        if (c.warning.empty())
            EXPECT_TRUE(warnings.empty()) << c.name;
        else
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.name;
    }

    fs::remove(letterFile());
    // A folder in the letter's place exists yet cannot be read as a file, which gives the plain
    // read warning.
    fs::create_directory(letterFile());
    const size_t before = getMessages().size();
    EXPECT_EQ(readLetterFile(), "");
    EXPECT_EQ(letterWarnings(before), std::vector<std::string>{"Could not read the letter file " + path + "."});

    // A letter that cannot even be looked at is said so, with the reason.
    fs::remove(letterFile());
    // A link to itself cannot be resolved, so the warning ends with the system's text for ELOOP.
    fs::create_symlink(letterFile(), letterFile());
    const size_t beforeLink = getMessages().size();
    EXPECT_EQ(readLetterFile(), "");
    EXPECT_EQ(letterWarnings(beforeLink),
              std::vector<std::string>{"Could not read " + path + ": " +
                                       std::error_code(ELOOP, std::generic_category()).message()});
    fs::remove(letterFile());
}

TEST(LetterFile, MarkerIsNamedByTheDecimalFnv1a64OfTheText)
{
    // The name is the hash in decimal followed by .txt. The empty and one-byte texts pin the exact
    // values.
    EXPECT_EQ(letterMarkerName(""), "14695981039346656037.txt");
    EXPECT_EQ(letterMarkerName("a"), "12638187200555641996.txt");
    EXPECT_NE(letterMarkerName("Dear user."), letterMarkerName("Dear user!")) << "any changed byte makes a new letter";
}

TEST(LetterFile, ResponseQuotesLetterAndAnswer)
{
    // The expected text pins the format exactly, including the two spaces after the comma.
    EXPECT_EQ(letterResponseText("Hello", "Fine, thanks"), "Response to letter: 'Hello',  The user writes: 'Fine, thanks'");
}

} // namespace
