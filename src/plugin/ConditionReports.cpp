/*
 * Tracks which condition texts each effect instance has already put on the message list,
 * separately for each kind of pass. A ReportPass links itself into a thread-local chain of passes.
 * reportCondition records a name both in the innermost pass and in the instance's shared record,
 * and lists it only when it is new there. When a pass ends, names of its kind that it did not
 * report are removed from the record, so a condition that comes back is listed again.
 */
#include "plugin/ConditionReports.h"

#include "plugin/EffectRecords.h"
#include "plugin/HostMessage.h"

#include <iterator>
#include <map>

namespace {

thread_local ReportPass* currentPass = nullptr;

// The conditions the message list holds, by kind of pass.
using ListedConditions = std::map<PassKind, std::set<std::string>>;

// Never destroyed: a host thread may still report while the process ends.
EffectRecords<ListedConditions>& listedConditions()
{
    static auto* records = new EffectRecords<ListedConditions>;
    return *records;
}

} // namespace

ReportPass::ReportPass(PassKind kind, const PF_InData* in_data)
    : kind_(kind), effect_(in_data ? in_data->effect_ref : nullptr), outer_(currentPass)
{
    currentPass = this;
}

ReportPass::~ReportPass()
{
    currentPass = outer_;
    listedConditions().with(effect_, [this](ListedConditions& listed) {
        std::set<std::string>& ofKind = listed[kind_];
        // Example: the record holds {A, B} and this pass reported only B, so A is erased and the
        // next report of A is listed again.
        for (auto it = ofKind.begin(); it != ofKind.end();)
            it = reported_.count(*it) ? std::next(it) : ofKind.erase(it);
    });
}

PF_ProgPtr ReportPass::currentEffect()
{
    return currentPass ? currentPass->effect_ : nullptr;
}

void reportCondition(const PF_InData* in_data, PF_OutData* out_data, MessageLevel level, const std::string& text,
                     bool hostHears, const std::string& condition)
{
    bool listed = true;
    if (ReportPass* pass = currentPass) {
        // Without a separate condition, the text itself is the key, so a text containing a
        // changing count would be listed every time.
        const std::string& name = condition.empty() ? text : condition;
        pass->reported_.insert(name);
        listed = listedConditions().with(pass->effect_, [&](ListedConditions& conditions) {
            return conditions[pass->kind_].insert(name).second;
        });
    }
    if (hostHears)
        writeHostReturnMessage(in_data, out_data, text);
    if (listed)
        sendMessage(level, "After Effects (Thread " + threadIdText() + ")", text);
}
