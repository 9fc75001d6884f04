/*
 * Scores how well the shorter string fits somewhere in the longer one, on a 0..100 scale. Every
 * full-length window of the longer string is tried, along with every shorter prefix and suffix.
 * Each window is scored with a complete common-subsequence table.
 */
#include "support/PlainPartialRatio.h"

#include <algorithm>
#include <vector>

namespace {

// A one-row longest-common-subsequence table. diagonal keeps the previous row's value at j-1
// before it is overwritten. For example, "abc" against "ac" gives 2.
size_t commonSubsequence(const std::string& s, const std::string& t)
{
    std::vector<size_t> row(t.size() + 1, 0);
    for (size_t i = 1; i <= s.size(); ++i) {
        size_t diagonal = 0;
        for (size_t j = 1; j <= t.size(); ++j) {
            const size_t above = row[j];
            row[j] = s[i - 1] == t[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return row[t.size()];
}

double bestWindow(const std::string& s, const std::string& t)
{
    const size_t m = s.size();
    double best = 0.0;
    const auto score = [&](const std::string& window) {
        // The score is 200 * L / (m + n), so a window equal to s scores 100.
        best = std::max(best,
            200.0 * static_cast<double>(commonSubsequence(s, window)) / static_cast<double>(m + window.size()));
    };
    for (size_t start = 0; start + m <= t.size(); ++start)
        score(t.substr(start, m));
    for (size_t length = 1; length < m; ++length) {
        score(t.substr(0, length));
        score(t.substr(t.size() - length));
    }
    return best;
}

} // namespace

double plainPartialRatio(std::string a, std::string b)
{
    // Two empty strings count as a full match, and one empty string as none.
    if (a.empty() || b.empty())
        return a.size() == b.size() ? 100.0 : 0.0;
    if (a.size() > b.size())
        std::swap(a, b);
    double best = bestWindow(a, b);
    // With equal lengths neither string is the shorter one, so both directions are scored.
    if (a.size() == b.size())
        best = std::max(best, bestWindow(b, a));
    return best;
}
