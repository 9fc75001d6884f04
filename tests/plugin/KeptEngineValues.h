#pragma once
// The engine's parameter values as a test found them, put back when it ends.
// The plug-in's linked-in tests share one engine; a test that reads the
// host's values into it, or sets them itself, must not hand them on.

#include "parameters/ParameterManagers.h"
#include "persistence/GhostJson.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class KeptEngineValues {
public:
    KeptEngineValues()
    {
        for (const ParameterVariant& parameter : pipelineParameterManager->collectParameters())
            std::visit([this](const auto& pointer) { keep(pointer); }, parameter);
    }
    ~KeptEngineValues()
    {
        for (const std::function<void()>& putBack : putBack_)
            putBack();
    }
    KeptEngineValues(const KeptEngineValues&) = delete;
    KeptEngineValues& operator=(const KeptEngineValues&) = delete;

private:
    template <class T>
    void keep(const std::shared_ptr<Parameter<T>>& parameter)
    {
        putBack_.push_back([parameter, value = parameter->value, defaultValue = parameter->defaultValue] {
            parameter->value = value;
            parameter->defaultValue = defaultValue;
        });
    }
    // A copy of a group shares its ghosts, which a test may change in place:
    // the group is kept as its text.
    void keep(const std::shared_ptr<Parameter<GhostGroup>>& group)
    {
        putBack_.push_back([group, text = ghostGroupToString(group->value)] { ghostGroupFromString(group->value, text); });
    }

    std::vector<std::function<void()>> putBack_;
};
