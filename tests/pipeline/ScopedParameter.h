#pragma once
// Sets a project parameter for the length of a test and puts the old value
// back afterwards, so that tests do not leak settings into each other.

#include "parameters/Parameter.h"

#include <memory>

template <class T>
class ScopedParameter {
public:
    ScopedParameter(std::shared_ptr<Parameter<T>> parameter, const T& value)
        : parameter(std::move(parameter)), saved(this->parameter->value)
    {
        this->parameter->setValueUnrecorded(value);
    }
    ~ScopedParameter() { parameter->setValueUnrecorded(saved); }
    ScopedParameter(const ScopedParameter&) = delete;
    ScopedParameter& operator=(const ScopedParameter&) = delete;

private:
    std::shared_ptr<Parameter<T>> parameter;
    T saved;
};
