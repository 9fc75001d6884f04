#pragma once
// The host index of every registered host control, by its full name, and the
// number of controls registered after the input layer. Registration runs on
// the host's user-interface thread while renders read on render threads:
// lookups never add entries, and a registration lands in one locked step.

#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

class ParameterIndexMap {
public:
    using Entries = std::unordered_map<std::string, int>;

    // The index registered under name, or 0 when there is none.
    int indexOf(const std::string& name) const;
    // Tells a missing name apart from one registered at index 0.
    std::optional<int> find(const std::string& name) const;
    int registeredParameterCount() const;
    size_t size() const;

    // One registration's entries overwrite those of the same names; entries
    // of earlier registrations stay.
    void merge(const Entries& entries, int registeredCount);

private:
    mutable std::shared_mutex mutex_;
    Entries entries_;
    int registeredCount_ = 0;
};

// The process-wide map, empty until the first parameter set-up.
ParameterIndexMap& parameterIndexMap();
