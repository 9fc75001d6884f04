#pragma once
// The interface preferences, kept in config/preferences.json.

// Writes every interface parameter and reports the outcome.
void savePreferences();

// Reads the preferences file into the interface parameters. True when the file
// was read and its kind and version were accepted; a parameter the file lacks
// or refuses keeps its value.
bool loadPreferences();
