// The soak: one test-host process renders many frames on worker threads and
// opens the interface between them, and prints what it holds at the start,
// in the middle and at the end (message list, resident memory, device memory
// from the engine's ledger, live textures), and whether every output was
// finite. Run by scripts/soak.sh under xvfb-run; it prints figures, it judges
// nothing but the renders' results.
//   glimmerdrome_soak [renders] [openings]      (default: 1000 and 20)
// With --in-turn it times 40 small renders of one effect, then of 2 and of 4
// effects (each with a ghost group of its own) rendering in turn, for each
// plug-in file given (default: this build's), each in a process of its own:
//   glimmerdrome_soak --in-turn [plug-in file...]

#include "EngineProbe.h"
#include "HostThreads.h"
#include "PluginFile.h"
#include "TestHost.h"
#include "TestRoot.h"

#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testhost::RenderJob;

constexpr int layerWidth = 256;
constexpr int layerHeight = 144;
constexpr int threadsPerBatch = 4;

double mebibytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

bool finiteOutput(const RenderJob& job)
{
    for (int y = 0; y < job.output->world.height; ++y)
        for (int x = 0; x < job.output->world.width; ++x)
            for (float v : testhost::readPixel(*job.output, x, y))
                if (!std::isfinite(v))
                    return false;
    return true;
}

// Renders of effects in turn, 64x36 each, so that the time goes to what a
// render makes rather than to its pixels.
int timeRendersInTurn(const fs::path& pluginFile)
{
    constexpr int renders = 40;
    constexpr int mostEffects = 4;
    const fs::path root = testhost::makeTestRoot("soak-in-turn");
    const fs::path file = root / "bin" / testhost::pluginFileName;
    if (!pluginFile.empty())
        fs::copy_file(pluginFile, file, fs::copy_options::overwrite_existing);
    std::string error;
    std::optional<testhost::PluginEntryPoints> plugin = testhost::openPluginFile(file, error);
    if (!plugin) {
        std::cerr << "soak: " << error << "\n";
        return 2;
    }
    std::ostream nowhere(nullptr);
    testhost::TestHost host(*plugin, file, nowhere);
    if (host.globalSetup() != PF_Err_NONE || host.paramsSetup() != PF_Err_NONE) {
        std::cerr << "soak: the plug-in could not be set up\n";
        return 2;
    }
    host.config.layerWidth = 64;
    host.config.layerHeight = 36;
    host.assignLayer(0, testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36));
    const int ghosts = host.indexOf("Ghosts List");
    if (ghosts <= 0) {
        std::cerr << "soak: no ghost group control\n";
        return 2;
    }
    nlohmann::json group = nlohmann::json::parse(host.handleBytes(host.parameters.at(ghosts).def.u.arb_d.value).c_str());
    for (int instance = 1; instance < mostEffects; ++instance) {
        host.selectInstance(instance);
        host.paramsSetup();
        group["Group Name"] = "Effect " + std::to_string(instance);
        host.setArbitraryValue(ghosts, host.newHandle(group.dump() + '\0'));
    }
    host.selectInstance(0);

    int failed = 0;
    auto renderOf = [&](int instance) {
        RenderJob job;
        job.request = {0, 0, 64, 36};
        job.output = testhost::makeWorld(PF_PixelFormat_ARGB32, 64, 36);
        job.instance = instance;
        host.renderFrame(job);
        failed += job.render != PF_Err_NONE;
    };
    // Every effect once first: the pipelines compiled at the first render
    // would otherwise go to the first figure.
    for (int instance = 0; instance < mostEffects; ++instance)
        renderOf(instance);
    const size_t messagesBefore = host.messages.size();
    std::string figures = "in turn, " + (pluginFile.empty() ? std::string("this build's plug-in") : pluginFile.string());
    for (int effects : {1, 2, mostEffects}) {
        const auto start = std::chrono::steady_clock::now();
        for (int render = 0; render < renders; ++render)
            renderOf(render % effects);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char figure[96];
        std::snprintf(figure, sizeof figure, " | %d renders of %d effect%s %.2f s", renders, effects,
                      effects == 1 ? "" : "s in turn", seconds);
        figures += figure;
    }
    size_t clears = 0;
    for (size_t i = messagesBefore; i < host.messages.size(); ++i)
        clears += host.messages[i].text.rfind("Cleared ", 0) == 0;
    // The host ends only with its own instance left.
    for (int instance = 1; instance < mostEffects; ++instance)
        host.closeInstance(instance);
    std::printf("%s | caches cleared %zu | failed renders %d\n", figures.c_str(), clears, failed);
    std::printf("in turn: %u cores, load %s\n", std::thread::hardware_concurrency(), loadAverage().c_str());
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

