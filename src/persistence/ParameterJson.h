#pragma once
// The parameter object: {"Version": "Alpha", "value": inner form,
// "favorited": bool}, kept by the enclosing object under the parameter's
// name. Reading never throws; each problem is reported and the parameter
// keeps what it had.

#include "parameters/ParameterVariant.h"
#include "persistence/JsonFile.h"

#include <string>
#include <vector>

void parameterVariantToJson(const ParameterVariant& parameter, Json& out);
// Values are stored without an undo record; numbers outside the
// parameter's range are clamped with a Warning; a differing favourite flag
// goes through the recorded setter.
void parameterVariantFromJson(const ParameterVariant& parameter, const Json& object);

void storeParameterJson(Json& target, const Json& value, const ParameterVariant& parameter);
void collectParameterName(const ParameterVariant& parameter, std::string& name);

// Every parameter of a list as a member of target, in list order (a later
// parameter of the same name replaces an earlier one).
void parametersToJson(const std::vector<ParameterVariant>& parameters, Json& target);

// Every parameter of a list read from its member of data. A missing member
// is reported as `missingText` + name, a member that is not an object as
// "Parameter is not a JSON object: " + name, both at level Warning under
// `title`; either leaves that parameter as it was.
void parametersFromJson(const std::vector<ParameterVariant>& parameters, const Json& data, const std::string& title,
                        const std::string& missingText);
