#pragma once
// The thirteen secondary panels. Each reads its own AppState::openPanels flag
// first and draws nothing while it is clear.

void drawRenderingDevicesPanel();
void drawParameterChangesPanel();
void drawMessagesPanel();
void drawStatisticsPanel();
void drawGhostPresetsPanel();
void drawSaveGhostPresetPanel();
void drawSaveGhostGroupPresetPanel();
void drawPreferencesPanel();
void drawFeedbackPanel();
void drawAboutPanel();
void drawTextureInspectorPanel();
void drawSearchPanel();
void drawProfilingPanel();

// The "Last Undo/Redo Change" toast and the "Serialization Info" notice.
void drawUndoRedoToast();
void drawSerializationInfo();
