#pragma once
// The start-up sequence of both hosts: from nothing to an interactive
// application, with the licence, the maker's letter and the interface assets
// loaded behind a loading screen.

#include <string>

// Brings the application up under the root folder (the parent of the folder
// holding the program or plug-in file). True at once, silently, after a call
// that succeeded; otherwise the sequence runs again (steps with guards of
// their own, such as the log file and the graphics, are not repeated). False
// when the tree is incomplete, the window or the device cannot be made, or
// the licence or letter screen was closed; the host reports that itself.
bool runSetup(std::string rootFolder);

// Creates this process's empty log file in the log folder, once per process,
// and names it in AppState::logFileName.
void createLogFile();

// AppState::logFilePrefix, the version and the local time now:
// "Glimmerdrome_log_1.1.0_2024y-05m-17d_09h-03m-41s.txt".
std::string makeLogFileName();
