/*
 * Runs the GPU shutdown once: it stops the shader warm-up, waits for the device to be idle, and
 * sets the flag that destructors check before calling Vulkan.
 */
#include "gpu/GraphicsEnd.h"

#include "core/Messages.h"
#include "gpu/ShaderWarmUp.h"
#include "gpu/VulkanContext.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace {

const char* const title = "Glimmerdrome";

std::atomic<bool> ended{false};

} // namespace

void endGraphics(int exitStatus)
{
    static std::mutex once;
    static bool begun = false;
    // The mutex serialises concurrent callers, and begun makes every later call return at once,
    // even one that follows a partly failed end.
    std::lock_guard lock(once);
    if (begun || getDevice() == VK_NULL_HANDLE)
        return;
    begun = true;

    if (!endShaderWarmUp()) {
        sendMessage(Error, title,
                    "A shader warm-up worker did not finish within " + std::to_string(graphicsEndBound.count()) +
                        " s; the program ends without its exit handlers.");
        endProcessNow(exitStatus);
    }
    const VkResult result = vkDeviceWaitIdle(getDevice());
    if (result != VK_SUCCESS)
        sendMessage(Error, title, "Failed to wait for the device at the end. Error code: " + vulkanResultName(result));
    // Set even when the idle wait failed, so from here on destructors skip their Vulkan calls.
    ended = true;
}

bool graphicsEnded() { return ended.load(); }

void endProcessNow(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // _exit runs no atexit handlers or static destructors, so buffered output is flushed by hand
    // first.
    _exit(status);
}
