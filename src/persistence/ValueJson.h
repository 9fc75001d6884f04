#pragma once
// Inner JSON forms of the plain value types. Readers check every member
// before converting any, send one Error on the first problem and leave the
// target whole; writers add their members and keep any others.

#include "core/Color.h"
#include "parameters/LinkedPair.h"
#include "persistence/JsonFile.h"

#include <string>

bool valueFromJson(int& target, const Json& form);
bool valueFromJson(float& target, const Json& form);
bool valueFromJson(bool& target, const Json& form);
bool valueFromJson(std::string& target, const Json& form);
bool valueFromJson(Color& target, const Json& form);
// A stored pair is taken whole; a linked result then carries its first
// value as its second, whatever the target's link state was.
bool valueFromJson(LinkedPair<int>& target, const Json& form);
bool valueFromJson(LinkedPair<float>& target, const Json& form);

void valueToJson(const Color& value, Json& form);
void valueToJson(const LinkedPair<int>& value, Json& form);
void valueToJson(const LinkedPair<float>& value, Json& form);
