#pragma once
// What the program runs on, logged once per process at start-up.

void logSystemInformation();
void logWindowsVersion();
void logSystemArchitecture();
void logAdminRights();
