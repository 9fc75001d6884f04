/*
 * Defines the shared id counter and favourites list, and a reset that goes through the recorded
 * setter.
 */
#include "parameters/Parameter.h"

int parameterIdCounter = 0;
std::vector<ParameterVariant> favoriteParameters;

void resetParameterToDefault(ParameterVariant parameter)
{
    std::visit(
        [](auto& held) {
            if (!held)
                return;
            auto defaultCopy = held->defaultValue;
            held->setValue(defaultCopy);
        },
        parameter);
}
