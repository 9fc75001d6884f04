// glimmerdrome_interfacebench: what a person at the main window waits for.
// It brings the program up on a fresh runtime root (the build's resources, the
// default project, the licence already accepted) in its 1280 x 720 window and
// drives the program's own loop (runInterfaceFrame, then runPipeline) with
// scripted input, printing:
//
//   - the time from the start of the process to the first presented frame
//     that shows the "Composite";
//   - frame times with no render requested: no panel and every panel open,
//     both layouts, interface scale 1 and 2; with the draw list's size, the
//     image draws, the textures made and the allocations of a frame;
//   - the latency from a recorded edit to the presented frame that first
//     shows the new Composite, split into waiting (the rest of the frame the
//     edit came in), the pipeline run and drawing, for a "Composite" and a
//     "Flare Generation" parameter, first edit and warm;
//   - the memory held (device memory of our objects, live textures,
//     interface descriptors, resident size) after start, with every panel
//     open and along 200 edits and undos.
//
//   glimmerdrome_interfacebench [--frames N] [--edits N] [--root DIR]
//
// A frame ends when the loop's device idle wait after present returns.

#include "benchfigures/BenchFigures.h"
#include "support/RuntimeRoot.h"
#include "support/ScriptedInput.h"

#include "app/InterfaceFrame.h"
#include "app/ParameterSearch.h"
#include "app/Setup.h"
#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Messages.h"
#include "gpu/DeviceMemoryVK.h"
#include "gpu/TextureVK.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceTexture.h"
#include "interface/InterfaceWindow.h"
#include "parameters/GuiParameterManager.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TextureRegistries.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using benchfigures::median;
using benchfigures::milliseconds;
using benchfigures::percentile;
// Set during static initialisation, before main runs, so every figure measured from the start
// includes engine set-up.
const Clock::time_point processStart = Clock::now();

// Relaxed ordering is enough because only the count matters, and it is read as a before-and-after
// difference.
std::atomic<uint64_t> allocations{0};

} // namespace

// Every allocation of the process is counted, C++ and Dear ImGui alike, so a
// frame's own allocations can be read as a difference. The replacement pairs
// malloc with free itself, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // A zero-size request allocates one byte, so each call returns a distinct non-null pointer. A
    // failed malloc throws, as the standard operator new does.
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Goes through operator new, so an array allocation is counted once.
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    // Every delete form frees with free, matching the malloc in operator new.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Once installScript installs it, Dear ImGui's allocations pass through here and join the same
// count; the user-data pointer is not used.
void* countedImGuiAlloc(size_t size, void*)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}

void countedImGuiFree(void* p, void*)
{
    std::free(p);
}

struct Options {
    int frames = 300;
    int edits = 200;
    // No flag sets this: warm edits per case stay at 10.
    int warmEdits = 10;
    std::filesystem::path root = roottest::buildRoot();
};

std::optional<Options> parseArguments(int argc, char** argv)
{
    Options options;
    // Arguments come as flag and value pairs. Example: "--frames 50 --root /tmp/r" gives argc 5
    // and parses. A trailing lone flag makes argc even and fails, and so does any unknown flag.
    // Numbers below 1 become 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string argument = argv[i];
        const std::string value = argv[i + 1];
        if (argument == "--frames")
            options.frames = std::max(1, std::atoi(value.c_str()));
        else if (argument == "--edits")
            options.edits = std::max(1, std::atoi(value.c_str()));
        else if (argument == "--root")
            options.root = value;
        else
            return std::nullopt;
    }
    if (argc % 2 == 0)
        return std::nullopt;
    return options;
}

double mebibytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void printLoad(const char* when)
{
    double load[3] = {0.0, 0.0, 0.0};
    // getloadavg returns how many samples it filled, and nothing is printed unless all three came
    // back.
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
    std::fflush(stdout);
}

uint64_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    // The second field of statm is the resident page count. Example: 50,000 pages of 4,096 bytes
    // are 204,800,000 bytes, about 195.3 MiB. A file that can't be read gives 0.
    statm >> size >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// ---------------------------------------------------------------------------
