/*
 * Keeps one process-wide pipeline cache in function-local state. openPipelineCache reads and
 * checks the kept file, seeds vkCreatePipelineCache with the accepted driver data, and records how
 * many compilations that data already covers. keepPipelineCache compares that count with
 * compiledPipelineCompilations(). When they differ, it pulls the driver's data, wraps it with the
 * device identity and hands it to the writer. closePipelineCache destroys the handle and resets
 * the state, so a later open can make a new cache.
 */
#include "gpu/PipelineCacheVK.h"

#include "core/Messages.h"
#include "gpu/CompiledPipelineVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/KeptPipelineFile.h"
#include "gpu/VulkanContext.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const title = "Pipeline Cache";
// Far above what the default project's pipelines take; a larger file is
// refused unread.
constexpr std::uintmax_t largestKeptFile = 256ull << 20;

// Shared by open, keep and close. compilationsKept is the compilation count the file on disk
// matches, and warned stops a repeated write failure from being reported again.
struct OpenCache {
    VkPipelineCache cache = VK_NULL_HANDLE;
    std::filesystem::path file;
    KeptFileWriter write;
    PipelineCacheIdentity identity;
    int compilationsKept = 0;
    bool warned = false;
};

OpenCache& openCache()
{
    static OpenCache state;
    return state;
}

// The file's bytes, or the reason they are not read.
std::string readKeptFile(const std::filesystem::path& file, std::string& refusal)
{
    std::error_code error;
    // The error_code overloads keep a bad path from throwing; any error here counts as no file.
    if (!std::filesystem::is_regular_file(file, error)) {
        refusal = "there is no such file";
        return {};
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > largestKeptFile) {
        refusal = error ? "its size cannot be read" : "the file is too large";
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end sets eof, which is not a failure. A stream that could not open, or broke
    // mid-read, has neither good nor eof set and is refused.
    if (!in.good() && !in.eof())
        refusal = "the file cannot be read";
    return bytes;
}

} // namespace

void openPipelineCache(const std::filesystem::path& file, KeptFileWriter write)
{
    OpenCache& state = openCache();
    // A second open while a cache exists is ignored, so the first file and writer stay.
    if (getDevice() == VK_NULL_HANDLE || state.cache != VK_NULL_HANDLE)
        return;
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    // Taken before the file is read, so the check compares the file against this physical device.
    state.identity = pipelineCacheIdentity(properties);
    state.file = file;
    state.write = std::move(write);

    std::string refusal;
    const std::string bytes = readKeptFile(file, refusal);
    KeptPipelineData kept;
    if (refusal.empty())
        kept = checkKeptPipelineFile(bytes, state.identity);
    else
        kept.refusal = refusal;
    if (!kept.accepted())
        sendMessage(Debug, title,
                    "The kept pipeline cache " + file.string() + " is not used (" + kept.refusal +
                        "); it is written anew.");

    VkPipelineCacheCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    info.initialDataSize = kept.driverData.size();
    info.pInitialData = kept.driverData.empty() ? nullptr : kept.driverData.data();
    VkResult result = vkCreatePipelineCache(getDevice(), &info, nullptr, &state.cache);
    if (result != VK_SUCCESS && info.initialDataSize != 0) {
        // A driver may still refuse data it wrote itself: start empty.
        info.initialDataSize = 0;
        info.pInitialData = nullptr;
        result = vkCreatePipelineCache(getDevice(), &info, nullptr, &state.cache);
    }
    // Resetting the handle makes getPipelineCache report no cache, and keepPipelineCache then
    // writes nothing.
    if (result != VK_SUCCESS) {
        state.cache = VK_NULL_HANDLE;
        sendMessage(Warning, title, "Could not create the pipeline cache. Error code: " + vulkanResultName(result));
        return;
    }
    // A refused file is replaced even when nothing new is compiled.
    state.compilationsKept = kept.accepted() ? compiledPipelineCompilations() : -1;
}

VkPipelineCache getPipelineCache()
{
    return openCache().cache;
}

void keepPipelineCache()
{
    OpenCache& state = openCache();
    if (state.cache == VK_NULL_HANDLE || !state.write || state.compilationsKept == compiledPipelineCompilations())
        return;
    size_t size = 0;
    // Two-call query: the first call gives the size and the second fills the buffer. An empty
    // cache skips the second call and is written with no driver data.
    VkResult result = vkGetPipelineCacheData(getDevice(), state.cache, &size, nullptr);
    std::vector<char> data(size);
    if (result == VK_SUCCESS && size > 0)
        result = vkGetPipelineCacheData(getDevice(), state.cache, &size, data.data());
    if (result != VK_SUCCESS) {
        sendMessage(Debug, title, "The driver gave no pipeline cache data. Error code: " + vulkanResultName(result));
        return;
    }
    std::string failure;
    if (state.write(state.file, makeKeptPipelineFile(std::string_view(data.data(), size), state.identity),
                            failure)) {
        // Only a successful write moves the count, so a failed write is tried again on the next
        // call.
        state.compilationsKept = compiledPipelineCompilations();
    } else if (!state.warned) {
        // Tried again after later runs, but said once.
        state.warned = true;
        sendMessage(Warning, title, "Could not keep the pipeline cache in " + state.file.string() + ": " + failure);
    }
}

void closePipelineCache()
{
    OpenCache& state = openCache();
    if (state.cache != VK_NULL_HANDLE && !graphicsEnded())
        vkDestroyPipelineCache(getDevice(), state.cache, nullptr);
    // Resetting the whole state also clears the writer, identity and count, so openPipelineCache's
    // guard lets it create a fresh cache.
    state = OpenCache{};
}
