#pragma once
// Enumeration values are stored by display name, never by number. The inner
// form of an enumeration value is {"value": name}.

#include "core/Enumerations.h"
#include "parameters/OverridableTextures.h"
#include "persistence/JsonFile.h"

#include <string>

// Name to value, exact and case-sensitive. On no match: a Warning, value 0
// and false.
template <class E>
bool parseEnumeration(std::string name, E& target);

// The form's "value" member parsed into target; the target is untouched
// when the member is missing or not a string.
template <class E>
bool enumerationFromJson(E& target, const Json& form);

// The display name, or "Out of Range" after an Error.
template <class E>
std::string enumerationToName(E value);
