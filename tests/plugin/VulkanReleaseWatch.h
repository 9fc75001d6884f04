#pragma once
// The test host program defines the Vulkan functions that release device
// objects, so that the plug-in it loads calls them here first (the program
// exports them; the plug-in's own calls bind to the first definition). Each
// call goes on to the loader. Once a thread is watched, every such call on it
// is reported on the error output as a host problem: at exit, nothing of the
// plug-in's may release a Vulkan object before or after the engine's end.

namespace testhost {

// Watches the calling thread from now on.
void watchVulkanReleasesOnThisThread();

} // namespace testhost
