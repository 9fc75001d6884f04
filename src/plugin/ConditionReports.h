#pragma once
// Reports of conditions that may hold on every render or draw. The host
// hears of each one (its return message); the message list of the first,
// and again only after a pass (one render, one event) without it or when its
// text changes. The list keeps 201 entries: a report on every frame would
// silence it within a few hundred frames, real errors included.

#include "core/Messages.h"
#include "plugin/HostInterface.h"

#include <mutex>
#include <set>
#include <string>

// The conditions the message list holds, of one kind of pass.
class ConditionReports {
public:
    // True the first time, and again once a pass has ended without it.
    bool list(const std::string& text);
    // Forgets every condition that the pass did not report.
    void keepOnly(const std::set<std::string>& reported);

private:
    std::mutex mutex_;
    std::set<std::string> listed_;
};

// Renders, and the layer reads of an opening interface.
ConditionReports& renderReports();
// The events of the "Info" button.
ConditionReports& eventReports();

// One render or event on this thread: what it reports goes through its
// reports, and what it did not report is forgotten when it ends. Passes on
// several threads at once each keep their own record.
class ReportPass {
public:
    explicit ReportPass(ConditionReports& reports);
    ~ReportPass();
    ReportPass(const ReportPass&) = delete;
    ReportPass& operator=(const ReportPass&) = delete;

private:
    friend void reportCondition(const PF_InData*, PF_OutData*, MessageLevel, const std::string&, bool);
    ConditionReports& reports_;
    std::set<std::string> reported_;
    ReportPass* outer_;
};

// showHostMessage for a condition: the return message every time (unless
// hostHears is false, for a warning on a render that goes on), the message
// list as above. Outside any pass both hear of it every time.
void reportCondition(const PF_InData* in_data, PF_OutData* out_data, MessageLevel level, const std::string& text,
                     bool hostHears = true);