// One pass of the program's loop, measured.

// The loop's wait after present, timed: what the frame waited for the device.
Clock::duration lastDeviceWait{};
// Installed with setFrameEndWait as the loop's wait after present. interfaceFrame reads
// lastDeviceWait right after the frame as that frame's wait.
void timedDeviceWait()
{
    const Clock::time_point start = Clock::now();
    if (getDevice() != VK_NULL_HANDLE)
        vkDeviceWaitIdle(getDevice());
    lastDeviceWait = Clock::now() - start;
}

// Stages the stage observer saw start, in order. pipelineRun clears it, so after a run it lists
// only that run's stages.
std::vector<int> stagesRun;

// Where a frame's time goes: Dear ImGui's NewFrame starts the building of the
// windows, its Render ends it; recording, submission and present follow.
Clock::time_point newFrameStart;
Clock::time_point renderStart;
// Context hooks that installScript adds; a frame's build time is renderStart minus newFrameStart.
void markNewFrame(ImGuiContext*, ImGuiContextHook*)
{
    newFrameStart = Clock::now();
}
void markRender(ImGuiContext*, ImGuiContextHook*)
{
    renderStart = Clock::now();
}

struct FrameFigures {
    double totalMs = 0.0;
    double deviceWaitMs = 0.0;
    double buildMs = 0.0;
    double recordPresentMs = 0.0;
    int commandLists = 0;
    int vertices = 0;
    int indices = 0;
    int drawCommands = 0;
    int imageDraws = 0;
    // Area covered by the frame's triangles, in window pixels (what the
    // rasteriser shades, overlaps counted), for text and shapes (the font
    // atlas) and for images.
    double fontPixels = 0.0;
    double imagePixels = 0.0;
    int texturesMade = 0;
    uint64_t allocations = 0;
    bool showsComposite = false;
};

// True when a draw command, not a user callback, samples the texture. A null texture or missing
// draw data gives false.
bool drawDataShows(ImTextureID texture)
{
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data || !texture)
        return false;
    for (int i = 0; i < data->CmdListsCount; ++i)
        for (const ImDrawCmd& command : data->CmdLists[i]->CmdBuffer)
            if (command.TextureId == texture && command.UserCallback == nullptr)
                return true;
    return false;
}

// A triangle's area is half the absolute cross product of two of its edges: (0,0), (10,0), (0,10)
// give 0.5 × |10 × 10 − 0 × 0| = 50. Each command's sum is capped at the area of its clip
// rectangle, so a 20 × 2 clip caps it at 40. Commands on the font atlas add to fontPixels and all
// other commands to imagePixels.
void addCoveredArea(const ImDrawData& data, FrameFigures& f)
{
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            if (command.UserCallback)
                continue;
            double area = 0.0;
            // The test k + 2 < ElemCount keeps only whole triangles, and VtxOffset is added to
            // each index as the draw adds it.
            for (unsigned int k = 0; k + 2 < command.ElemCount; k += 3) {
                const ImVec2 a = list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + k]].pos;
                const ImVec2 b = list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + k + 1]].pos;
                const ImVec2 c = list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + k + 2]].pos;
                area += 0.5 * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
            }
            const double clip = std::max(0.0f, command.ClipRect.z - command.ClipRect.x) *
                std::max(0.0f, command.ClipRect.w - command.ClipRect.y);
            area = std::min(area, clip);
            (command.TextureId == font ? f.fontPixels : f.imagePixels) += area;
        }
    }
}

