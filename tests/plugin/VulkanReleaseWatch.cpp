/*
 * Intercepts the Vulkan functions that release device objects. Each exported definition here first
 * reports the call if it runs on the watched thread. It then looks up the real function once in
 * the Vulkan loader that is already loaded, and passes the arguments on to it.
 * watchVulkanReleasesOnThisThread chooses the thread to watch. Reports go out as raw writes to the
 * error output.
 */
#include "VulkanReleaseWatch.h"

#include <vulkan/vulkan.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testhost {
namespace {

// Atomic because one thread sets it while any thread that releases an object reads it. A default
// id matches no running thread, so nothing is reported until a thread is watched.
std::atomic<std::thread::id> watched{};

// Plain writes: the process is inside exit(), and streams may be gone.
void say(const char* text)
{
    // The result of write is dropped, so a short or failed write loses the text and nothing
    // retries it.
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void noteRelease(const char* name)
{
    // Calls on any other thread pass through without a report.
    if (watched.load() != std::this_thread::get_id())
        return;
    say("host PROBLEM: ");
    say(name);
    say(" on the exiting thread\n");
}

// The loader the plug-in brought in.
void* loaderFunction(const char* name)
{
    // RTLD_NOLOAD returns the library only if it is already in the process, so this never loads a
    // loader of its own. A null result ends the process below.
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_NOLOAD);
    void* function = loader ? dlsym(loader, name) : nullptr;
    if (!function) {
        say("host: the Vulkan loader is not loaded\n");
        // _Exit ends the process at once with status 5 and runs no exit handlers.
        std::_Exit(5);
    }
    return function;
}

} // namespace

void watchVulkanReleasesOnThisThread()
{
    // A later call replaces the watched thread, so only one thread is watched at a time.
    watched = std::this_thread::get_id();
}

} // namespace testhost

// Each expansion defines an exported C function with the Vulkan signature. The static local
// resolves the real function on the first call only, and later calls reuse it.
#define GLIMMERDROME_WATCHED_DESTROY(name, Handle)                                                                  \
    extern "C" void name(VkDevice device, Handle handle, const VkAllocationCallbacks* allocator)                  \
    {                                                                                                             \
        testhost::noteRelease(#name);                                                                             \
        static const auto real = reinterpret_cast<PFN_##name>(testhost::loaderFunction(#name));                  \
        real(device, handle, allocator);                                                                          \
    }

GLIMMERDROME_WATCHED_DESTROY(vkFreeMemory, VkDeviceMemory)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyBuffer, VkBuffer)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyBufferView, VkBufferView)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyImage, VkImage)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyImageView, VkImageView)
GLIMMERDROME_WATCHED_DESTROY(vkDestroySampler, VkSampler)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyShaderModule, VkShaderModule)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyPipeline, VkPipeline)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyPipelineLayout, VkPipelineLayout)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyPipelineCache, VkPipelineCache)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyDescriptorSetLayout, VkDescriptorSetLayout)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyDescriptorPool, VkDescriptorPool)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyFramebuffer, VkFramebuffer)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyRenderPass, VkRenderPass)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyCommandPool, VkCommandPool)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyFence, VkFence)
GLIMMERDROME_WATCHED_DESTROY(vkDestroySemaphore, VkSemaphore)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyEvent, VkEvent)
GLIMMERDROME_WATCHED_DESTROY(vkDestroyQueryPool, VkQueryPool)
GLIMMERDROME_WATCHED_DESTROY(vkDestroySwapchainKHR, VkSwapchainKHR)

extern "C" void vkFreeCommandBuffers(VkDevice device, VkCommandPool pool, uint32_t count,
                                     const VkCommandBuffer* buffers)
{
    // Written out by hand because these two functions take a pool, a count and an array rather
    // than a single handle. vkFreeDescriptorSets also returns the loader's VkResult.
    testhost::noteRelease("vkFreeCommandBuffers");
    static const auto real = reinterpret_cast<PFN_vkFreeCommandBuffers>(testhost::loaderFunction("vkFreeCommandBuffers"));
    real(device, pool, count, buffers);
}

extern "C" VkResult vkFreeDescriptorSets(VkDevice device, VkDescriptorPool pool, uint32_t count,
                                         const VkDescriptorSet* sets)
{
    testhost::noteRelease("vkFreeDescriptorSets");
    static const auto real = reinterpret_cast<PFN_vkFreeDescriptorSets>(testhost::loaderFunction("vkFreeDescriptorSets"));
    return real(device, pool, count, sets);
}
