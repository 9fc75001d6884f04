/*
 * Keeps one X-macro list of the parameter value types and checks it at compile time against
 * ParameterVariant. Files that define a drawing member apply the list to a macro that writes one
 * explicit instantiation per type. The static_assert compares the list, wrapped in Parameter<>,
 * with the variant's pointee types in order.
 */
#pragma once
// The 21 parameter value types in type-id order, for the explicit
// instantiations of the drawing members of Parameter<T>: the parameter model
// declares them without knowing Dear ImGui, and the interface defines them
// for every type, here.
//
//   #define INSTANTIATE_DRAW(T) template void Parameter<T>::draw(bool, int);
//   GLIMMERDROME_FOR_EACH_PARAMETER_TYPE(INSTANTIATE_DRAW)

#include "parameters/ParameterVariant.h"

#include <memory>
#include <string>
#include <type_traits>
#include <variant>

// Order matters to the check below, which compares type sequences exactly, so a type added to
// ParameterVariant must be added here in the same place.
#define GLIMMERDROME_FOR_EACH_PARAMETER_TYPE(X)                                                                    \
    X(std::string)                                                                                                 \
    X(int)                                                                                                         \
    X(float)                                                                                                       \
    X(LinkedPair<int>)                                                                                             \
    X(LinkedPair<float>)                                                                                           \
    X(bool)                                                                                                        \
    X(Color)                                                                                                       \
    X(DispersionType)                                                                                              \
    X(GhostMultiplicityType)                                                                                       \
    X(GhostMirrorMode)                                                                                             \
    X(MultiGhostMirrorAxis)                                                                                        \
    X(GhostGradientType)                                                                                           \
    X(PrecisionType)                                                                                               \
    X(ImageExtensionType)                                                                                          \
    X(OutputSelection)                                                                                             \
    X(FlaremapGenerationMode)                                                                                      \
    X(GhostGroup)                                                                                                  \
    X(GlimmerdromeStage)                                                                                           \
    X(PresetBrowserMode)                                                                                           \
    X(DisplayImageAspectRatio)                                                                                     \
    X(GhostSettingsTab)

// A list that left out or reordered a type would leave a member undefined
// for some type id.
namespace parameterTypeList {
// An empty type list, used only to compare sequences with std::is_same.
template <class... Ts>
struct Types {};
// Each entry expands to Parameter<T> followed by a comma, and the closing void absorbs the last
// comma.
#define GLIMMERDROME_LISTED_TYPE(T) Parameter<T>,
using Listed = Types<GLIMMERDROME_FOR_EACH_PARAMETER_TYPE(GLIMMERDROME_LISTED_TYPE) void>;
#undef GLIMMERDROME_LISTED_TYPE
// Left undefined for anything but a variant of shared pointers, so any other ParameterVariant
// fails to compile here.
template <class Variant>
struct OfVariant;
// Unpacks std::variant<std::shared_ptr<Ts>...> into Types<Ts..., void>, with the same trailing
// void so both sides match.
template <class... Ts>
struct OfVariant<std::variant<std::shared_ptr<Ts>...>> {
    using type = Types<Ts..., void>;
};
// E.g. swapping int and float in the list makes Listed differ from the variant's types and stops
// the build with this message.
static_assert(std::is_same_v<Listed, OfVariant<ParameterVariant>::type>, "the list must follow ParameterVariant");
} // namespace parameterTypeList