// The draw lists of the last frame that cover the most, by owner window.
void printAreaByList(size_t count)
{
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data)
        return;
    std::vector<std::pair<double, std::string>> lists;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        // A copy of the draw data holding a single list lets addCoveredArea measure each list on
        // its own. The share is in window areas of 1280 × 720.
        ImDrawData one = *data;
        ImDrawList* list = data->CmdLists[i];
        one.CmdLists = &list;
        one.CmdListsCount = 1;
        FrameFigures f;
        addCoveredArea(one, f);
        lists.push_back({(f.fontPixels + f.imagePixels) / (1280.0 * 720.0),
            std::string(list->_OwnerName ? list->_OwnerName : "?") + " (" + std::to_string(list->VtxBuffer.Size) +
                " vertices)"});
    }
    // Sorting through reverse iterators puts the largest share first; equal shares are ordered by
    // the name text.
    std::sort(lists.rbegin(), lists.rend());
    for (size_t i = 0; i < std::min(count, lists.size()); ++i)
        std::printf("      %6.2f  %s\n", lists[i].first, lists[i].second.c_str());
}

ImTextureID compositeTextureId()
{
    const std::shared_ptr<TextureVK> composite = outputSelectionToTexture(OutputComposite);
    // Null when the output selection has no texture, which drawDataShows counts as not shown.
    return composite ? composite->getImGuiTextureId() : nullptr;
}

// Once a frame reports the window closed this stays false, and every frame loop checks it to stop.
bool windowOpen = true;

// One runInterfaceFrame, with what its draw data held.
FrameFigures interfaceFrame()
{
    // Counters are read before and after runInterfaceFrame, so texturesMade and allocations belong
    // to this frame alone. The build time and the wait come from the hooks and from
    // timedDeviceWait of this same frame.
    FrameFigures f;
    const int textures = TextureVK::constructedCount();
    const uint64_t allocated = allocations.load();
    const Clock::time_point start = Clock::now();
    // The frame runs first on every call; once windowOpen is false it stays false.
    windowOpen = runInterfaceFrame() && windowOpen;
    const Clock::time_point end = Clock::now();
    f.totalMs = milliseconds(end - start);
    f.deviceWaitMs = milliseconds(lastDeviceWait);
    f.buildMs = milliseconds(renderStart - newFrameStart);
    // The span from Render to the frame's end holds the device wait, so the wait is subtracted: a
    // 12 ms frame with Render at 5 ms and a 4 ms wait gives 12 − 5 − 4 = 3 ms.
    f.recordPresentMs = milliseconds(end - renderStart) - f.deviceWaitMs;
    f.allocations = allocations.load() - allocated;
    f.texturesMade = TextureVK::constructedCount() - textures;
    if (const ImDrawData* data = ImGui::GetDrawData()) {
        f.commandLists = data->CmdListsCount;
        f.vertices = data->TotalVtxCount;
        f.indices = data->TotalIdxCount;
        for (int i = 0; i < data->CmdListsCount; ++i)
            f.drawCommands += data->CmdLists[i]->CmdBuffer.Size;
        addCoveredArea(*data, f);
    }
    f.imageDraws = lastInterfaceImageDraws();
    f.showsComposite = drawDataShows(compositeTextureId());
    return f;
}

// A pipeline run as the loop makes it; its wall time.
double pipelineRun()
{
    // Cleared before the run, so the stages seen afterwards are this run's.
    stagesRun.clear();
    const Clock::time_point start = Clock::now();
    runPipeline();
    return milliseconds(Clock::now() - start);
}

// ---------------------------------------------------------------------------
// Scripted edits: a change made at the start of a frame, as a widget makes it
// while the frame is built.

std::function<void()> editAtNextFrame;
Clock::time_point editTime;

// Called by the scripted input before each frame, with the int unused. A queued edit runs once,
// stamped with editTime, and is then dropped so the next frame carries none.
void beforeFrame(int)
{
    if (editAtNextFrame) {
        editTime = Clock::now();
        editAtNextFrame();
        editAtNextFrame = nullptr;
    }
}

std::unique_ptr<uitest::ScriptedInput> scriptedInput;

