// glimmerdrome_pipelinebench: times "Composite" renders of the default
// project and prints, for each resolution and ghost count, the first render,
// the median of the warm renders, a split by stage, the textures made by warm
// renders and the device memory held.
//
//   glimmerdrome_pipelinebench [--root DIR] [--runs N] [--resolutions WxH,...]
//                              [--ghosts default,0,20]
//
// A render ends when the device is idle. The stage split comes from
// timestamps the graphics queue writes after each stage's work (a stage's GPU
// figure therefore includes time the GPU waited for the CPU to record) and
// from the CPU wall time between the stage's start and end. Needs a display
// for the device (run it under xvfb-run).

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/GpuTimestampsVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/Pipeline.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef GLIMMERDROME_DEFAULT_ROOT
#define GLIMMERDROME_DEFAULT_ROOT ""
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::filesystem::path root = GLIMMERDROME_DEFAULT_ROOT;
    int runs = 5;
    std::vector<std::pair<int, int>> resolutions = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    std::vector<std::string> ghostSets = {"default", "0", "20"};
};

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            items.push_back(item);
    return items;
}

std::optional<Options> parseArguments(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "unknown or incomplete argument " << argument << "\n";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (argument == "--root") {
            options.root = value;
        } else if (argument == "--runs") {
            options.runs = std::atoi(value.c_str());
            if (options.runs < 1) {
                std::cerr << "--runs takes a count of at least 1\n";
                return std::nullopt;
            }
        } else if (argument == "--resolutions") {
            options.resolutions.clear();
            for (const std::string& item : splitList(value)) {
                int width = 0, height = 0;
                char separator = 0;
                if (std::sscanf(item.c_str(), "%d%c%d", &width, &separator, &height) != 3 || separator != 'x' ||
                    width < 1 || height < 1) {
                    std::cerr << "--resolutions takes WIDTHxHEIGHT items, for example 1920x1080\n";
                    return std::nullopt;
                }
                options.resolutions.push_back({width, height});
            }
        } else if (argument == "--ghosts") {
            options.ghostSets = splitList(value);
            for (const std::string& item : options.ghostSets) {
                if (item != "default" && item.find_first_not_of("0123456789") != std::string::npos) {
                    std::cerr << "--ghosts takes \"default\" or ghost counts\n";
                    return std::nullopt;
                }
            }
        } else {
            std::cerr << "unknown argument " << argument << "\n";
            return std::nullopt;
        }
    }
    if (options.resolutions.empty() || options.ghostSets.empty()) {
        std::cerr << "nothing to measure\n";
        return std::nullopt;
    }
    return options;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string mebibytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// The stages that "Composite" runs, in run order, with the names printed.
const std::vector<std::pair<int, const char*>> measuredStages = {
    {StageCamera, "Camera"}, {StageFlareGeneration, "Flare Generation"},
    {StageFlaremap, "Flaremap"}, {StageGlow, "Glow"},
    {StageLensDirt, "Lens Dirt"}, {StageGhosts, "Ghosts"},
    {StageComposite, "Composite"},
};

// One render's figures.
struct RenderFigures {
    double wallMs = 0.0;
    std::map<int, double> stageCpuMs;
    std::map<int, double> stageGpuMs;
    int texturesCreated = 0;
};

// Watches one render through the stage hook: CPU wall time of each stage
// and GPU timestamps at each stage's start and end.
class StageRecorder {
public:
    explicit StageRecorder(GpuTimestampsVK& timestamps) : timestamps(timestamps) {}

    void begin()
    {
        timestamps.reset();
        startMarks.clear();
        endMarks.clear();
        figures = RenderFigures{};
    }

    void observe(int stage, bool starting)
    {
        const Clock::time_point now = Clock::now();
        if (starting) {
            cpuStart[stage] = now;
            startMarks[stage] = timestamps.mark();
        } else {
            figures.stageCpuMs[stage] = milliseconds(now - cpuStart[stage]);
            endMarks[stage] = timestamps.mark();
        }
    }

    // After the device is idle.
    RenderFigures finish()
    {
        const std::vector<double> times = timestamps.readMilliseconds();
        for (const auto& [stage, start] : startMarks) {
            const auto end = endMarks.find(stage);
            if (start >= 0 && end != endMarks.end() && end->second >= 0 &&
                static_cast<size_t>(end->second) < times.size())
                figures.stageGpuMs[stage] = times[static_cast<size_t>(end->second)] - times[static_cast<size_t>(start)];
        }
        return figures;
    }

private:
    GpuTimestampsVK& timestamps;
    std::map<int, Clock::time_point> cpuStart;
    std::map<int, int> startMarks;
    std::map<int, int> endMarks;
    RenderFigures figures;
};

