#pragma once
// The plug-in's one lock. The engine keeps its state in process-wide objects
// and uses one device: every host render, and the whole time the interface
// window is open, runs under it. Not recursive: no path takes it twice.

#include <mutex>

std::mutex& renderMutex();
