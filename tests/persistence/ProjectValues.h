/*
 * Chooses, for each parameter type, a value that differs from the parameter's default, so a save
 * and load round trip can show that every value was really written and read back. otherValue picks
 * its branch at compile time, giveOtherValues applies it to a whole list along with a favourite
 * pattern, and giveDefaultValues undoes both. All changes go through the unrecorded setters, so no
 * change records are left behind.
 */
#pragma once
// Values for round trips: for any parameter, one that differs from its default
// and lies inside its range.

#include "core/Enumerations.h"
#include "parameters/Ghost.h"
#include "parameters/Parameter.h"

#include <memory>
#include <string>
#include <type_traits>

template <class T>
T otherValue(const Parameter<T>& parameter)
{
    if constexpr (std::is_same_v<T, std::string>) {
        // Appends a fixed escaped suffix to the name, so the value is not empty and carries
        // escaped bytes through the file.
        return parameter.name + " \xc3\xa6\xc3\xb8";
    } else if constexpr (std::is_same_v<T, int>) {
        // Midpoint, stepping one up on a collision: with minimum 3, maximum 11 and default 7 the
        // midpoint is 7, so 8 is returned.
        int middle = parameter.minimum + (parameter.maximum - parameter.minimum) / 2;
        return middle != parameter.defaultValue ? middle : middle + 1;
    } else if constexpr (std::is_same_v<T, float>) {
        // Three eighths into the range, or five eighths when that equals the default: for 0 to 2
        // this gives 0.75, or else 1.25.
        float value = parameter.minimum + (parameter.maximum - parameter.minimum) * 0.375f;
        return value != parameter.defaultValue ? value
                                               : parameter.minimum + (parameter.maximum - parameter.minimum) * 0.625f;
    } else if constexpr (std::is_same_v<T, LinkedPair<int>>) {
        // First half at its maximum, second half one above its minimum, unlinked.
        return LinkedPair<int>(parameter.maximum.first, parameter.minimum.second + 1, false);
    } else if constexpr (std::is_same_v<T, LinkedPair<float>>) {
        const auto& low = parameter.minimum;
        const auto& high = parameter.maximum;
        return LinkedPair<float>(low.first + (high.first - low.first) * 0.375f,
                                 low.second + (high.second - low.second) * 0.75f, false);
    } else if constexpr (std::is_same_v<T, bool>) {
        return !parameter.defaultValue;
    } else if constexpr (std::is_same_v<T, Color>) {
        return Color(0.25f, 0.5f, 0.75f, 0.125f);
    } else if constexpr (std::is_same_v<T, GhostGroup>) {
        GhostGroup group("Round Trip Group");
        auto ring = std::make_shared<Ghost>("Ring \xc3\x98");
        ring->polar->setValueUnrecorded(true);
        ring->dimensions->setValueUnrecorded(LinkedPair<float>(0.8f, 0.02f));
        ring->color->setValueUnrecorded(Color(0.3f, 0.5f, 1.0f, 1.0f));
        ring->mirrorMode->setValueUnrecorded(MirrorDiagonally);
        auto chain = std::make_shared<Ghost>("Chain");
        chain->multiplicityType->setValueUnrecorded(Multiple);
        chain->visibility->setValueUnrecorded(false);
        chain->multiSeed->setValueUnrecorded(12);
        group.addGhost(ring);
        group.addGhost(chain);
        return group;
    } else {
        // Next enumerator, wrapping to the first: with three names and default 2, (2 + 1) % 3
        // gives 0.
        int count = static_cast<int>(enumerationNames(T{}).size());
        return static_cast<T>((static_cast<int>(parameter.defaultValue) + 1) % count);
    }
}

// Gives every parameter of the list another value, and every third one a
// favourite mark, without leaving change records.
inline void giveOtherValues(const std::vector<ParameterVariant>& parameters)
{
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        std::visit(
            [i](const auto& parameter) {
                parameter->setValueUnrecorded(otherValue(*parameter));
                // Every third parameter, starting with the first, is marked as a favourite.
                parameter->setFavoriteUnrecorded(i % 3 == 0);
            },
            parameters[i]);
    }
}

// Puts every parameter of the list back to its default, unmarked.
inline void giveDefaultValues(const std::vector<ParameterVariant>& parameters)
{
    for (const ParameterVariant& variant : parameters) {
        std::visit(
            [](const auto& parameter) {
                parameter->setValueUnrecorded(parameter->defaultValue);
                parameter->setFavoriteUnrecorded(false);
            },
            variant);
    }
}
