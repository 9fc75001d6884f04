#pragma once
// A named group of parameters and nested groups. The item list interleaves
// the two in display order: the k-th 0 stands for the k-th own parameter,
// the k-th 1 for the k-th nested group.

#include "parameters/Parameter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

enum ParameterManagerItem : int32_t { ManagerItemParameter = 0, ManagerItemSubManager = 1 };

class ParameterManager {
public:
    explicit ParameterManager(std::string name);

    template <class T>
    std::shared_ptr<Parameter<T>> addParameter(std::shared_ptr<Parameter<T>> parameter)
    {
        checkDuplicateName(parameter->name);
        items.push_back(ManagerItemParameter);
        parameters.push_back(ParameterVariant(parameter));
        return parameter;
    }

    template <class G>
        requires std::is_base_of_v<ParameterManager, G>
    std::shared_ptr<G> addSubManager(std::shared_ptr<G> group)
    {
        items.push_back(ManagerItemSubManager);
        subManagers.push_back(group);
        return group;
    }

    // Own parameters first, then each nested group's, depth first; not the
    // item order.
    std::vector<ParameterVariant> collectParameters() const;
    void collectParameters(std::vector<ParameterVariant>& out) const;
    // Own parameters only, each as one recorded edit.
    void resetToDefault();
    // The first parameter of that name in this group or below it, or an
    // empty optional.
    std::optional<ParameterVariant> findParameter(const std::string& parameterName) const;

    std::string name;
    std::vector<ParameterVariant> parameters;
    std::vector<std::shared_ptr<ParameterManager>> subManagers;
    std::vector<ParameterManagerItem> items;

private:
    void checkDuplicateName(const std::string& parameterName) const;
};
