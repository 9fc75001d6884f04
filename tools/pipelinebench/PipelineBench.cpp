// glimmerdrome_pipelinebench: times "Composite" renders of the default
// project. Three modes:
//
//   steady (the default): for each resolution and ghost count, the first
//     render, the median of the warm renders (nothing changed), the median
//     of renders after the flaremap moved (every stage after it reruns), a
//     split by stage, the textures made by warm renders and the device
//     memory held;
//   --edit: for one parameter of each stage, the render after an edit (the
//     value alternating between two), median and stage split;
//   --cold-start: new processes of this program, each timing bring-up and
//     then its first "Composite", with nothing kept between processes and
//     with what the first of them kept.
//
//   glimmerdrome_pipelinebench [--root DIR] [--runs N] [--resolutions WxH,...]
//                              [--ghosts default,0,20] [--edit | --cold-start]
//                              [--operations]
//
// --operations adds an operation split: every operation then waits for the
// device before the next is recorded, and the time from one operation's end
// to the next one's is charged to the next, by stage and operation name (the
// first use of a pipeline thus carries the driver's compilation of it). The
// renders are slower so, and their own figures are not comparable to runs
// without it; in --cold-start the children print their split.
//
// A render ends when the device is idle. The stage split comes from
// timestamps the graphics queue writes after each stage's work (a stage's GPU
// figure therefore includes time the GPU waited for the CPU to record) and
// from the CPU wall time between the stage's start and end. Needs a display
// for the device (run it under xvfb-run).

#include "benchfigures/BenchFigures.h"
#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/GpuTimestampsVK.h"
#include "gpu/KeptPipelineFile.h"
#include "gpu/OperationInstructions.h"
#include "gpu/OperationObserver.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "gpu/Window.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "parameters/Parameter.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/Pipeline.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef GLIMMERDROME_DEFAULT_ROOT
// Without a build-time root the default is an empty path, so --root then names the project folder.
#define GLIMMERDROME_DEFAULT_ROOT ""
#endif

