#pragma once
// Something the plug-in keeps for each effect instance of the host, by the
// host's effect reference. No command ends an instance, so only the last few
// used are kept: a host with more effects than that makes the oldest start
// afresh.

#include "plugin/HostInterface.h"

#include <cstddef>
#include <list>
#include <mutex>
#include <utility>

template <class Record>
class EffectRecords {
public:
    static constexpr size_t capacity = 16;

    // use(record) under the lock, with the instance's record (a new one when
    // it has none); the record becomes the most recently used.
    template <class Use>
    decltype(auto) with(PF_ProgPtr effect, Use&& use)
    {
        std::lock_guard lock(mutex_);
        auto it = records_.begin();
        while (it != records_.end() && it->first != effect)
            ++it;
        if (it == records_.end()) {
            if (records_.size() >= capacity)
                records_.pop_back();
            records_.emplace_front(effect, Record{});
        } else if (it != records_.begin()) {
            records_.splice(records_.begin(), records_, it);
        }
        return use(records_.front().second);
    }

private:
    std::mutex mutex_;
    std::list<std::pair<PF_ProgPtr, Record>> records_; // the most recent first
};
