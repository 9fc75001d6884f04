/*
 * Reads and writes the value types held in small JSON objects. Each reader checks that its members
 * exist and have the right kind. On the first problem it reports and returns false, leaving the
 * target untouched. Only after the checks pass are numbers brought into range by lowBits or
 * nearestFloat and stored. Writers add their members to form, which asObject first turns into an
 * object.
 */
#include "persistence/ValueJson.h"

#include "core/Messages.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Used as function pointers in MemberCheck; checkMembers compares against isBoolean by address to
// choose its wording.
bool isInteger(const Json& value) { return value.is_number_integer(); }
bool isNumber(const Json& value) { return value.is_number(); }
bool isBoolean(const Json& value) { return value.is_boolean(); }

// Beyond the int range only the low 32 bits count (two's complement).
int lowBits(const Json& value)
{
    // Example: 4294967297 (2^32 + 1) keeps only its low bits and reads as 1, while -5 stays -5.
    uint64_t bits = value.is_number_unsigned() ? value.get<uint64_t>() : static_cast<uint64_t>(value.get<int64_t>());
    return static_cast<int>(static_cast<uint32_t>(bits));
}

// A stored number beyond the float range becomes the largest float of its
// sign: converted as it stands it would be infinite (formally undefined), and
// the writer stores infinity as null, which no reader takes back.
float nearestFloat(const Json& value)
{
    // Integers need no clamp, because even the largest 64-bit value is far below the float
    // maximum; only precision is lost. Example: 1e39 becomes the largest float and -1e39 its
    // negative.
    if (value.is_number_unsigned())
        return static_cast<float>(value.get<uint64_t>());
    if (value.is_number_integer())
        return static_cast<float>(value.get<int64_t>());
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value.get<double>(), -largest, largest));
}

// One required member: its key and the test its value must pass.
struct MemberCheck {
    const char* key;
    bool (*accepts)(const Json&);
};

// Presence of every member first, then their kinds, in the given order.
template <size_t N>
bool checkMembers(const Json& form, const MemberCheck (&checks)[N], const std::string& title,
                  const std::string& typeName, const char* kindText)
{
    for (const MemberCheck& check : checks)
        if (!findMember(form, check.key)) {
            sendMessage(Error, title, typeName + " has no key '" + check.key + "'.");
            return false;
        }
    // The first loop ensures every key is present, so each lookup here finds a member. Example: a
    // colour without "alpha" whose "red" is text is reported for the missing alpha, not for red.
    for (const MemberCheck& check : checks)
        if (!check.accepts(*findMember(form, check.key))) {
            const char* kind = check.accepts == isBoolean ? "a boolean" : kindText;
            sendMessage(Error, title, typeName + " has a key '" + check.key + "' that is not " + kind + ".");
            return false;
        }
    return true;
}

// Writers add to an object; anything else is replaced by one.
Json& asObject(Json& form)
{
    // A form that is not an object, null included, is replaced whole and its old content is lost;
    // an object keeps any members other than the ones written.
    if (!form.is_object())
        form = Json::object();
    return form;
}

template <class T>
void applyPair(LinkedPair<T>& target, T first, T second, bool connected)
{
    target = LinkedPair<T>(first, second, connected);
    // A connected pair stores its first half twice: first 2, second 5, connected reads as 2 and 2.
    if (target.connected)
        target.second = target.first;
}

} // namespace

bool valueFromJson(int& target, const Json& form)
{
    const Json* member = findMember(form, "int");
    if (!member) {
        sendMessage(Error, "Int Deserialization", "Int has no key 'int'.");
        return false;
    }
    // Only JSON integers pass; 3.0 is refused even though it has no fraction.
    if (!member->is_number_integer()) {
        sendMessage(Error, "Int Deserialization", "Int has a key 'int' that is not an integer.");
        return false;
    }
    target = lowBits(*member);
    return true;
}

