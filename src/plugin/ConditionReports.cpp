#include "plugin/ConditionReports.h"

#include "plugin/HostMessage.h"

#include <iterator>

namespace {

thread_local ReportPass* currentPass = nullptr;

} // namespace

bool ConditionReports::list(const std::string& text)
{
    std::lock_guard lock(mutex_);
    return listed_.insert(text).second;
}

void ConditionReports::keepOnly(const std::set<std::string>& reported)
{
    std::lock_guard lock(mutex_);
    for (auto it = listed_.begin(); it != listed_.end();)
        it = reported.count(*it) ? std::next(it) : listed_.erase(it);
}

ConditionReports& renderReports()
{
    static ConditionReports reports;
    return reports;
}

ConditionReports& eventReports()
{
    static ConditionReports reports;
    return reports;
}

ReportPass::ReportPass(ConditionReports& reports) : reports_(reports), outer_(currentPass)
{
    currentPass = this;
}

ReportPass::~ReportPass()
{
    currentPass = outer_;
    reports_.keepOnly(reported_);
}

void reportCondition(const PF_InData* in_data, PF_OutData* out_data, MessageLevel level, const std::string& text,
                     bool hostHears)
{
    bool listed = true;
    if (ReportPass* pass = currentPass) {
        pass->reported_.insert(text);
        listed = pass->reports_.list(text);
    }
    if (hostHears)
        writeHostReturnMessage(in_data, out_data, text);
    if (listed)
        sendMessage(level, "After Effects (Thread " + threadIdText() + ")", text);
}
