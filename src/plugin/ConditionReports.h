#pragma once
// Reports of conditions that may hold on every render or draw. The host
// hears of each one (its return message); the message list of the first,
// and again only after a pass of the same kind for the same effect instance
// without it. The list keeps 201 entries: a report on every frame would
// silence it within a few hundred frames, real errors included.

#include "core/Messages.h"
#include "plugin/HostInterface.h"

#include <set>
#include <string>

// What a pass can report depends on its kind: a pointer move never asks for
// the suites a draw needs, so it must not forget what the draw found.
enum class PassKind { Render, Opening, Draw, PointerMove, Click, OtherEvent };

// One render or event of one effect instance on this thread: what it
// reports goes through that instance's record of its kind, and what it did
// not report is forgotten there when it ends. Passes on several threads at
// once each collect their own reports.
class ReportPass {
public:
    ReportPass(PassKind kind, const PF_InData* in_data);
    ~ReportPass();
    ReportPass(const ReportPass&) = delete;
    ReportPass& operator=(const ReportPass&) = delete;

    // The effect instance of the pass running on this thread; null outside
    // any.
    static PF_ProgPtr currentEffect();

private:
    friend void reportCondition(const PF_InData*, PF_OutData*, MessageLevel, const std::string&, bool,
                                const std::string&);
    PassKind kind_;
    PF_ProgPtr effect_;
    std::set<std::string> reported_;
    ReportPass* outer_;
};

// showHostMessage for a condition: the return message every time (unless
// hostHears is false, for a warning on a render that goes on), the message
// list as above. A text that carries a count names its condition apart
// (condition), so that another count is the same condition. Outside any pass
// both hear of it every time.
void reportCondition(const PF_InData* in_data, PF_OutData* out_data, MessageLevel level, const std::string& text,
                     bool hostHears = true, const std::string& condition = {});