namespace {

using Clock = std::chrono::steady_clock;
using benchfigures::median;
using benchfigures::milliseconds;

// FirstComposite is the child mode that runColdStart starts with --first-composite; the usage text
// does not list it.
enum class Mode { Steady, Edit, ColdStart, FirstComposite };

struct Options {
    std::filesystem::path root = GLIMMERDROME_DEFAULT_ROOT;
    int runs = 5;
    std::vector<std::pair<int, int>> resolutions = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    // Records whether --resolutions was given, so that non-steady modes can narrow to one default
    // resolution only when it was not.
    bool resolutionsGiven = false;
    std::vector<std::string> ghostSets = {"default", "0", "20"};
    Mode mode = Mode::Steady;
    // Turns on the per-operation timing of OperationSplit.
    bool operations = false;
};

std::vector<std::string> splitList(const std::string& text)
{
    // Empty items are dropped: "a,,b" gives a and b, and an empty text gives no items.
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
    // Mode and --operations flags take no value. Every other argument consumes the next one, so a
    // trailing one without a value is an error. When mode flags repeat, the last wins.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--edit" || argument == "--cold-start" || argument == "--first-composite") {
            options.mode = argument == "--edit"         ? Mode::Edit
                           : argument == "--cold-start" ? Mode::ColdStart
                                                        : Mode::FirstComposite;
            continue;
        }
        if (argument == "--operations") {
            options.operations = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "unknown or incomplete argument " << argument << "\n";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (argument == "--root") {
            options.root = value;
        } else if (argument == "--runs") {
            // atoi gives 0 for non-numeric text, which the check below rejects.
            options.runs = std::atoi(value.c_str());
            if (options.runs < 1) {
                std::cerr << "--runs takes a count of at least 1\n";
                return std::nullopt;
            }
        } else if (argument == "--resolutions") {
            options.resolutions.clear();
            options.resolutionsGiven = true;
            for (const std::string& item : splitList(value)) {
                int width = 0, height = 0;
                char separator = 0;
                // "1920x1080" gives three conversions with separator 'x'. "1920*1080" fails on the
                // separator, and text after the height is not checked.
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
                // Only "default" or plain digit strings pass, so "-1" or "ten" are rejected.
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
    // An edit and a new process are what a person at the window waits for:
    // at one resolution unless others are asked for.
    if (options.mode != Mode::Steady && !options.resolutionsGiven)
        options.resolutions = {{1920, 1080}};
    // For example, --ghosts "," leaves no items and is rejected here.
    if (options.resolutions.empty() || options.ghostSets.empty()) {
        std::cerr << "nothing to measure\n";
        return std::nullopt;
    }
    return options;
}

std::string mebibytes(uint64_t bytes)
{
    char text[32];
    // Bytes become mebibytes with one decimal: 1572864 prints "1.5 MiB".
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

const char* stageName(int stage)
{
    for (const auto& [measured, name] : measuredStages)
        if (measured == stage)
            return name;
    // Stages outside measuredStages share this name in the operation split.
    return "(other)";
}

// The operation split of --operations: observer mode makes each operation
// wait for the device, and the hooks charge the time since the previous
// operation (or the stage's start) to the operation.
class OperationSplit {
public:
    // Called before a batch of renders so that the printed split covers only that batch.
    void reset()
    {
        entries.clear();
        renders = 0;
    }
    void countRender() { ++renders; }
    void stageStarts(const char* name)
    {
        stage = name;
        // Marks the stage start, so that the stage's first operation is charged from here.
        last = Clock::now();
    }
    void operationEnds(const std::string& name)
    {
        const Clock::time_point now = Clock::now();
        // Entries are keyed by stage name and operation name, so one operation used in two stages
        // shows twice.
        Entry& entry = entries[{stage, name}];
        ++entry.count;
        // The charge is the time since the previous operation end or stage start, so CPU work
        // between operations lands on the next one.
        entry.ms += milliseconds(now - last);
        last = now;
    }
    // Per render: operations of at least `floorMs`, largest first.
    void print(const char* indent, double floorMs) const
    {
        std::vector<std::pair<std::pair<std::string, std::string>, Entry>> rows(entries.begin(), entries.end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
        // Totals are divided by the counted renders; 50 ms over 5 renders prints 10 ms. With no
        // counted renders they print as summed.
        const double per = renders > 0 ? 1.0 / renders : 1.0;
        double total = 0.0, shown = 0.0;
        for (const auto& [key, entry] : rows)
            total += entry.ms * per;
        std::printf("%soperation split (ms a render, %d render(s); operations waited for one by one): %.0f ms\n", indent,
                    renders, total);
        for (const auto& [key, entry] : rows) {
            if (entry.ms * per < floorMs)
                continue;
            shown += entry.ms * per;
            std::printf("%s  %-18s %-40s %6.1f ops %8.1f ms\n", indent, key.first.c_str(), key.second.c_str(),
                        entry.count * per, entry.ms * per);
        }
        // The remainder is the per-render time of the rows hidden by the floor.
        std::printf("%s  (operations under %.0f ms: %.1f ms)\n", indent, floorMs, total - shown);
    }

private:
    struct Entry {
        int count = 0;
        double ms = 0.0;
    };
    std::map<std::pair<std::string, std::string>, Entry> entries;
    std::string stage = "(none)";
    // Time before the first stage start is charged from construction, under the stage "(none)".
    Clock::time_point last = Clock::now();
    int renders = 0;
};

// The operation hooks capture nothing and reach the split through this pointer. It stays null
// without --operations, and every caller outside those hooks checks it first.
OperationSplit* activeSplit = nullptr;

void watchOperations(OperationSplit& split)
{
    // The pointer is set before the hooks are installed, so no hook runs while it is null.
    activeSplit = &split;
    claimWindowThread();
    // Per the mode's description above, observer mode makes each operation wait for the device,
    // which is what gives the split its per-operation times.
    getAppState().observerMode = true;
    setOperationResultHooks(
        [](const TextureOperationInstructions& instructions) { activeSplit->operationEnds(instructions.name); },
        [](const ComputeOperationInstructions& instructions) { activeSplit->operationEnds(instructions.name); });
}

// One render's figures.
struct RenderFigures {
    double wallMs = 0.0;
    // Keyed by stage number; a stage that did not run in a render has no entry.
    std::map<int, double> stageCpuMs;
    std::map<int, double> stageGpuMs;
    // Change in TextureVK::constructedCount across the render.
    int texturesCreated = 0;
};

// Watches one render through the stage hook: CPU wall time of each stage
// and GPU timestamps at each stage's start and end.
class StageRecorder {
public:
    explicit StageRecorder(GpuTimestampsVK& timestamps) : timestamps(timestamps) {}

    void begin()
    {
        // Each render starts from a cleared timestamp set, so mark indices and read times refer to
        // this render only.
        timestamps.reset();
        startMarks.clear();
        endMarks.clear();
        figures = RenderFigures{};
    }

    void observe(int stage, bool starting)
    {
        const Clock::time_point now = Clock::now();
        if (starting && activeSplit)
            activeSplit->stageStarts(stageName(stage));
        if (starting) {
            cpuStart[stage] = now;
            // The GPU mark is recorded with the CPU time, so both figures bracket the same stage
            // work.
            startMarks[stage] = timestamps.mark();
        } else {
            figures.stageCpuMs[stage] = milliseconds(now - cpuStart[stage]);
            endMarks[stage] = timestamps.mark();
        }
    }

    // After the device is idle.
    RenderFigures finish()
    {
        // The timestamps can only be read once the device is idle, as renderComposite ensures.
        const std::vector<double> times = timestamps.readMilliseconds();
        for (const auto& [stage, start] : startMarks) {
            const auto end = endMarks.find(stage);
            // A stage without a valid start and end mark gets no GPU figure, and stageMedian then
            // skips it for this render.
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
    // The recorder is reset before the run so that the stage hook's marks belong to this render.
    recorder.begin();
    if (activeSplit)
        activeSplit->countRender();
    const int texturesBefore = TextureVK::constructedCount();
    const Clock::time_point start = Clock::now();
    // The render flag is raised by hand because bring-up turns continuous rendering off.
    getAppState().renderRequested = true;
    runPipeline();
    // Waiting for idle puts the GPU's work inside the wall time and makes the timestamps readable.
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
    // A count copies the default ghosts in turn. With 3 defaults, "7" takes ghosts 0, 1, 2, 0, 1,
    // 2, 0. An empty default group gives no ghosts, and "0" gives an empty group.
    const size_t count = static_cast<size_t>(std::atoi(which.c_str()));
    for (size_t i = 0; i < count && !defaults.ghosts.empty(); ++i)
        group.addGhost(std::make_shared<Ghost>(*defaults.ghosts[i % defaults.ghosts.size()]));
    return group;
}

bool deviceHasExtension(const char* name)
{
    uint32_t count = 0;
    // Vulkan's two-call pattern: the first call gets the count, the second fills the array.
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
    // When compute shares the graphics queue, the stage timestamps cover compute work too;
    // otherwise GPU stage figures leave it out.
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
    // Without this extension printBudget prints nothing, and this line says why.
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
    // The budget struct is chained through pNext, so the same call fills per-heap usage and
    // budget.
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
    double movedMedianMs = 0.0;
    int warmTextures = 0;
    uint64_t peakBytes = 0;
};

// Renders lacking the stage are left out of the median rather than counted as 0.
double stageMedian(const std::vector<RenderFigures>& renders, int stage, bool gpu)
{
    std::vector<double> values;
    for (const RenderFigures& figures : renders) {
        const std::map<int, double>& source = gpu ? figures.stageGpuMs : figures.stageCpuMs;
        if (source.contains(stage))
            values.push_back(source.at(stage));
    }
    return median(values);
}

void runSteady(const Options& options, const GhostGroup& defaults, StageRecorder& recorder)
{
    PipelineParameterManager& parameters = *pipelineParameterManager;
    std::vector<Summary> summaries;
    bool first = true;
    for (const auto& [width, height] : options.resolutions) {
        for (const std::string& which : options.ghostSets) {
            // Every resolution is crossed with every ghost set, each as one configuration.
            const GhostGroup group = ghostSet(defaults, which);
            // Unrecorded sets change the values for the next render, which then reruns what
            // depends on them.
            parameters.projectResolution->setValueUnrecorded({width, height, false});
            parameters.ghosts->general->ghostsList->setValueUnrecorded(group);
            char name[96];
            std::snprintf(name, sizeof(name), "%d x %d, %zu ghosts%s", width, height, group.size(),
                          which == "default" ? " (default group)" : "");
            std::printf("\nComposite at %s\n", name);
            // The memory peak is reset so that each configuration reports its own peak.
            resetDeviceMemoryPeak();

            // The first render at a configuration pays for the changed resolution or ghost count.
            // Only the process's very first render also pays for bring-up leftovers.
            const RenderFigures cold = renderComposite(recorder);
            if (activeSplit)
                activeSplit->reset();
            std::vector<RenderFigures> warm;
            for (int run = 0; run < options.runs; ++run)
                warm.push_back(renderComposite(recorder));
            // The split is copied here so that the moved renders below do not enter the printed
            // warm split.
            const OperationSplit warmSplit = activeSplit ? *activeSplit : OperationSplit();

            // A moved light source reruns every stage that follows the
            // flaremap, each ghost among them: what a host's next frame of a
            // moving light costs.
            const auto position = parameters.flaremap->custom->flaremapPosition;
            const LinkedPair<float> at = position->value;
            std::vector<double> movedWall;
            for (int run = 0; run < options.runs; ++run) {
                // Even runs move the first coordinate by 0.05 and odd runs put it back, so every
                // render sees a change. With 5 runs the position ends moved, which the restore
                // below undoes.
                position->setValueUnrecorded(run % 2 == 0 ? LinkedPair<float>(at.first + 0.05f, at.second) : at);
                movedWall.push_back(renderComposite(recorder).wallMs);
            }
            position->setValueUnrecorded(at);
            // One untimed render at the restored position follows.
            renderComposite(recorder);

            std::vector<double> warmWall;
            int warmTextures = 0;
            for (const RenderFigures& figures : warm) {
                warmWall.push_back(figures.wallMs);
                warmTextures += figures.texturesCreated;
            }
            // Memory is read after the moved renders, so the peak covers them as well.
            const DeviceMemoryFigures memory = deviceMemoryFigures();
            std::printf("  first render%s: %.0f ms (%d textures created)\n",
                        first ? " (cold: the process's first)" : " at this configuration", cold.wallMs,
                        cold.texturesCreated);
            std::printf("  warm renders:");
            for (double ms : warmWall)
                std::printf(" %.0f", ms);
            std::printf(" ms; median %.0f ms\n", median(warmWall));
            std::printf("  renders after the flaremap moved:");
            for (double ms : movedWall)
                std::printf(" %.0f", ms);
            std::printf(" ms; median %.0f ms\n", median(movedWall));
            std::printf("  textures created in the %d warm renders: %d\n", options.runs, warmTextures);
            std::printf("  device memory of our objects: peak %s, held after %s\n", mebibytes(memory.peakBytes).c_str(),
                        mebibytes(memory.currentBytes).c_str());
            printBudget("after the renders");
            std::printf("  %-18s %12s %12s %12s %12s\n", "stage (ms)", "warm cpu", "warm gpu", "first cpu",
                        "first gpu");
            for (const auto& [stage, stageName] : measuredStages) {
                const auto coldOf = [stage](const std::map<int, double>& values) {
                    // Stages missing from the first render print as 0.
                    return values.contains(stage) ? values.at(stage) : 0.0;
                };
                std::printf("  %-18s %12.1f %12.1f %12.1f %12.1f\n", stageName, stageMedian(warm, stage, false),
                            stageMedian(warm, stage, true), coldOf(cold.stageCpuMs), coldOf(cold.stageGpuMs));
            }
            if (activeSplit) {
                std::printf("  warm renders, ");
                warmSplit.print("  ", 1.0);
            }
            std::fflush(stdout);
            summaries.push_back({name, cold.wallMs, median(warmWall), median(movedWall), warmTextures, memory.peakBytes});
            first = false;
        }
    }

    std::printf("\nsummary (Composite; warm = median of %d)\n", options.runs);
    std::printf("  %-38s %10s %10s %12s %14s %14s\n", "configuration", "first ms", "warm ms", "moved ms",
                "warm textures", "peak memory");
    for (const Summary& s : summaries)
        std::printf("  %-38s %10.0f %10.0f %12.0f %14d %14s\n", s.configuration.c_str(), s.firstMs, s.warmMedianMs,
                    s.movedMedianMs, s.warmTextures, mebibytes(s.peakBytes).c_str());
    // 2 << 30 is 2147483648 bytes.
    const uint64_t twoGiB = uint64_t(2) << 30;
    for (const Summary& s : summaries) {
        // rfind at position 0 is a prefix test, so only 3840 × 2160 configurations get the 2 GiB
        // line.
        if (s.configuration.rfind("3840 x 2160", 0) == 0)
            std::printf("  %s: peak %s %s 2 GiB\n", s.configuration.c_str(), mebibytes(s.peakBytes).c_str(),
                        s.peakBytes <= twoGiB ? "fits within" : "EXCEEDS");
    }
}

// One parameter a person might move: the stage it belongs to, its name and
// a setter that puts it at its first (false) or second (true) value.
struct Edit {
    const char* stage;
    std::string parameter;
    // false puts the first value, true the second.
    std::function<void(bool)> set;
};

template <class T> std::function<void(bool)> alternate(std::shared_ptr<Parameter<T>> parameter, T other)
{
    // The first value is whatever the parameter holds when the edit list is built, so set(false)
    // restores the project's state.
    const T first = parameter->value;
    return [parameter, first, other](bool second) { parameter->setValueUnrecorded(second ? other : first); };
}

std::vector<Edit> editsOfDefaultProject()
{
    PipelineParameterManager& p = *pipelineParameterManager;
    std::vector<Edit> edits = {
        {"Camera", "Aperture Blades", alternate(p.camera->aperture->apertureBlades, 6)},
        {"Flare Generation", "Flare Smoothing Amount",
         alternate(p.flareGeneration->processing->flareSmoothingAmount, 0.2f)},
        {"Flaremap", "Flaremap Position",
         alternate(p.flaremap->custom->flaremapPosition, LinkedPair<float>(0.36f, 0.29f))},
        {"Glow", "Glow Brightness", alternate(p.glow->glowBrightness, 1.2f)},
        {"Lens Dirt", "Smudges Brightness", alternate(p.lensDirt->generator->smudges->smudgesBrightness, 0.9f)},
        {"Lens Dirt", "Smudges Seed", alternate(p.lensDirt->generator->smudges->smudgesSeed, 332)},
        {"Lens Dirt", "Dust Particles Seed", alternate(p.lensDirt->generator->dustParticles->dustParticlesSeed, 303)},
        {"Lens Dirt", "Lens Dirt Distortion",
         alternate(p.lensDirt->defocus->appearance->lensDirtDistortion, -0.25f)},
        {"Composite", "Ghosts Brightness", alternate(p.composite->ghostsBrightness, 1.2f)},
    };
    const std::vector<std::shared_ptr<Ghost>> ghosts = p.ghosts->general->ghostsList->value.getGhosts();
    if (!ghosts.empty())
        edits.insert(edits.end() - 1, {"Ghosts", "first ghost's Ghost Offset",
                                       alternate(ghosts.front()->offset, LinkedPair<float>(0.05f, -0.04f))});
    return edits;
}

void runEdits(const Options& options, const GhostGroup& defaults, StageRecorder& recorder)
{
    PipelineParameterManager& parameters = *pipelineParameterManager;
    // Edits are measured on the default ghost group, whatever the steady mode's sets might be.
    parameters.ghosts->general->ghostsList->setValueUnrecorded(defaults);
    for (const auto& [width, height] : options.resolutions) {
        parameters.projectResolution->setValueUnrecorded({width, height, false});
        std::printf("\nComposite at %d x %d, default project (%zu ghosts): the render after one edit\n", width,
                    height, defaults.size());
        std::printf("  each edit moves the parameter to its second value and back, %d times; figures are the\n"
                    "  medians of those %d renders (wall: run start to device idle)\n",
                    options.runs, 2 * options.runs);
        // An untimed render first absorbs the resolution change, so the baseline below holds
        // unchanged renders only.
        renderComposite(recorder);
        std::vector<RenderFigures> unchanged;
        for (int run = 0; run < options.runs; ++run)
            unchanged.push_back(renderComposite(recorder));

        struct Row {
            std::string name;
            std::vector<RenderFigures> renders;
        };
        // The "(no edit)" row gives the cost of a render with nothing changed, for comparison.
        std::vector<Row> rows{{"(no edit)", unchanged}};
        for (const Edit& edit : editsOfDefaultProject()) {
            Row row{std::string(edit.stage) + ": " + edit.parameter, {}};
            if (activeSplit)
                activeSplit->reset();
            for (int run = 0; run < options.runs; ++run) {
                edit.set(true);
                row.renders.push_back(renderComposite(recorder));
                // Setting false after each edited render returns the parameter, so each edit
                // starts from the project's value and edits do not accumulate.
                edit.set(false);
                row.renders.push_back(renderComposite(recorder));
            }
            if (activeSplit) {
                std::printf("  %s: ", row.name.c_str());
                activeSplit->print("  ", 2.0);
            }
            rows.push_back(std::move(row));
        }

        std::printf("  %-44s %8s", "edit", "wall ms");
        // %10.10s cuts names to ten characters, so "Flare Generation" heads its column as "Flare
        // Gene".
        for (const auto& [stage, stageName] : measuredStages)
            std::printf(" %10.10s", stageName);
        std::printf("\n");
        // The same rows print twice, GPU then CPU; the wall column is the same in both.
        for (const char* kind : {"gpu", "cpu"}) {
            const bool gpu = std::string(kind) == "gpu";
            std::printf("  stage split: %s ms (median)\n", kind);
            for (const Row& row : rows) {
                std::vector<double> wall;
                for (const RenderFigures& figures : row.renders)
                    wall.push_back(figures.wallMs);
                std::printf("  %-44s %8.0f", row.name.c_str(), median(wall));
                for (const auto& [stage, stageName] : measuredStages)
                    std::printf(" %10.1f", stageMedian(row.renders, stage, gpu));
                std::printf("\n");
            }
        }
        std::fflush(stdout);
    }
}

// The first Composite of this process, for --cold-start: one line the
// parent reads, then the stage split.
int runFirstComposite(const Options& options, StageRecorder& recorder, double bringUpMs)
{
    // Only the first resolution is used, and runColdStart passes exactly one.
    const auto [width, height] = options.resolutions.front();
    pipelineParameterManager->projectResolution->setValueUnrecorded({width, height, false});
    const RenderFigures first = renderComposite(recorder);
    // This line and the "stage" lines are what firstCompositeProcess returns and runColdStart
    // parses; the stage lines separate name, CPU and GPU ms by '|'.
    std::printf("result %.0f %.0f\n", bringUpMs, first.wallMs);
    for (const auto& [stage, stageName] : measuredStages)
        std::printf("stage %s|%.0f|%.0f\n", stageName, first.stageCpuMs.contains(stage) ? first.stageCpuMs.at(stage) : 0.0,
                    first.stageGpuMs.contains(stage) ? first.stageGpuMs.at(stage) : 0.0);
    if (activeSplit)
        activeSplit->print("split ", 20.0);
    std::fflush(stdout);
    return 0;
}

std::filesystem::path ownExecutable()
{
    std::error_code error;
    // Linux's link to the running program. On error the error_code overload returns an empty path.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

// A process of this program in --first-composite mode, with the driver's
// shader cache in `shaderCache`; its lines, or empty when it failed.
std::vector<std::string> firstCompositeProcess(const Options& options, const std::filesystem::path& shaderCache)
{
    const auto [width, height] = options.resolutions.front();
    // The child gets this program's root, the first resolution and --operations, so it measures
    // what the parent asked for.
    std::string command = "'" + ownExecutable().string() + "' --first-composite --root '" + options.root.string() +
                          "' --resolutions " + std::to_string(width) + "x" + std::to_string(height) +
                          (options.operations ? " --operations" : "");
    // The environment is set in this process and inherited by the popen child, pointing Mesa's
    // shader cache at the chosen folder and removing any setting that turns it off.
    setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    std::vector<std::string> lines;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        // fgets reads at most 511 characters, so a longer line arrives as several entries.
        while (std::fgets(line, sizeof(line), pipe)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        // A nonzero exit discards all lines, which the caller reports as a failed process.
        if (pclose(pipe) != 0)
            lines.clear();
    }
    return lines;
}

int runColdStart(const Options& options)
{
    // The kept pipeline file lives in the project's config folder, and the cases below delete it
    // or leave it.
    const std::filesystem::path keptFile = options.root / "config" / keptPipelineFileName;
    char pattern[] = "/tmp/glimmerdrome-coldstart-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder; the caches live below it and
    // are removed at the end.
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::cerr << "no temporary folder for the driver's shader cache\n";
        return 1;
    }
    const std::filesystem::path temporary = made;
    const auto [width, height] = options.resolutions.front();
    std::printf("\nthe first Composite of a new process at %d x %d, default project\n", width, height);
    std::printf("  bring-up: bringUpEngine; first Composite: from the end of bring-up to the device idle after\n"
                "  the render. \"nothing kept\": an empty driver shader cache and no %s;\n"
                "  \"all kept\": both as the run before left them\n",
                keptFile.filename().c_str());

    struct Case {
        const char* name;
        bool emptyShaderCache;
        bool removeKeptFile;
    };
    // Each case starts one child. "all kept" inherits what the previous child left, both the
    // driver cache and the pipeline file.
    const Case cases[] = {
        {"nothing kept", true, true},
        {"all kept", false, false},
        {"pipeline file kept, driver cache empty", true, false},
        {"driver cache kept, no pipeline file", false, true},
        {"all kept (again)", false, false},
    };
    struct Figures {
        std::string name;
        double bringUp = 0.0, composite = 0.0;
        std::vector<std::string> stages;
        std::vector<std::string> split;
    };
    std::vector<Figures> results;
    int generation = 0;
    std::filesystem::path shaderCache;
    for (const Case& c : cases) {
        std::error_code ignored;
        // A new cache folder is made for the first case and for every case that wants it empty;
        // otherwise the previous one is reused. The cases use shaders0, shaders0, shaders1,
        // shaders1, shaders1.
        if (c.emptyShaderCache || shaderCache.empty()) {
            shaderCache = temporary / ("shaders" + std::to_string(generation++));
            std::filesystem::create_directories(shaderCache, ignored);
        }
        if (c.removeKeptFile)
            std::filesystem::remove(keptFile, ignored);
        const std::vector<std::string> lines = firstCompositeProcess(options, shaderCache);
        Figures figures{c.name, 0.0, 0.0, {}, {}};
        bool found = false;
        for (const std::string& line : lines) {
            // Only a "result" line with both numbers marks the process as having reported; the
            // other prefixes are stripped and kept for printing.
            if (std::sscanf(line.c_str(), "result %lf %lf", &figures.bringUp, &figures.composite) == 2)
                found = true;
            else if (line.rfind("stage ", 0) == 0)
                figures.stages.push_back(line.substr(6));
            else if (line.rfind("split ", 0) == 0)
                figures.split.push_back(line.substr(6));
        }
        if (!found)
            std::printf("  %s: the process failed\n", c.name);
        results.push_back(figures);
    }
    std::error_code ignored;
    // The caches are deleted before printing, so nothing is left in /tmp.
    std::filesystem::remove_all(temporary, ignored);

    std::printf("  %-40s %12s %18s   stage split of the first Composite (cpu/gpu ms)\n", "case", "bring-up ms",
                "first Composite ms");
    for (const Figures& f : results) {
        std::printf("  %-40s %12.0f %18.0f  ", f.name.c_str(), f.bringUp, f.composite);
        for (const std::string& stage : f.stages) {
            // A stage line looks like "Glow|12|8": name, then CPU and GPU ms.
            const size_t bar = stage.find('|');
            const size_t second = stage.find('|', bar + 1);
            std::printf(" %s %s/%s;", stage.substr(0, bar).c_str(), stage.substr(bar + 1, second - bar - 1).c_str(),
                        stage.substr(second + 1).c_str());
        }
        std::printf("\n");
        for (const std::string& line : f.split)
            std::printf("    %s\n", line.c_str());
    }
    return 0;
}

} // namespace

int runPipelineBench(int argc, char** argv)
{
    const std::optional<Options> options = parseArguments(argc, argv);
    // Exit code 2 marks a usage error; failures after parsing return 1.
    if (!options) {
        std::cerr << "usage: glimmerdrome_pipelinebench [--root DIR] [--runs N] [--resolutions WxH,...]\n"
                     "                                  [--ghosts default,0,20] [--edit | --cold-start] [--operations]\n";
        return 2;
    }

    const bool child = options->mode == Mode::FirstComposite;
    // The child skips the host lines, so its output holds little besides what the parent parses.
    if (!child) {
        double load[3] = {0.0, 0.0, 0.0};
        const int loads = getloadavg(load, 3);
        std::printf("cores: %u\n", std::thread::hardware_concurrency());
        if (loads == 3)
            std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
        if (const char* threads = std::getenv("LP_NUM_THREADS"))
            std::printf("LP_NUM_THREADS=%s\n", threads);
    }
    // Cold-start returns before any engine bring-up, so the parent never opens a device and every
    // measured bring-up runs in a child.
    if (options->mode == Mode::ColdStart)
        return runColdStart(*options);

    // Messages go to standard error, keeping standard output for the figures.
    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << caption << ": " << text << "\n";
    });
    EngineBringUpOptions bringUp;
    bringUp.highBitDepth = false;
    // bringUpMs covers bringUpEngine alone; the child reports it with its first render.
    const Clock::time_point bringUpStart = Clock::now();
    if (!bringUpEngine(options->root, bringUp)) {
        std::cerr << "the engine could not be brought up on " << options->root << "\n";
        return 1;
    }
    const double bringUpMs = milliseconds(Clock::now() - bringUpStart);
    // 28 timestamp slots for the seven stages, twice the start and end marks of one render.
    GpuTimestampsVK timestamps(4 * static_cast<uint32_t>(measuredStages.size()));
    PipelineParameterManager& parameters = *pipelineParameterManager;
    parameters.outputSelection->value = OutputComposite;
    // Continuous rendering is off, so the pipeline renders only when renderComposite raises
    // renderRequested.
    getAppState().renderContinuously = false;
    StageRecorder recorder(timestamps);
    OperationSplit split;
    // watchOperations comes before the stage observer, so the first stage start already reaches
    // the split.
    if (options->operations)
        watchOperations(split);
    setStageObserver([&recorder](int stage, bool starting) { recorder.observe(stage, starting); });
    if (child) {
        const int result = runFirstComposite(*options, recorder, bringUpMs);
        // The observer captures recorder, a local, so it is cleared before the function returns.
        setStageObserver({});
        return result;
    }

    printDevice(timestamps);
    std::printf("device memory of our objects after bring-up: %s\n",
                mebibytes(deviceMemoryFigures().currentBytes).c_str());
    const GhostGroup defaults = parameters.ghosts->general->ghostsList->value;
    std::printf("default ghost group \"%s\": %zu ghosts; \"Prevent Tiling\" %s\n", defaults.getName().c_str(),
                defaults.size(), parameters.preventTiling->value ? "on" : "off");
    std::fflush(stdout);

    if (options->mode == Mode::Edit)
        runEdits(*options, defaults, recorder);
    else
        runSteady(*options, defaults, recorder);
    // Cleared for the same reason, before recorder goes out of scope.
    setStageObserver({});

    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average at end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}

// main passes the bench's exit code to endEngine and returns what endEngine gives back.
int main(int argc, char** argv) { return endEngine(runPipelineBench(argc, argv)); }
