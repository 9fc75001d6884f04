#pragma once
// Figures the benchmarks print: medians, percentiles and milliseconds, kept in
// one place so every benchmark summarises its samples the same way.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace benchfigures {

inline double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// The sample below which `fraction` of the samples lie (0.95: the 95th percentile).
inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

} // namespace benchfigures
