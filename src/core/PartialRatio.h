#pragma once
// The fuzzy score of the parameter search: how well the shorter of two texts
// appears somewhere inside the longer, from 0 (nothing in common) to 100 (it
// appears unchanged).
//
// The shorter text s (length m) is compared with every window of the longer
// text: each stretch of m consecutive bytes, and the stretches of fewer than m
// bytes at either end (a window hanging over the start or the end). A window w
// scores 100 * (1 - indel(s, w) / (m + |w|)), where indel is the least number
// of byte insertions and deletions that turn s into w, that is
// 100 * 2 * LCS(s, w) / (m + |w|) with LCS the longest common subsequence.
// The result is the best window's score. Texts of equal length are tried
// both ways round. Two empty texts score 100, an empty text against a
// non-empty one 0.
//
//   partialRatio("wuzzy", "fuzzy wuzzy was a bear")      100
//   partialRatio("starbrust", "starburst 12 blades")     88.89 (LCS 8 of 9 + 9)
//
// Bytes are compared as they are: no case folding, no Unicode awareness.

#include <string>
#include <string_view>

// Windows that cannot score at least scoreCutoff are skipped; when no window
// reaches it the result is 0. A cutoff of 0 gives the exact best score.
double partialRatio(std::string_view a, std::string_view b, double scoreCutoff = 0.0);

// Copy with the bytes 'A' to 'Z' turned into 'a' to 'z'; every other byte,
// those of multi-byte characters included, stays as it is.
std::string asciiLowerCase(std::string_view text);
