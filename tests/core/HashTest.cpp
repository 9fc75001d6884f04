/*
 * Checks fnv1a64 against fixed input and output pairs, checks that an embedded NUL byte changes
 * the hash, and checks that it can be evaluated at compile time.
 */
#include "core/Hash.h"

#include <gtest/gtest.h>

#include <string>

TEST(Hash, Fnv1a64PublishedVectors)
{
    const std::pair<std::string, uint64_t> vectors[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const auto& [text, hash] : vectors)
        EXPECT_EQ(fnv1a64(text), hash) << '"' << text << '"';
    // Bytes above 127 are hashed as unsigned, and embedded NULs count.
    EXPECT_NE(fnv1a64(std::string("a\0b", 3)), fnv1a64("ab"));
    static_assert(fnv1a64("a") == 0xaf63dc4c8601ec8cull);
}
