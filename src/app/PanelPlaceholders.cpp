// Panels whose windows are not drawn yet. Each line goes when its panel is built.
#include "app/Panels.h"

void drawRenderingDevicesPanel() {}
void drawParameterChangesPanel() {}
void drawMessagesPanel() {}
void drawStatisticsPanel() {}
void drawGhostPresetsPanel() {}
void drawSaveGhostPresetPanel() {}
void drawSaveGhostGroupPresetPanel() {}
void drawUndoRedoToast() {}
void drawSerializationInfo() {}
void drawPreferencesPanel() {}
void drawAboutPanel() {}
void drawTextureInspectorPanel() {}
void drawSearchPanel() {}
void drawProfilingPanel() {}
