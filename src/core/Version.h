#pragma once
// The version of the whole system, as log file names and feedback carry it.

constexpr const char* glimmerdromeVersion = "1.1.0";