// Each file in a process of its own: two plug-in files in one process would
// share its window system and device.
int timeEachInTurn(const std::vector<std::string>& files)
{
    int status = 0;
    for (const std::string& file : files) {
        std::string self = "/proc/self/exe", flag = "--in-turn", path = file;
        char* arguments[] = {self.data(), flag.data(), path.data(), nullptr};
        pid_t child = 0;
        int waited = 0;
        if (posix_spawn(&child, self.c_str(), nullptr, nullptr, arguments, environ) != 0 ||
            waitpid(child, &waited, 0) != child || !WIFEXITED(waited) || WEXITSTATUS(waited) != 0) {
            std::cerr << "soak: the renders in turn of " << file << " failed\n";
            status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--in-turn") {
        if (argc <= 3)
            return timeRendersInTurn(argc == 3 ? fs::path(argv[2]) : fs::path());
        return timeEachInTurn(std::vector<std::string>(argv + 2, argv + argc));
    }
    const int renders = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int openings = argc > 2 ? std::atoi(argv[2]) : 20;
    setenv("VK_LAYER_ENABLES", "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT", 0);
    const fs::path root = testhost::makeTestRoot("soak");
    const fs::path file = root / "bin" / testhost::pluginFileName;
    std::string error;
    std::optional<testhost::PluginEntryPoints> plugin = testhost::openPluginFile(file, error);
    std::optional<testhost::EngineProbe> probe;
    if (plugin)
        probe = testhost::EngineProbe::open(file, reinterpret_cast<const void*>(plugin->effectMain), error);
    if (!plugin || !probe) {
        std::cerr << "soak: " << error << "\n";
        return 2;
    }
    // The host's own log is long and says nothing here; kept, it would grow
    // with every render and hide what the plug-in holds.
    std::ostream nowhere(nullptr);
    testhost::TestHost host(*plugin, file, nowhere);
    if (host.globalSetup() != PF_Err_NONE || host.paramsSetup() != PF_Err_NONE) {
        std::cerr << "soak: the plug-in could not be set up\n";
        return 2;
    }
    host.config.layerWidth = layerWidth;
    host.config.layerHeight = layerHeight;
    auto layer = testhost::makeWorld(PF_PixelFormat_ARGB32, layerWidth, layerHeight, 8);
    for (int y = 0; y < layerHeight; ++y)
        for (int x = 0; x < layerWidth; ++x)
            testhost::writePixel(*layer, x, y, {x / 255.0f, 0.2f, y / 143.0f, 1.0f});
    host.assignLayer(0, layer);

    const std::array<PF_PixelFormat, 3> formats = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64,
                                                   PF_PixelFormat_ARGB128};
    const int batches = (renders + threadsPerBatch - 1) / threadsPerBatch;
    const int openingEvery = openings > 0 ? std::max(1, batches / openings) : batches + 1;
    size_t messagesAtStart = 0;
    int rendered = 0, failed = 0, notFinite = 0, opened = 0, failedOpenings = 0;
    const auto start = std::chrono::steady_clock::now();

    auto figures = [&](const char* when) {
        testhost::EngineCounters counters = probe->read();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("soak %-6s renders %5d openings %3d | messages %5zu | resident %7.1f MiB | device %7.1f MiB "
                    "(peak %7.1f MiB, %llu allocations) | live textures %4zu | %6.1f s\n",
                    when, rendered, opened, host.messages.size(), mebibytes(testhost::residentBytes()),
                    mebibytes(counters.deviceBytes), mebibytes(counters.devicePeakBytes),
                    static_cast<unsigned long long>(counters.deviceAllocations), counters.liveTextures, seconds);
        std::fflush(stdout);
    };

    testhost::Watchdog watchdog("the soak", std::chrono::seconds(6 * 3600));
    for (int batch = 0; batch < batches; ++batch) {
        std::vector<RenderJob> jobs;
        for (int i = 0; i < threadsPerBatch && rendered + static_cast<int>(jobs.size()) < renders; ++i) {
            RenderJob job;
            // Sizes change, so the output texture is remade now and then.
            const int width = (batch + i) % 5 == 0 ? 160 : 128;
            job.request = {0, 0, width, 72};
            job.output = testhost::makeWorld(formats[(batch + i) % formats.size()], width, 72, 4);
            jobs.push_back(std::move(job));
        }
        host.renderConcurrently(jobs);
        for (const RenderJob& job : jobs) {
            failed += job.preRender != PF_Err_NONE || job.render != PF_Err_NONE || !job.preRenderDataDeleted;
            notFinite += !finiteOutput(job);
        }
        rendered += static_cast<int>(jobs.size());
        if (batch == 0) {
            figures("start");
            messagesAtStart = host.messages.size();
        }
        if (batch == batches / 2)
            figures("middle");
        if ((batch + 1) % openingEvery == 0 && opened < openings) {
            testhost::WindowUser user;
            user.whileOpen = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
            user.start();
            PF_UserChangedParamExtra extra{host.indexOf("Info")};
            failedOpenings += host.sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra) != PF_Err_NONE;
            user.finish();
            ++opened;
        }
    }
    figures("end");
    // What the message list gained after the first batch, by kind.
    std::map<std::string, int> gained;
    for (size_t i = messagesAtStart; i < host.messages.size(); ++i)
        ++gained["(" + host.messages[i].title + ") " + host.messages[i].text.substr(0, 100)];
    for (const auto& [text, count] : gained)
        std::printf("soak: %4d x %s\n", count, text.c_str());

    size_t validation = host.validationMessages().size();
    size_t flooded = host.countMessages(3, "Glimmerdrome", "Too Many Messages, the program will no longer send messages");
    std::printf("soak: %d renders (%d failed, %d with a value not finite), %d openings (%d failed); "
                "validation messages %zu; message list %s; host problems %zu, handles left %zu\n",
                rendered, failed, notFinite, opened, failedOpenings, validation, flooded ? "FLOODED" : "not flooded",
                host.problems().size(), host.leakReport().size());
    std::printf("soak: %u cores, load %s\n", std::thread::hardware_concurrency(), loadAverage().c_str());
    const bool sound = failed == 0 && notFinite == 0 && failedOpenings == 0 && validation == 0 && !flooded &&
                       host.problems().empty() && host.leakReport().empty();
    return sound ? 0 : 1;
}
