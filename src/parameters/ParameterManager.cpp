/*
 * Implements lookups over the parameter tree. Collection walks this group's own parameters, then
 * each nested group recursively, and name search runs over that collected list.
 */
#include "parameters/ParameterManager.h"

#include "core/Messages.h"

ParameterManager::ParameterManager(std::string name) : name(std::move(name)) {}

void ParameterManager::checkDuplicateName(const std::string& parameterName) const
{
    // Only this group's own parameters are compared, and a match only raises an error popup;
    // addParameter still appends the duplicate.
    for (const ParameterVariant& parameter : parameters)
        if (getParameterName(parameter) == parameterName)
            sendMessage(ErrorPopup, "Adding Parameter",
                        "Parameter with the same name already exists: " + parameterName + "!");
}

void ParameterManager::collectParameters(std::vector<ParameterVariant>& out) const
{
    out.insert(out.end(), parameters.begin(), parameters.end());
    for (const auto& group : subManagers)
        group->collectParameters(out);
}

std::vector<ParameterVariant> ParameterManager::collectParameters() const
{
    std::vector<ParameterVariant> result;
    collectParameters(result);
    return result;
}

void ParameterManager::resetToDefault()
{
    for (const ParameterVariant& parameter : parameters)
        resetParameterToDefault(parameter);
}

std::optional<ParameterVariant> ParameterManager::findParameter(const std::string& parameterName) const
{
    // The whole tree is collected first, so the first match in collection order wins.
    for (const ParameterVariant& parameter : collectParameters())
        if (getParameterName(parameter) == parameterName)
            return parameter;
    return std::nullopt;
}
