#include "core/PartialRatio.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

// The longest common subsequence of one pattern with many texts, 64 pattern
// bytes per machine word (the bit-parallel recurrence of Allison, Dix and
// Hyyrö): per text byte a few word operations instead of a row of the table.
class PatternBits {
public:
    explicit PatternBits(std::string_view pattern)
        : length_(pattern.size()), words_((pattern.size() + 63) / 64), bits_(256 * words_, 0), state_(words_)
    {
        for (size_t i = 0; i < pattern.size(); ++i)
            bits_[static_cast<uint8_t>(pattern[i]) * words_ + i / 64] |= uint64_t{1} << (i % 64);
    }

    size_t lcs(std::string_view text)
    {
        std::fill(state_.begin(), state_.end(), ~uint64_t{0});
        for (const char c : text) {
            const uint64_t* match = &bits_[static_cast<uint8_t>(c) * words_];
            uint64_t carry = 0;
            for (size_t w = 0; w < words_; ++w) {
                const uint64_t v = state_[w];
                const uint64_t u = v & match[w];
                const uint64_t partial = v + u;
                const uint64_t sum = partial + carry;
                carry = (partial < v || sum < partial) ? 1 : 0;
                state_[w] = sum | (v - u);
            }
        }
        // Each zero among the pattern's bits is one byte of the subsequence.
        size_t ones = 0;
        for (size_t w = 0; w < words_; ++w) {
            uint64_t v = state_[w];
            const size_t bitsHere = std::min<size_t>(64, length_ - 64 * w);
            if (bitsHere < 64)
                v &= (uint64_t{1} << bitsHere) - 1;
            ones += static_cast<size_t>(std::popcount(v));
        }
        return length_ - ones;
    }

private:
    size_t length_;
    size_t words_;
    std::vector<uint64_t> bits_;
    std::vector<uint64_t> state_;
};

// The bytes a window shares with the pattern, counted per byte value: never
// less than their common subsequence, and kept up to date in O(1) as the
// window gains or loses a byte.
class SharedBytes {
public:
    explicit SharedBytes(std::string_view pattern)
    {
        for (const char c : pattern)
            ++pattern_[static_cast<uint8_t>(c)];
    }
    void add(char c)
    {
        const uint8_t b = static_cast<uint8_t>(c);
        if (window_[b]++ < pattern_[b])
            ++shared_;
    }
    void remove(char c)
    {
        const uint8_t b = static_cast<uint8_t>(c);
        if (--window_[b] < pattern_[b])
            --shared_;
    }
    void clear()
    {
        window_.fill(0);
        shared_ = 0;
    }
    size_t shared() const { return shared_; }

private:
    std::array<uint32_t, 256> pattern_{};
    std::array<uint32_t, 256> window_{};
    size_t shared_ = 0;
};

double indelScore(size_t common, size_t lengths)
{
    return 100.0 * 2.0 * static_cast<double>(common) / static_cast<double>(lengths);
}

// The best window score of the shorter text s inside t (|s| <= |t|), among
// the windows whose shared bytes could beat both the best so far and cutoff.
double bestWindow(std::string_view s, std::string_view t, double cutoff)
{
    const size_t m = s.size();
    const size_t n = t.size();
    PatternBits pattern(s);
    SharedBytes shared(s);
    double best = 0.0;
    const auto consider = [&](std::string_view window) {
        const double bound = indelScore(shared.shared(), m + window.size());
        if (bound <= best || bound < cutoff)
            return;
        best = std::max(best, indelScore(pattern.lcs(window), m + window.size()));
    };

    // Whole windows first: they hold the best score most often, and a high
    // best lets the bound skip most of what follows.
    for (size_t i = 0; i < m; ++i)
        shared.add(t[i]);
    for (size_t start = 0;; ++start) {
        consider(t.substr(start, m));
        if (best >= 100.0 || start + m >= n)
            break;
        shared.remove(t[start]);
        shared.add(t[start + m]);
    }
    // Windows hanging over the start, then over the end.
    shared.clear();
    for (size_t length = 1; length < m && best < 100.0; ++length) {
        shared.add(t[length - 1]);
        consider(t.substr(0, length));
    }
    shared.clear();
    for (size_t length = 1; length < m && best < 100.0; ++length) {
        shared.add(t[n - length]);
        consider(t.substr(n - length));
    }
    return best;
}

} // namespace

double partialRatio(std::string_view a, std::string_view b, double scoreCutoff)
{
    if (a.empty() || b.empty())
        return (a.empty() && b.empty() && scoreCutoff <= 100.0) ? 100.0 : 0.0;
    if (a.size() > b.size())
        std::swap(a, b);
    double best = bestWindow(a, b, scoreCutoff);
    if (a.size() == b.size() && best < 100.0)
        best = std::max(best, bestWindow(b, a, std::max(scoreCutoff, best)));
    return best >= scoreCutoff ? best : 0.0;
}

std::string asciiLowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}
