#pragma once
// The GPU floor's part of the orderly end before the process exits. The
// device, the caches and every process-wide holder of GPU objects stay until
// the process ends, but once the end has run nothing calls into Vulkan or
// the driver any more: the driver's own exit work and LLVM's process-wide
// objects then meet no thread of ours and no call of ours.

#include <chrono>

// How long the end waits for a warm-up worker to finish the job it holds.
constexpr std::chrono::seconds graphicsEndBound{10};

// Stops the shader warm-up (waiting jobs dropped, running ones finished
// within the bound, the workers' devices and instance released, the threads
// joined), waits for the device to be idle and marks the end. Failures are
// reported and the end goes on. A worker still busy after the bound is
// reported and left, and the process ends at once with exitStatus, without
// exit handlers. Nothing happens without a device or on a second call.
void endGraphics(int exitStatus);

// True once endGraphics has run: destructors and holders of GPU objects skip
// their Vulkan calls from then on.
bool graphicsEnded();

// Ends the process with status: console and log written out, no exit
// handler run.
[[noreturn]] void endProcessNow(int status);
