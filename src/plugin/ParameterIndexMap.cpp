#include "plugin/ParameterIndexMap.h"

#include <mutex>

int ParameterIndexMap::indexOf(const std::string& name) const
{
    return find(name).value_or(0);
}

std::optional<int> ParameterIndexMap::find(const std::string& name) const
{
    std::shared_lock lock(mutex_);
    auto entry = entries_.find(name);
    if (entry == entries_.end())
        return std::nullopt;
    return entry->second;
}

int ParameterIndexMap::registeredParameterCount() const
{
    std::shared_lock lock(mutex_);
    return registeredCount_;
}

size_t ParameterIndexMap::size() const
{
    std::shared_lock lock(mutex_);
    return entries_.size();
}

void ParameterIndexMap::merge(const Entries& entries, int registeredCount)
{
    std::unique_lock lock(mutex_);
    for (const auto& [name, index] : entries)
        entries_[name] = index;
    registeredCount_ = registeredCount;
}

// Never destroyed: made at the parameter set-up, after the engine's end was
// registered, it would otherwise go before the end while a render reads it.
ParameterIndexMap& parameterIndexMap()
{
    static auto* map = new ParameterIndexMap;
    return *map;
}
