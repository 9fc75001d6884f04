#include "gpu/OperationObserver.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/VulkanContext.h"
#include "gpu/Window.h"

#include <atomic>

namespace {

std::atomic<TextureOperationResultHook> textureHook{nullptr};
std::atomic<ComputeOperationResultHook> computeHook{nullptr};

template <typename Record>
void observe(void (*hook)(const Record&), const Record& instructions)
{
    // A render on another thread (a host's render thread) would wait for
    // input that only the window's thread receives, and hold everything
    // queued behind it. The thread is asked first: only the window's thread
    // reads the flag the interface writes.
    if (!hook || !onWindowThread() || !getAppState().observerMode)
        return;
    VkResult result = vkDeviceWaitIdle(getDevice());
    if (result != VK_SUCCESS) {
        sendMessage(Error, "observeOperation()",
                    "Failed to wait for the device to idle. Error code: " + vulkanResultName(result));
        return;
    }
    hook(instructions);
}

} // namespace

void setOperationResultHooks(TextureOperationResultHook texture, ComputeOperationResultHook compute)
{
    textureHook = texture;
    computeHook = compute;
}

void observeOperation(const TextureOperationInstructions& instructions)
{
    observe(textureHook.load(), instructions);
}

void observeOperation(const ComputeOperationInstructions& instructions)
{
    observe(computeHook.load(), instructions);
}
