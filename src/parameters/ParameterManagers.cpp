/*
 * Creates the two shared catalogues on demand; a catalogue that already exists is kept as it is.
 */
#include "parameters/ParameterManagers.h"

std::shared_ptr<PipelineParameterManager> pipelineParameterManager;
std::shared_ptr<GuiParameterManager> guiParameterManager;

void createParameterManagers()
{
    if (!pipelineParameterManager)
        pipelineParameterManager = std::make_shared<PipelineParameterManager>();
    if (!guiParameterManager)
        guiParameterManager = std::make_shared<GuiParameterManager>();
}
