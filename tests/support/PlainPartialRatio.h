#pragma once
// The partial ratio the slow, obvious way: every window, whole and hanging
// over either end, scored with a full common-subsequence table. The yardstick
// of the fast scorer's tests and benchmark.

#include <string>

double plainPartialRatio(std::string a, std::string b);
