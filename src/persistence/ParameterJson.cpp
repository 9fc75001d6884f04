/*
 * Turns each parameter into its stored object and back. innerForm picks the writer for the held
 * type at compile time, and parameterVariantToJson wraps that form with the version and the
 * favourite flag. On reading, parameterVariantFromJson checks the version first. parameterFromJson
 * then reads the inner form into a copy, clamps the copy and only then stores it. The list
 * functions do this for every parameter, each found or placed under its own name, and a problem
 * with one parameter never stops the others.
 */
#include "persistence/ParameterJson.h"

#include "core/Messages.h"
#include "parameters/Parameter.h"
#include "persistence/EnumerationJson.h"
#include "persistence/GhostJson.h"
#include "persistence/ValueJson.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr const char* readTitle = "Parameter Deserialization";

template <class T>
constexpr bool isEnumeration = std::is_enum_v<T>;

// Scalars get a one-key object named after their type and enumerations their name under "value";
// the other types fill the object through their own writers.
template <class T>
Json innerForm(const Parameter<T>& parameter)
{
    const T& value = parameter.value;
    Json form = Json::object();
    if constexpr (std::is_same_v<T, int>)
        form["int"] = static_cast<int64_t>(value);
    else if constexpr (std::is_same_v<T, float>)
        form["float"] = static_cast<double>(value);
    else if constexpr (std::is_same_v<T, bool>)
        form["bool"] = value;
    else if constexpr (std::is_same_v<T, std::string>)
        form["string"] = value;
    else if constexpr (std::is_same_v<T, GhostGroup>)
        ghostGroupToJson(GhostGroup(value), form);
    else if constexpr (isEnumeration<T>)
        form["value"] = enumerationToName(value);
    else
        valueToJson(value, form);
    return form;
}

template <class T>
bool readInnerForm(T& working, const Json& form)
{
    if constexpr (std::is_same_v<T, GhostGroup>)
        return ghostGroupFromJson(working, form);
    else if constexpr (isEnumeration<T>)
        return enumerationFromJson(working, form);
    else
        return valueFromJson(working, form);
}

// Returns whether the value moved. Bounds that are out of order, or a NaN float bound, leave the
// value alone and count as no change, because std::clamp needs low <= high. Example: 15 with range
// 0..10 becomes 10 and returns true.
template <class N>
bool clampNumber(N& value, N low, N high)
{
    if (!(low <= high))
        return false;
    N clamped = std::clamp(value, low, high);
    bool changed = !(clamped == value);
    value = clamped;
    return changed;
}

// Files come from anywhere: numbers are held to the parameter's range.
template <class T>
bool clampToRange(T& value, const Parameter<T>& parameter)
{
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float>) {
        return clampNumber(value, parameter.minimum, parameter.maximum);
    } else if constexpr (std::is_same_v<T, LinkedPair<int>> || std::is_same_v<T, LinkedPair<float>>) {
        bool first = clampNumber(value.first, parameter.minimum.first, parameter.maximum.first);
        bool second = clampNumber(value.second, parameter.minimum.second, parameter.maximum.second);
        // A connected pair keeps both halves equal, so the clamped first half wins. Example: first
        // 12, second 3, range 0..10, connected gives 10 and 10.
        if (value.connected)
            value.second = value.first;
        return first || second;
    } else {
        return false;
    }
}

template <class T>
void parameterFromJson(const Json& object, Parameter<T>& parameter)
{
    const std::string& name = parameter.name;
    const Json* form = findMember(object, "value");
    if (!form) {
        sendMessage(Error, readTitle, "Parameter " + name + " has no value key.");
        return;
    }
    if (!form->is_object()) {
        sendMessage(Error, readTitle, "Parameter " + name + " has a value key that is not an object.");
        return;
    }
    // Reading into a copy means a form that fails partway never leaves the parameter half-updated.
    T working = parameter.value;
    if (readInnerForm(working, *form)) {
        if (clampToRange(working, parameter))
            sendMessage(Warning, readTitle, "Value of parameter " + name + " was outside its range and was clamped.");
        parameter.setValueUnrecorded(working);
    } else {
        sendMessage(Error, readTitle, "Problem with Deserialization of value key for parameter: " + name);
    }

    // The value is already applied here, so a missing or mistyped favourite flag is reported but
    // does not undo it.
    const Json* favorited = findMember(object, "favorited");
    if (!favorited) {
        sendMessage(Error, readTitle, "Parameter " + name + " has no favorite key.");
        return;
    }
    if (!favorited->is_boolean()) {
        sendMessage(Error, readTitle, "Parameter " + name + " has a favorite key that is not a boolean.");
        return;
    }
    parameter.setFavorite(favorited->get<bool>());
}

} // namespace

void parameterVariantToJson(const ParameterVariant& parameter, Json& out)
{
    // Earlier content of out is dropped. An empty variant still gets the version key but no value
    // or favourite, and reading it back changes nothing.
    out = Json::object();
    out["Version"] = jsonFormatVersion;
    std::visit(
        [&](const auto& held) {
            if (!held)
                return;
            out["value"] = innerForm(*held);
            out["favorited"] = held->favorited;
        },
        parameter);
}

void parameterVariantFromJson(const ParameterVariant& parameter, const Json& object)
{
    if (!hasVersionKey(object)) {
        sendMessage(Error, readTitle, "Parameter does not have a version key.");
        return;
    }
    // Any string other than the current version, an older one included, is refused with this
    // message.
    if (object["Version"] != jsonFormatVersion) {
        sendMessage(Error, readTitle, "Parameter seems to be from the future.");
        return;
    }
    std::visit(
        [&](const auto& held) {
            if (held)
                parameterFromJson(object, *held);
        },
        parameter);
}

void storeParameterJson(Json& target, const Json& value, const ParameterVariant& parameter)
{
    // A target that is not an object is replaced; within an object, a second parameter of the same
    // name overwrites the first.
    if (!target.is_object())
        target = Json::object();
    target[getParameterName(parameter)] = value;
}

void collectParameterName(const ParameterVariant& parameter, std::string& name) { name = getParameterName(parameter); }

void parametersToJson(const std::vector<ParameterVariant>& parameters, Json& target)
{
    for (const ParameterVariant& parameter : parameters) {
        Json object;
        parameterVariantToJson(parameter, object);
        storeParameterJson(target, object, parameter);
    }
}

void parametersFromJson(const std::vector<ParameterVariant>& parameters, const Json& data, const std::string& title,
                        const std::string& missingText)
{
    // Each parameter looks up its own name, so members the list does not name are ignored and
    // their order in the file does not matter.
    for (const ParameterVariant& parameter : parameters) {
        std::string name;
        collectParameterName(parameter, name);
        const Json* member = findMember(data, name.c_str());
        if (!member) {
            sendMessage(Warning, title, missingText + name);
            continue;
        }
        if (!member->is_object()) {
            sendMessage(Warning, title, "Parameter is not a JSON object: " + name);
            continue;
        }
        parameterVariantFromJson(parameter, *member);
    }
}
