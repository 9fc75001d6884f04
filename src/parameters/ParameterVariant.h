#pragma once
// A shared reference to a parameter of any of the 21 value types. The index
// of the alternative is the type id that every per-type operation
// (setters, widgets, files, host transfer) dispatches on.

#include "core/Color.h"
#include "core/Enumerations.h"
#include "parameters/GhostGroup.h"
#include "parameters/LinkedPair.h"

#include <memory>
#include <string>
#include <type_traits>
#include <variant>

template <class T>
class Parameter;

using ParameterVariant = std::variant<
    std::shared_ptr<Parameter<std::string>>,             // 0
    std::shared_ptr<Parameter<int>>,                     // 1
    std::shared_ptr<Parameter<float>>,                   // 2
    std::shared_ptr<Parameter<LinkedPair<int>>>,         // 3
    std::shared_ptr<Parameter<LinkedPair<float>>>,       // 4
    std::shared_ptr<Parameter<bool>>,                    // 5
    std::shared_ptr<Parameter<Color>>,                   // 6
    std::shared_ptr<Parameter<DispersionType>>,          // 7
    std::shared_ptr<Parameter<GhostMultiplicityType>>,   // 8
    std::shared_ptr<Parameter<GhostMirrorMode>>,         // 9
    std::shared_ptr<Parameter<MultiGhostMirrorAxis>>,    // 10
    std::shared_ptr<Parameter<GhostGradientType>>,       // 11
    std::shared_ptr<Parameter<PrecisionType>>,           // 12
    std::shared_ptr<Parameter<ImageExtensionType>>,      // 13
    std::shared_ptr<Parameter<OutputSelection>>,         // 14
    std::shared_ptr<Parameter<FlaremapGenerationMode>>,  // 15
    std::shared_ptr<Parameter<GhostGroup>>,              // 16
    std::shared_ptr<Parameter<GlimmerdromeStage>>,       // 17
    std::shared_ptr<Parameter<PresetBrowserMode>>,       // 18
    std::shared_ptr<Parameter<DisplayImageAspectRatio>>, // 19
    std::shared_ptr<Parameter<GhostSettingsTab>>>;       // 20

namespace ParameterTypeId {
constexpr int String = 0;
constexpr int Int = 1;
constexpr int Float = 2;
constexpr int LinkedPairInt = 3;
constexpr int LinkedPairFloat = 4;
constexpr int Bool = 5;
constexpr int ColorValue = 6;
constexpr int Dispersion = 7;
constexpr int GhostMultiplicity = 8;
constexpr int GhostMirror = 9;
constexpr int MultiGhostMirror = 10;
constexpr int GhostGradient = 11;
constexpr int Precision = 12;
constexpr int ImageExtension = 13;
constexpr int Output = 14;
constexpr int FlaremapGeneration = 15;
constexpr int GhostGroupValue = 16;
constexpr int Stage = 17;
constexpr int PresetBrowser = 18;
constexpr int DisplayAspectRatio = 19;
constexpr int GhostTab = 20;
} // namespace ParameterTypeId

// The type id of a value type: typeIdOf<float> is 2.
template <class Alternative, class Variant>
struct VariantIndexOf;
template <class Alternative, class... Alternatives>
struct VariantIndexOf<Alternative, std::variant<Alternatives...>> {
    static constexpr int value = [] {
        constexpr bool matches[] = {std::is_same_v<Alternative, Alternatives>...};
        for (int i = 0; i < static_cast<int>(sizeof...(Alternatives)); ++i)
            if (matches[i])
                return i;
        return -1;
    }();
};
template <class T>
constexpr int typeIdOf = VariantIndexOf<std::shared_ptr<Parameter<T>>, ParameterVariant>::value;

// Common fields of whatever parameter a variant holds. An empty variant
// (a null pointer inside) gives an empty name, flags 0, id -1, not favourite.
std::string getParameterName(const ParameterVariant& parameter);
int getParameterFlags(const ParameterVariant& parameter);
int getParameterId(const ParameterVariant& parameter);
bool isParameterFavorited(const ParameterVariant& parameter);
std::string getParameterDescription(const ParameterVariant& parameter);
