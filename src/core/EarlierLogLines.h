#pragma once
// The log lines of the messages sent while no log file existed, kept by
// sendMessage: a start that fails before its log is made writes them into
// one, so that the reason reaches a file.

// Appends the kept lines, in order, to the log file named in AppState when
// that file exists; from then on none are kept.
void writeEarlierLogLines();
