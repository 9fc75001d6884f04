/*
 * Implements name-based reading and writing of enumerations as explicit template instances. One
 * macro gives each enumeration a type name for messages, and another instantiates the three
 * functions. Every lookup goes through enumerationNames(E{}), where a name's position in the list
 * is its value, so the list must follow the enumeration's numbering. OverridableTextures gets a
 * type name and enumerationToName only.
 */
#include "persistence/EnumerationJson.h"

#include "core/Messages.h"

namespace {

// The type name that messages use: "enum " and the enumeration's name.
template <class E>
const char* enumerationTypeName();

// The primary template has no body, so a type without this specialisation cannot be built. #E
// turns the argument into text, giving for example "enum PrecisionType".
#define GLIMMERDROME_ENUMERATION_TYPE_NAME(E)                                                                          \
    template <>                                                                                                        \
    const char* enumerationTypeName<E>()                                                                               \
    {                                                                                                                  \
        return "enum " #E;                                                                                             \
    }

GLIMMERDROME_ENUMERATION_TYPE_NAME(DispersionType)
GLIMMERDROME_ENUMERATION_TYPE_NAME(GhostMultiplicityType)
GLIMMERDROME_ENUMERATION_TYPE_NAME(GhostMirrorMode)
GLIMMERDROME_ENUMERATION_TYPE_NAME(MultiGhostMirrorAxis)
GLIMMERDROME_ENUMERATION_TYPE_NAME(GhostGradientType)
GLIMMERDROME_ENUMERATION_TYPE_NAME(PrecisionType)
GLIMMERDROME_ENUMERATION_TYPE_NAME(ImageExtensionType)
GLIMMERDROME_ENUMERATION_TYPE_NAME(OutputSelection)
GLIMMERDROME_ENUMERATION_TYPE_NAME(FlaremapGenerationMode)
GLIMMERDROME_ENUMERATION_TYPE_NAME(GlimmerdromeStage)
GLIMMERDROME_ENUMERATION_TYPE_NAME(PresetBrowserMode)
GLIMMERDROME_ENUMERATION_TYPE_NAME(DisplayImageAspectRatio)
GLIMMERDROME_ENUMERATION_TYPE_NAME(GhostSettingsTab)
GLIMMERDROME_ENUMERATION_TYPE_NAME(OverridableTextures)

} // namespace

template <class E>
bool parseEnumeration(std::string name, E& target)
{
    // A linear scan returns the first index whose name matches exactly, so a duplicated name
    // always yields the earlier value.
    const std::vector<std::string> names = enumerationNames(E{});
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            target = static_cast<E>(i);
            return true;
        }
    sendMessage(Warning, "Parsing Parameter",
                std::string("Could not parse ") + enumerationTypeName<E>() + " value: " + name);
    // The target is overwritten with value 0 even on failure, whereas enumerationFromJson's own
    // early returns leave it alone.
    target = static_cast<E>(0);
    return false;
}

template <class E>
bool enumerationFromJson(E& target, const Json& form)
{
    const Json* member = findMember(form, "value");
    if (!member) {
        sendMessage(Error, "Enum Deserialization", "Enum has no value key.");
        return false;
    }
    if (!member->is_string()) {
        sendMessage(Error, "Enum Deserialization", "Enum has a value key that is not a string.");
        return false;
    }
    // From here a wrong name gives a Warning and value 0, while a missing or non-string member
    // above gives an Error.
    return parseEnumeration(member->get<std::string>(), target);
}

template <class E>
std::string enumerationToName(E value)
{
    const std::vector<std::string> names = enumerationNames(E{});
    // Casting to int and checking both bounds catches negative values as well as values past the
    // list, such as 7 when there are seven names.
    const int number = static_cast<int>(value);
    if (number >= 0 && static_cast<size_t>(number) < names.size())
        return names[static_cast<size_t>(number)];
    sendMessage(Error, "Enumeration to Name",
                "Enum value " + std::to_string(number) + " is out of range for Enum " + enumerationTypeName<E>() + "!");
    return "Out of Range";
}

// Explicit instantiation lets the definitions stay in this file. An enumeration listed here also
// needs the type-name specialisation above.
#define GLIMMERDROME_ENUMERATION_INSTANCES(E)                                                                          \
    template bool parseEnumeration<E>(std::string, E&);                                                                \
    template bool enumerationFromJson<E>(E&, const Json&);                                                             \
    template std::string enumerationToName<E>(E);

GLIMMERDROME_ENUMERATION_INSTANCES(DispersionType)
GLIMMERDROME_ENUMERATION_INSTANCES(GhostMultiplicityType)
GLIMMERDROME_ENUMERATION_INSTANCES(GhostMirrorMode)
GLIMMERDROME_ENUMERATION_INSTANCES(MultiGhostMirrorAxis)
GLIMMERDROME_ENUMERATION_INSTANCES(GhostGradientType)
GLIMMERDROME_ENUMERATION_INSTANCES(PrecisionType)
GLIMMERDROME_ENUMERATION_INSTANCES(ImageExtensionType)
GLIMMERDROME_ENUMERATION_INSTANCES(OutputSelection)
GLIMMERDROME_ENUMERATION_INSTANCES(FlaremapGenerationMode)
GLIMMERDROME_ENUMERATION_INSTANCES(GlimmerdromeStage)
GLIMMERDROME_ENUMERATION_INSTANCES(PresetBrowserMode)
GLIMMERDROME_ENUMERATION_INSTANCES(DisplayImageAspectRatio)
GLIMMERDROME_ENUMERATION_INSTANCES(GhostSettingsTab)

// Shown by name only; never read from a file.
template std::string enumerationToName<OverridableTextures>(OverridableTextures);