bool valueFromJson(float& target, const Json& form)
{
    const Json* member = findMember(form, "float");
    if (!member) {
        sendMessage(Error, "Float Deserialization", "Float has no value 'float'.");
        return false;
    }
    // Unlike the int reader, this one accepts any number, integers included.
    if (!member->is_number()) {
        sendMessage(Error, "Float Deserialization", "Float has a key 'float' that is not a number.");
        return false;
    }
    target = nearestFloat(*member);
    return true;
}

bool valueFromJson(bool& target, const Json& form)
{
    const Json* member = findMember(form, "bool");
    if (!member) {
        sendMessage(Error, "Bool Deserialization", "Bool has no key 'bool'.");
        return false;
    }
    if (!member->is_boolean()) {
        sendMessage(Error, "Bool Deserialization", "Bool has a key 'bool' that is not a boolean.");
        return false;
    }
    target = member->get<bool>();
    return true;
}

bool valueFromJson(std::string& target, const Json& form)
{
    const Json* member = findMember(form, "string");
    if (!member) {
        sendMessage(Error, "String Deserialization", "String has no 'string' key.");
        return false;
    }
    if (!member->is_string()) {
        sendMessage(Error, "String Deserialization", "String has a 'string' key that is not a string.");
        return false;
    }
    target = member->get<std::string>();
    return true;
}

bool valueFromJson(Color& target, const Json& form)
{
    static const MemberCheck checks[] = {{"red", isNumber}, {"green", isNumber}, {"blue", isNumber}, {"alpha", isNumber}};
    if (!checkMembers(form, checks, "Color Deserialization", "Color", "a number"))
        return false;
    // The members were checked above, so each lookup finds a number.
    target = Color(nearestFloat(form["red"]), nearestFloat(form["green"]), nearestFloat(form["blue"]),
                   nearestFloat(form["alpha"]));
    return true;
}

bool valueFromJson(LinkedPair<int>& target, const Json& form)
{
    static const MemberCheck checks[] = {{"int_first", isInteger}, {"int_second", isInteger}, {"connected", isBoolean}};
    if (!checkMembers(form, checks, "LinkedPair<int> Deserialization", "LinkedPair<int>", "an integer"))
        return false;
    // lowBits narrows both halves before applyPair applies the connection rule.
    applyPair(target, lowBits(form["int_first"]), lowBits(form["int_second"]), form["connected"].get<bool>());
    return true;
}

bool valueFromJson(LinkedPair<float>& target, const Json& form)
{
    static const MemberCheck checks[] = {
        {"float_first", isNumber}, {"float_second", isNumber}, {"connected", isBoolean}};
    // The texts say "integer" for the float pair too; they are the system's own.
    if (!checkMembers(form, checks, "LinkedPair<float> Deserialization", "LinkedPair<float>", "an integer"))
        return false;
    applyPair(target, nearestFloat(form["float_first"]), nearestFloat(form["float_second"]),
              form["connected"].get<bool>());
    return true;
}

void valueToJson(const Color& value, Json& form)
{
    asObject(form);
    form["red"] = static_cast<double>(value.red);
    form["green"] = static_cast<double>(value.green);
    form["blue"] = static_cast<double>(value.blue);
    form["alpha"] = static_cast<double>(value.alpha);
}

void valueToJson(const LinkedPair<int>& value, Json& form)
{
    asObject(form);
    // Widened to 64 bits here, and to double in the other writers; lowBits and nearestFloat narrow
    // them again on reading.
    form["int_first"] = static_cast<int64_t>(value.first);
    form["int_second"] = static_cast<int64_t>(value.second);
    form["connected"] = value.connected;
}

void valueToJson(const LinkedPair<float>& value, Json& form)
{
    asObject(form);
    form["float_first"] = static_cast<double>(value.first);
    form["float_second"] = static_cast<double>(value.second);
    form["connected"] = value.connected;
}
