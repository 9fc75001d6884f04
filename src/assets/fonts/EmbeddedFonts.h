#pragma once
// The TrueType files of the interface fonts, compiled into the program.

#include <cstddef>
#include <span>

extern const unsigned char merriweatherSansRegularTtf[];
extern const std::size_t merriweatherSansRegularTtfSize;
extern const unsigned char estebanRegularTtf[];
extern const std::size_t estebanRegularTtfSize;

inline std::span<const unsigned char> merriweatherSansRegularFont()
{
    return {merriweatherSansRegularTtf, merriweatherSansRegularTtfSize};
}

inline std::span<const unsigned char> estebanRegularFont()
{
    return {estebanRegularTtf, estebanRegularTtfSize};
}
