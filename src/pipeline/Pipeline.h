#pragma once
// The one entry point that renders: runs the stages the selected output needs.

#include <functional>
#include <vector>

// The stage numbers (GlimmerdromeStage values) that one "Output Selection"
// value needs, in the order the run lists them; empty for an unknown value.
std::vector<int> stagesOfOutputSelection(int outputSelection);

// Renders when set-up is done and a render was requested (or frames are
// produced continuously): the needed stages in stage order, then the release
// of the run's GPU work, the writing of the kept pipeline cache when the run
// compiled pipelines, the pruning of ghost textures, the clearing of the
// request and the run's duration in whole milliseconds.
void runPipeline();

// Called with the stage number before (starting) and after each stage a run
// executes, for measuring tools; none by default.
using StageObserver = std::function<void(int stage, bool starting)>;
void setStageObserver(StageObserver observer);