bool installScript()
{
    // Runs as the interface set-up hook. A non-null scriptedInput marks the work done, so a second
    // call adds no second allocator or pair of hooks.
    const bool ready = setupImGui();
    if (ready && !scriptedInput) {
        scriptedInput = std::make_unique<uitest::ScriptedInput>(beforeFrame);
        // Both are malloc and free underneath, as Dear ImGui's own are.
        ImGui::SetAllocatorFunctions(countedImGuiAlloc, countedImGuiFree, nullptr);
        // AddContextHook stores a copy, so one local hook serves both registrations.
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_NewFramePre;
        hook.Callback = markNewFrame;
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
        hook.Type = ImGuiContextHookType_RenderPre;
        hook.Callback = markRender;
        ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
    }
    return ready;
}

// compositeRan tells whether the run after the edit started StageComposite; shown tells whether
// the next frame drew the composite texture.
struct Latency {
    double waitingMs = 0.0;
    double pipelineMs = 0.0;
    double drawingMs = 0.0;
    double totalMs() const { return waitingMs + pipelineMs + drawingMs; }
    bool shown = false;
    bool compositeRan = false;
};

// One edit through the loop: the frame it was made in, the pipeline run
// after it, and frames until one presents the new Composite.
Latency measureEdit(const std::function<void()>& edit)
{
    // waiting runs from editTime, at the start of the edit's frame, to that frame's end; pipeline
    // is the run after it; drawing is the next frame. Example: 8 + 40 + 9 gives a total of 57 ms.
    // The last, untimed pipelineRun matches the loop's run after that frame before the next edit.
    Latency latency;
    editAtNextFrame = edit;
    interfaceFrame();
    const Clock::time_point frameEnd = Clock::now();
    latency.waitingMs = milliseconds(frameEnd - editTime);
    latency.pipelineMs = pipelineRun();
    // Searched among the stages this run started.
    latency.compositeRan = std::find(stagesRun.begin(), stagesRun.end(), static_cast<int>(StageComposite)) !=
        stagesRun.end();
    const Clock::time_point pipelineEnd = Clock::now();
    const FrameFigures shown = interfaceFrame();
    latency.drawingMs = milliseconds(Clock::now() - pipelineEnd);
    latency.shown = shown.showsComposite;
    pipelineRun();
    return latency;
}

// ---------------------------------------------------------------------------

struct Memory {
    uint64_t deviceBytes = 0;
    size_t liveTextures = 0;
    size_t interfaceDescriptors = 0;
    uint64_t residentBytes = 0;
    size_t undoRecords = 0;
};

Memory memoryNow()
{
    Memory m;
    m.deviceBytes = deviceMemoryFigures().currentBytes;
    m.liveTextures = getLiveTextures().size();
    m.interfaceDescriptors = TextureVK::interfaceDescriptorCount();
    m.residentBytes = residentBytes();
    // Undo and redo records both count as history.
    m.undoRecords = undoStack.size() + redoStack.size();
    return m;
}

void printMemory(const char* when, const Memory& m)
{
    std::printf("  %-34s %10.1f %8zu %12zu %10.1f %8zu\n", when, mebibytes(m.deviceBytes), m.liveTextures,
        m.interfaceDescriptors, mebibytes(m.residentBytes), m.undoRecords);
    std::fflush(stdout);
}

void printMemoryHeader()
{
    std::printf("  %-34s %10s %8s %12s %10s %8s\n", "when", "device MiB", "textures", "descriptors", "RSS MiB",
        "history");
}

void openEveryPanel(bool open)
{
    AppState& app = getAppState();
    // After the clear, closed panels have no entry. Opening relies on the panel values from
    // PanelRenderingDevices to PanelProfiler being consecutive.
    app.openPanels.clear();
    if (!open)
        return;
    for (int panel = PanelRenderingDevices; panel <= PanelProfiler; ++panel)
        app.openPanels[panel] = true;
}

struct FrameConfiguration {
    const char* name;
    bool panels;
    bool vertical;
    float scale;
    // Typed into "Search Parameters" (which then walks every parameter).
    const char* searchTerm = "";
};

