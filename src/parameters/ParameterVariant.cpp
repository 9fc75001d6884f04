/*
 * Reads one common field from whatever parameter the variant holds, using a generic visitor so all
 * 21 alternatives share one lambda.
 */
#include "parameters/ParameterVariant.h"

#include "parameters/Parameter.h"

std::string getParameterName(const ParameterVariant& parameter)
{
    // Each lambda tests the pointer first, so a null alternative yields the fallback instead of a
    // dereference.
    return std::visit([](const auto& held) { return held ? held->name : std::string(); }, parameter);
}

int getParameterFlags(const ParameterVariant& parameter)
{
    return std::visit([](const auto& held) { return held ? held->flags : 0; }, parameter);
}

int getParameterId(const ParameterVariant& parameter)
{
    return std::visit([](const auto& held) { return held ? held->id : -1; }, parameter);
}

bool isParameterFavorited(const ParameterVariant& parameter)
{
    return std::visit([](const auto& held) { return held ? held->favorited : false; }, parameter);
}

std::string getParameterDescription(const ParameterVariant& parameter)
{
    return std::visit([](const auto& held) { return held ? held->description : std::string(); }, parameter);
}
