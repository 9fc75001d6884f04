#pragma once
// Showing and hiding the one interface window as the application's steps
// need it.

// Shows the window when it is hidden (and, with onlyWhenRestored, not
// minimised).
void showHiddenWindow(bool onlyWhenRestored = false);

// Hides the window and waits AppState::hideDelayMs: at the end of set-up and
// wherever the window is closed (everything else then stays for the next
// opening).
void hideWindow();
