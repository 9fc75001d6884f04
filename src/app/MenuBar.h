#pragma once
// The top row of the main window: the "Project", "Edit" and "Info" menus,
// the status icon, the buttons of the most used panels, the centred group of
// resolution, "Advanced Deflicker" and "Prevent Tiling", the preferences
// icon; and the main window's keyboard shortcuts.

// Draws the menu bar of the current window (begun with the MenuBar flag),
// then handles the shortcuts.
void drawMenuBar();

// Ctrl+G test message, Ctrl+Shift+M clear the message list, Ctrl+Alt+S save
// as, Ctrl+S save, Ctrl+O open, Ctrl+Z undo, Ctrl+Shift+Z or Ctrl+Y redo,
// Ctrl+Shift+U observer mode, Ctrl+Shift+A "Advanced Deflicker".
void handleShortcuts();

// The status icon's tooltip for a message level.
const char* statusTooltip(int highestLevel);