// Medians of each part over the counted frames, the 95th percentile of totals, and the last
// frame's figures for the per-frame columns.
struct FrameSummary {
    std::string name;
    double medianMs = 0.0;
    double p95Ms = 0.0;
    double deviceWaitMs = 0.0;
    double buildMs = 0.0;
    double recordPresentMs = 0.0;
    FrameFigures last;
    double texturesPerFrame = 0.0;
    double allocationsPerFrame = 0.0;
};

FrameSummary measureFrames(const FrameConfiguration& c, int frames)
{
    openEveryPanel(c.panels);
    // The unrecorded setters keep these switches out of the undo history.
    guiParameterManager->verticalMode->setValueUnrecorded(c.vertical);
    guiParameterManager->interfaceScale->setValueUnrecorded(c.scale);
    setSearchTerm(c.searchTerm);
    // Cleared so that the frames are measured with no render requested; if something requests one
    // meanwhile, a note is printed.
    getAppState().renderRequested = false;
    // Settle: fonts at the new scale, windows placed, panels' first frames.
    for (int i = 0; i < 30 && windowOpen; ++i) {
        interfaceFrame();
        pipelineRun();
    }
    std::vector<double> totals, waits, builds, records;
    FrameSummary summary;
    summary.name = c.name;
    uint64_t textures = 0, allocated = 0;
    for (int i = 0; i < frames && windowOpen; ++i) {
        const FrameFigures f = interfaceFrame();
        pipelineRun();
        totals.push_back(f.totalMs);
        waits.push_back(f.deviceWaitMs);
        builds.push_back(f.buildMs);
        records.push_back(f.recordPresentMs);
        textures += static_cast<uint64_t>(f.texturesMade);
        allocated += f.allocations;
        summary.last = f;
    }
    summary.medianMs = median(totals);
    summary.p95Ms = percentile(totals, 0.95);
    summary.deviceWaitMs = median(waits);
    summary.buildMs = median(builds);
    summary.recordPresentMs = median(records);
    // The divisor is at least 1, so a window closed before the first counted frame gives 0 instead
    // of a division by zero.
    summary.texturesPerFrame = static_cast<double>(textures) / std::max<size_t>(1, totals.size());
    summary.allocationsPerFrame = static_cast<double>(allocated) / std::max<size_t>(1, totals.size());
    if (getAppState().renderRequested)
        std::printf("  (a render was requested during %s)\n", c.name);
    return summary;
}

struct EditCase {
    const char* stage;
    const char* parameter;
    std::function<void(bool)> set;
};

// The parameter's value when this is built becomes first: set(true) applies other and set(false)
// restores first. setValue, unlike setValueUnrecorded, records the change, which the undo loop
// later depends on.
template <class T> std::function<void(bool)> recordedAlternation(std::shared_ptr<Parameter<T>> parameter, T other)
{
    const T first = parameter->value;
    return [parameter, first, other](bool second) { parameter->setValue(second ? other : first); };
}

void printLatency(const char* what, const Latency& l)
{
    // The note tells apart a Composite that did not run from one that ran but whose texture the
    // next frame did not draw.
    std::printf("    %-26s %9.1f %9.1f %9.1f %9.1f %s\n", what, l.waitingMs, l.pipelineMs, l.drawingMs, l.totalMs(),
        !l.compositeRan ? "(Composite did not run)" : l.shown ? "" : "(Composite not in the frame)");
}

} // namespace

