#include "app/PanelDispatcher.h"

#include "app/Panels.h"

void drawPanels()
{
    // The order is the order the windows are submitted in, so it decides which
    // panel lands on top when two were opened in the same frame.
    drawRenderingDevicesPanel();
    drawParameterChangesPanel();
    drawMessagesPanel();
    drawStatisticsPanel();
    drawGhostPresetsPanel();
    drawSaveGhostPresetPanel();
    drawSaveGhostGroupPresetPanel();
    drawUndoRedoToast();
    drawSerializationInfo();
    drawPreferencesPanel();
    drawFeedbackPanel();
    drawTextureInspectorPanel();
    drawAboutPanel();
    drawSearchPanel();
    drawProfilingPanel();
}