RenderFigures renderComposite(StageRecorder& recorder)
{
    recorder.begin();
    const int texturesBefore = TextureVK::constructedCount();
    const Clock::time_point start = Clock::now();
    getAppState().renderRequested = true;
    runPipeline();
    vkDeviceWaitIdle(getDevice());
    const Clock::time_point end = Clock::now();
    RenderFigures figures = recorder.finish();
    figures.wallMs = milliseconds(end - start);
    figures.texturesCreated = TextureVK::constructedCount() - texturesBefore;
    return figures;
}

GhostGroup ghostSet(const GhostGroup& defaults, const std::string& which)
{
    if (which == "default")
        return defaults;
    GhostGroup group = defaults;
    group.clearGhosts();
    const size_t count = static_cast<size_t>(std::atoi(which.c_str()));
    for (size_t i = 0; i < count && !defaults.ghosts.empty(); ++i)
        group.addGhost(std::make_shared<Ghost>(*defaults.ghosts[i % defaults.ghosts.size()]));
    return group;
}

bool deviceHasExtension(const char* name)
{
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(getPhysicalDevice(), nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(getPhysicalDevice(), nullptr, &count, extensions.data());
    return std::any_of(extensions.begin(), extensions.end(),
                       [name](const VkExtensionProperties& e) { return std::string(e.extensionName) == name; });
}

void printDevice(const GpuTimestampsVK& timestamps)
{
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(getPhysicalDevice(), &properties);
    std::printf("device: %s (Vulkan %u.%u)\n", properties.deviceName, VK_API_VERSION_MAJOR(properties.apiVersion),
                VK_API_VERSION_MINOR(properties.apiVersion));
    std::printf("queues: compute work on %s\n",
                useGraphicsQueueForCompute() || getComputeQueue() == getGraphicsQueue()
                    ? "the graphics queue (stage marks bracket all work)"
                    : "a queue of its own (stage marks on the graphics queue miss it)");
    if (timestamps.isSupported())
        std::printf("timestamps: %u valid bits, period %.3f ns\n", timestamps.getValidBits(),
                    timestamps.getPeriodNanoseconds());
    else
        std::printf("timestamps: none on the graphics queue; GPU stage figures are left out\n");

    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(getPhysicalDevice(), &memory);
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
        std::printf("memory heap %u: %s%s\n", i, mebibytes(memory.memoryHeaps[i].size).c_str(),
                    (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) ? " (device local)" : "");
    if (!deviceHasExtension(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME))
        std::printf("memory budget: the device does not offer %s\n", VK_EXT_MEMORY_BUDGET_EXTENSION_NAME);
}

void printBudget(const char* when)
{
    if (!deviceHasExtension(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME))
        return;
    VkPhysicalDeviceMemoryBudgetPropertiesEXT budget{};
    budget.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT;
    VkPhysicalDeviceMemoryProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2;
    properties.pNext = &budget;
    vkGetPhysicalDeviceMemoryProperties2(getPhysicalDevice(), &properties);
    for (uint32_t i = 0; i < properties.memoryProperties.memoryHeapCount; ++i)
        std::printf("  memory budget (%s), heap %u: usage %s of budget %s\n", when, i,
                    mebibytes(budget.heapUsage[i]).c_str(), mebibytes(budget.heapBudget[i]).c_str());
}

struct Summary {
    std::string configuration;
    double firstMs = 0.0;
    double warmMedianMs = 0.0;
    int warmTextures = 0;
    uint64_t peakBytes = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        std::cerr << "usage: glimmerdrome_pipelinebench [--root DIR] [--runs N] [--resolutions WxH,...]\n"
                     "                                  [--ghosts default,0,20]\n";
        return 2;
    }

    double load[3] = {0.0, 0.0, 0.0};
    const int loads = getloadavg(load, 3);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    if (loads == 3)
        std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    if (const char* threads = std::getenv("LP_NUM_THREADS"))
        std::printf("LP_NUM_THREADS=%s\n", threads);

    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << caption << ": " << text << "\n";
    });
    EngineBringUpOptions bringUp;
    bringUp.highBitDepth = false;
    if (!bringUpEngine(options->root, bringUp)) {
        std::cerr << "the engine could not be brought up on " << options->root << "\n";
        return 1;
    }
    GpuTimestampsVK timestamps(4 * static_cast<uint32_t>(measuredStages.size()));
    printDevice(timestamps);
    std::printf("device memory of our objects after bring-up: %s\n",
                mebibytes(deviceMemoryFigures().currentBytes).c_str());
    std::fflush(stdout);

    PipelineParameterManager& parameters = *pipelineParameterManager;
    parameters.outputSelection->value = OutputComposite;
    getAppState().renderContinuously = false;
    const GhostGroup defaults = parameters.ghosts->general->ghostsList->value;
    std::printf("default ghost group \"%s\": %zu ghosts; \"Prevent Tiling\" %s\n", defaults.getName().c_str(),
                defaults.size(), parameters.preventTiling->value ? "on" : "off");

    StageRecorder recorder(timestamps);
    setStageObserver([&recorder](int stage, bool starting) { recorder.observe(stage, starting); });

    std::vector<Summary> summaries;
    bool first = true;
    for (const auto& [width, height] : options->resolutions) {
        for (const std::string& which : options->ghostSets) {
            const GhostGroup group = ghostSet(defaults, which);
            parameters.projectResolution->setValueUnrecorded({width, height, false});
            parameters.ghosts->general->ghostsList->setValueUnrecorded(group);
            char name[96];
            std::snprintf(name, sizeof(name), "%d x %d, %zu ghosts%s", width, height, group.size(),
                          which == "default" ? " (default group)" : "");
            std::printf("\nComposite at %s\n", name);
            resetDeviceMemoryPeak();

            const RenderFigures cold = renderComposite(recorder);
            std::vector<RenderFigures> warm;
            for (int run = 0; run < options->runs; ++run)
                warm.push_back(renderComposite(recorder));

            std::vector<double> warmWall;
            int warmTextures = 0;
            for (const RenderFigures& figures : warm) {
                warmWall.push_back(figures.wallMs);
                warmTextures += figures.texturesCreated;
            }
            const DeviceMemoryFigures memory = deviceMemoryFigures();
            std::printf("  first render%s: %.0f ms (%d textures created)\n",
                        first ? " (cold: the process's first)" : " at this configuration", cold.wallMs,
                        cold.texturesCreated);
            std::printf("  warm renders:");
            for (double ms : warmWall)
                std::printf(" %.0f", ms);
            std::printf(" ms; median %.0f ms\n", median(warmWall));
            std::printf("  textures created in the %d warm renders: %d\n", options->runs, warmTextures);
            std::printf("  device memory of our objects: peak %s, held after %s\n", mebibytes(memory.peakBytes).c_str(),
                        mebibytes(memory.currentBytes).c_str());
            printBudget("after the renders");
            std::printf("  %-18s %12s %12s %12s %12s\n", "stage (ms)", "warm cpu", "warm gpu", "first cpu",
                        "first gpu");
            for (const auto& [stage, stageName] : measuredStages) {
                std::vector<double> cpu, gpu;
                for (const RenderFigures& figures : warm) {
                    if (figures.stageCpuMs.contains(stage))
                        cpu.push_back(figures.stageCpuMs.at(stage));
                    if (figures.stageGpuMs.contains(stage))
                        gpu.push_back(figures.stageGpuMs.at(stage));
                }
                const auto coldOf = [stage](const std::map<int, double>& values) {
                    return values.contains(stage) ? values.at(stage) : 0.0;
                };
                std::printf("  %-18s %12.1f %12.1f %12.1f %12.1f\n", stageName, median(cpu), median(gpu),
                            coldOf(cold.stageCpuMs), coldOf(cold.stageGpuMs));
            }
            std::fflush(stdout);
            summaries.push_back({name, cold.wallMs, median(warmWall), warmTextures, memory.peakBytes});
            first = false;
        }
    }
    setStageObserver({});

    std::printf("\nsummary (Composite; warm = median of %d)\n", options->runs);
    std::printf("  %-38s %10s %10s %14s %14s\n", "configuration", "first ms", "warm ms", "warm textures",
                "peak memory");
    for (const Summary& s : summaries)
        std::printf("  %-38s %10.0f %10.0f %14d %14s\n", s.configuration.c_str(), s.firstMs, s.warmMedianMs,
                    s.warmTextures, mebibytes(s.peakBytes).c_str());
    const uint64_t twoGiB = uint64_t(2) << 30;
    for (const Summary& s : summaries) {
        if (s.configuration.rfind("3840 x 2160", 0) == 0)
            std::printf("  %s: peak %s %s 2 GiB\n", s.configuration.c_str(), mebibytes(s.peakBytes).c_str(),
                        s.peakBytes <= twoGiB ? "fits within" : "EXCEEDS");
    }
    return 0;
}
