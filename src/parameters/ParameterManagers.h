#pragma once
// The two process-wide catalogues: empty until createParameterManagers()
// fills them, then never replaced.
//
//   pipelineParameterManager->outputSelection->value        (OutputSelection)
//   guiParameterManager->highBitDepth->value                (bool)
//   guiParameterManager->preferredGpu->value                (std::string)

#include "parameters/GuiParameterManager.h"
#include "parameters/PipelineParameterManager.h"

#include <memory>

extern std::shared_ptr<PipelineParameterManager> pipelineParameterManager;
extern std::shared_ptr<GuiParameterManager> guiParameterManager;

// Makes whichever catalogue does not exist yet, the project one first (its
// parameters take the lower ids). Repeated calls do nothing.
void createParameterManagers();