int runInterfaceBench(int argc, char** argv)
{
    const std::optional<Options> parsed = parseArguments(argc, argv);
    // Usage errors return 2; set-up failures return 1.
    if (!parsed) {
        std::cerr << "usage: glimmerdrome_interfacebench [--frames N] [--edits N] [--root DIR]\n";
        return 2;
    }
    const Options& options = *parsed;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    printLoad("at start");

    char pattern[] = "/tmp/glimmerdrome-interfacebench-XXXXXX";
    // mkdtemp replaces the X's in pattern in place and creates the folder; it returns null on
    // failure.
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::cerr << "no temporary folder for the runtime root\n";
        return 1;
    }
    const std::filesystem::path temporary = made;
    const std::filesystem::path root = temporary / "root";
    roottest::makeRuntimeRoot(root);
    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << "message box (" << caption << "): " << text << "\n";
    });
    // Every hook and observer is set before runSetup, so set-up itself already goes through them.
    setInterfaceSetupHook(installScript);
    setFrameEndWait(timedDeviceWait);
    setStageObserver([](int stage, bool starting) {
        if (starting)
            stagesRun.push_back(stage);
    });

    if (!runSetup(root.string())) {
        std::cerr << "set-up failed on " << root << "\n";
        return 1;
    }
    // Measured from processStart, so it includes static initialisation as well as set-up.
    const double setupMs = milliseconds(Clock::now() - processStart);
    getAppState().renderContinuously = false;
    // Rendering only on request, with the Composite selected as output, is what drawDataShows then
    // looks for.
    pipelineParameterManager->outputSelection->setValueUnrecorded(OutputComposite);

    // The program's loop starts with a pipeline run.
    const double firstRunMs = pipelineRun();
    int framesToComposite = 0;
    // Alternates frame and pipeline run as the loop does, for at most 100 frames, until a frame
    // draws the Composite; the count includes that frame.
    for (FrameFigures f; windowOpen && framesToComposite < 100;) {
        f = interfaceFrame();
        ++framesToComposite;
        if (f.showsComposite)
            break;
        pipelineRun();
    }
    const double firstCompositeMs = milliseconds(Clock::now() - processStart);
    int width = 0, height = 0;
    SDL_GetWindowSize(getAppState().window, &width, &height);
    std::printf("window: %d x %d; project resolution %d x %d\n", width, height,
        pipelineParameterManager->projectResolution->value.first, pipelineParameterManager->projectResolution->value.second);
    std::printf("\nstart to the first Composite on screen: %.0f ms (set-up %.0f ms, first pipeline run %.0f ms, "
                "%d frame(s))\n",
        firstCompositeMs, setupMs, firstRunMs, framesToComposite);
    std::fflush(stdout);

    std::printf("\nmemory held\n");
    printMemoryHeader();
    printMemory("after start", memoryNow());

    // Edits, no panel open, row layout, scale 1.
    PipelineParameterManager& p = *pipelineParameterManager;
    // Each alternation captures the parameter's current value, so set(false) returns to the state
    // after start.
    const std::vector<EditCase> edits = {
        {"Composite", "Ghosts Brightness", recordedAlternation(p.composite->ghostsBrightness, 1.2f)},
        {"Flare Generation", "Flare Smoothing Amount",
            recordedAlternation(p.flareGeneration->processing->flareSmoothingAmount, 0.2f)},
    };
    std::printf("\nedit to display (ms): waiting = rest of the frame the edit came in, pipeline = the run after it,\n"
                "drawing = the frame that presents the new Composite\n");
    std::printf("    %-26s %9s %9s %9s %9s\n", "", "waiting", "pipeline", "drawing", "total");
    struct EditSummary {
        std::string name;
        Latency first;
        Latency warm;
        double warmPipelineMs = 0.0;
    };
    std::vector<EditSummary> editSummaries;
    for (const EditCase& edit : edits) {
        std::printf("  %s: %s\n", edit.stage, edit.parameter);
        EditSummary summary;
        summary.name = std::string(edit.stage) + ": " + edit.parameter;
        // The first edit applies the other value. Warm edits then alternate starting from first,
        // so each is a real change: with 10 warm edits, i = 0 sets first, i = 1 other, and i = 9
        // other.
        summary.first = measureEdit([&] { edit.set(true); });
        printLatency("first edit after start", summary.first);
        std::vector<double> waiting, pipeline, drawing, totals;
        for (int i = 0; i < options.warmEdits; ++i) {
            const bool second = i % 2 == 1;
            const Latency l = measureEdit([&] { edit.set(second); });
            waiting.push_back(l.waitingMs);
            pipeline.push_back(l.pipelineMs);
            drawing.push_back(l.drawingMs);
            totals.push_back(l.totalMs());
            // shown and compositeRan come from the last warm edit.
            summary.warm.shown = l.shown;
            summary.warm.compositeRan = l.compositeRan;
        }
        // Restores the starting value; the frame and run after it show that value before the next
        // case.
        edit.set(false);
        interfaceFrame();
        pipelineRun();
        summary.warm.waitingMs = median(waiting);
        summary.warm.pipelineMs = median(pipeline);
        summary.warm.drawingMs = median(drawing);
        // Equal to warm.pipelineMs; kept for the bound in the summary.
        summary.warmPipelineMs = median(pipeline);
        printLatency("warm (median of each part)", summary.warm);
        std::printf("    %-26s %39.1f\n", "warm (median of totals)", median(totals));
        editSummaries.push_back(summary);
        std::fflush(stdout);
    }

    std::printf("\nframe time, no render requested (%d frames each; ms)\n", options.frames);
    const std::vector<FrameConfiguration> configurations = {
        {"no panel, rows, scale 1", false, false, 1.0f},
        {"every panel, rows, scale 1", true, false, 1.0f},
        {"no panel, vertical, scale 1", false, true, 1.0f},
        {"every panel, vertical, scale 1", true, true, 1.0f},
        {"no panel, rows, scale 2", false, false, 2.0f},
        {"every panel, rows, scale 2", true, false, 2.0f},
        {"no panel, vertical, scale 2", false, true, 2.0f},
        {"every panel, vertical, scale 2", true, true, 2.0f},
        {"every panel, rows, 1, searching", true, false, 1.0f, "brightness"},
    };
    std::printf("  %-32s %7s %7s %7s %7s %7s %6s %7s %8s %6s %6s %8s %8s\n", "configuration", "median", "p95",
        "build", "rec+pr", "gpu wt", "lists", "cmds", "vertices", "images", "tex/f", "allocs/f", "windows");
    std::vector<FrameSummary> frameSummaries;
    std::optional<Memory> panelsMemory;
    for (const FrameConfiguration& c : configurations) {
        const FrameSummary s = measureFrames(c, options.frames);
        int windows = 0;
        // Counts the panels still open after the frames, which can differ from what openEveryPanel
        // set.
        for (int panel = PanelRenderingDevices; panel <= PanelProfiler; ++panel)
            windows += getAppState().openPanels[panel] ? 1 : 0;
        std::printf("  %-32s %7.1f %7.1f %7.1f %7.1f %7.1f %6d %7d %8d %6d %6.2f %8.0f %8d\n", s.name.c_str(),
            s.medianMs, s.p95Ms, s.buildMs, s.recordPresentMs, s.deviceWaitMs, s.last.commandLists, s.last.drawCommands, s.last.vertices, s.last.imageDraws,
            s.texturesPerFrame, s.allocationsPerFrame, windows);
        std::fflush(stdout);
        frameSummaries.push_back(s);
        // Only the first configuration with every panel, rows and scale 1 prints the coverage list
        // and records memory. The print comes before panelsMemory is set, so both checks pass for
        // it, and the later searching configuration, with the same switches, skips both.
        if (c.panels && !c.vertical && c.scale == 1.0f && !panelsMemory) {
            std::printf("    covering the most (window areas):\n");
            printAreaByList(12);
        }
        if (c.panels && !c.vertical && c.scale == 1.0f && !panelsMemory)
            panelsMemory = memoryNow();
    }
    std::printf("  covered area of the last frame, in window areas (1280 x 720 = 1): text and shapes / images\n");
    for (const FrameSummary& s : frameSummaries)
        std::printf("  %-32s %6.2f / %6.2f\n", s.name.c_str(), s.last.fontPixels / (1280.0 * 720.0),
            s.last.imagePixels / (1280.0 * 720.0));
    std::printf("  (build: Dear ImGui's NewFrame to Render, the windows built; rec+pr: recording, submission and\n"
                "  present; gpu wt: the device idle wait after present; lists, cmds, vertices, images: the last frame's\n"
                "  draw lists, draw commands, vertices and image draws; panels still open: windows)\n");

    // Back to the plain window for the edits.
    openEveryPanel(false);
    setSearchTerm("");
    guiParameterManager->verticalMode->setValueUnrecorded(false);
    guiParameterManager->interfaceScale->setValueUnrecorded(1.0f);
    // Ten frames and runs settle the plain window after the reset.
    for (int i = 0; i < 10; ++i) {
        interfaceFrame();
        pipelineRun();
    }

    std::printf("\nmemory held\n");
    printMemoryHeader();
    if (panelsMemory)
        printMemory("every panel open", *panelsMemory);
    const Memory beforeEdits = memoryNow();
    printMemory("before the edits", beforeEdits);
    // A reference into edits, which lives until the function returns.
    const std::function<void(bool)>& set = edits.front().set;
    // Each pass makes a recorded edit in one frame and undoes it in the next, with a pipeline run
    // after each. Memory is printed every 50 passes: with the default 200 edits, at 50, 100, 150
    // and 200.
    for (int i = 1; i <= options.edits && windowOpen; ++i) {
        editAtNextFrame = [&] { set(true); };
        interfaceFrame();
        pipelineRun();
        editAtNextFrame = [] { undo(); };
        interfaceFrame();
        pipelineRun();
        if (i % 50 == 0) {
            const std::string when = "after " + std::to_string(i) + " edits and undos";
            printMemory(when.c_str(), memoryNow());
        }
    }
    const Memory afterEdits = memoryNow();
    // The casts to long let the texture and descriptor changes come out negative.
    std::printf("  change over the edits: device %+.1f MiB, textures %+ld, descriptors %+ld, RSS %+.1f MiB\n",
        mebibytes(afterEdits.deviceBytes) - mebibytes(beforeEdits.deviceBytes),
        static_cast<long>(afterEdits.liveTextures) - static_cast<long>(beforeEdits.liveTextures),
        static_cast<long>(afterEdits.interfaceDescriptors) - static_cast<long>(beforeEdits.interfaceDescriptors),
        mebibytes(afterEdits.residentBytes) - mebibytes(beforeEdits.residentBytes));

    std::printf("\nsummary\n");
    std::printf("  start to first Composite on screen: %.0f ms\n", firstCompositeMs);
    for (const FrameSummary& s : frameSummaries)
        std::printf("  frame, %-32s median %6.1f ms, p95 %6.1f ms\n", s.name.c_str(), s.medianMs, s.p95Ms);
    // The first configuration, no panel, rows and scale 1, is the plain frame.
    const double plainFrame = frameSummaries.front().medianMs;
    for (const EditSummary& e : editSummaries) {
        // Example: a warm pipeline run of 40 ms and a plain frame of 8 ms give a bound of 56 ms,
        // so a warm total of 57 ms prints "over".
        const double bound = e.warmPipelineMs + 2.0 * plainFrame;
        std::printf("  edit %-40s first %6.0f ms, warm %6.0f ms (pipeline %.0f + two frames %.0f = %.0f: %s)\n",
            e.name.c_str(), e.first.totalMs(), e.warm.totalMs(), e.warmPipelineMs, 2.0 * plainFrame, bound,
            e.warm.totalMs() <= bound ? "within" : "over");
    }
    printLoad("at end");

    // The device is idle before the scripted input is destroyed and the temporary root removed;
    // errors from the removal are ignored.
    if (getDevice() != VK_NULL_HANDLE)
        vkDeviceWaitIdle(getDevice());
    scriptedInput.reset();
    std::error_code ignored;
    std::filesystem::remove_all(temporary, ignored);
    return 0;
}

// endEngine receives the benchmark's exit code.
int main(int argc, char** argv) { return endEngine(runInterfaceBench(argc, argv)); }
