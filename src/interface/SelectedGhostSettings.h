#pragma once
// The settings of the selected ghost under the ghosts overview: a strip of
// icon tabs, one for each tab the ghost's current values make available, and
// the widgets of the ghost's chosen tab ("Selected Tab", one of its own
// parameters, so every ghost keeps its tab and a change of tab is undone
// like any other edit).

#include "core/Enumerations.h"

#include <vector>

class Ghost;

// The tabs available for the ghost's current values, in tab order; General,
// Appearance and Transform always.
std::vector<GhostSettingsTab> availableGhostSettingsTabs(const Ghost& ghost);

// Draws at the cursor of the current window.
void drawSelectedGhostSettings();
