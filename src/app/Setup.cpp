/*
 * Brings the application up in a fixed order: paths, log file, parameters, graphics and interface,
 * then the licence and letter screens, then the interface assets behind a loading screen. It ends
 * by hiding the window and freeing the minimal resources. loadAssets walks a table of steps and
 * draws one frame before each load. createLogFile makes this process's log file once, under the
 * name makeLogFileName builds.
 */
#include "app/Setup.h"

#include "app/AppWindow.h"
#include "app/EulaStep.h"
#include "app/Letters.h"
#include "app/LoadingScreen.h"
#include "app/OperationResultWindow.h"
#include "core/AppState.h"
#include "core/EarlierLogLines.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/SystemInformation.h"
#include "core/Time.h"
#include "core/Version.h"
#include "gpu/VulkanContext.h"
#include "interface/GhostPreviews.h"
#include "interface/InterfaceElements.h"
#include "interface/InterfaceStyle.h"
#include "interface/InterfaceWindow.h"
#include "interface/MinimalResources.h"
#include "persistence/Templates.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/TextureFolder.h"
#include "pipeline/TextureRegistries.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

namespace {

// One entry of the loading table: the caption, the fraction passed with it to loadingScreenFrame,
// and the work run after that frame.
struct LoadingStep {
    const char* text;
    // The table's fractions rise from 0.25 to 1.0; the last one is passed just before the
    // templates load.
    float fraction;
    void (*load)();
};

// Each load is preceded by one loading-screen frame naming it.
constexpr LoadingStep loadingSteps[] = {
    {"Interface Backgrounds", 0.25f, [] { getGuiBackgrounds(); }},
    {"Interface Elements", 0.3f, [] { getInterfaceElements(); }},
    {"Lens Textures", 0.35f, [] { getLensTextures(); }},
    {"Smudge Textures", 0.65f, [] { getSmudgeTextures(); }},
    {"Loading Templates", 1.0f,
     [] {
         loadTemplates();
         loadGhostPreviews(getGhostTextureMap());
     }},
};

void loadAssets()
{
    // A steady clock, so a change of the wall clock during the loads does not alter the reported
    // time.
    const auto start = std::chrono::steady_clock::now();
    for (const LoadingStep& step : loadingSteps) {
        loadingScreenFrame(step.text, step.fraction);
        step.load();
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    sendMessage(Info, "Setup", "All assets loaded in " + std::to_string(elapsed.count()) + "ms.");
}

} // namespace

bool runSetup(std::string rootFolder)
{
    AppState& app = getAppState();
    if (app.setupDone)
        return true;
    if (!bringUpPaths(rootFolder)) {
        // A host then says "Please read the log": while the log folder is
        // there, the log is made and holds what the check reported.
        std::error_code error;
        // The error_code overload returns false instead of throwing, so an unreadable folder just
        // skips the log.
        if (!logDirectory.empty() && std::filesystem::is_directory(logDirectory, error)) {
            createLogFile();
            writeEarlierLogLines();
        }
        return false;
    }
    // Makes no new file when the failed-paths branch of an earlier call already made one.
    createLogFile();
    logSystemInformation();
    bringUpParameters(true);
    // Without the window, the device and the interface on them there is
    // nothing to draw the licence, letter and loading screens on.
    if (!bringUpGraphics() || !setupImGui())
        return false;
    applyInterfaceStyle();
    installOperationResultWindows();
    getMinimalResources();
    showHiddenWindow();

    // If a screen is closed, setup stops with setupDone still false, so a later call runs the
    // whole sequence again.
    if (!runEulaStep()) {
        sendMessage(ErrorPopup, "Setup", "The EULA needs to be accepted!");
        return false;
    }
    if (!runLetterStep()) {
        sendMessage(ErrorPopup, "Setup (letter)", "The letter needs to be read!");
        return false;
    }
    sendMessage(Success, "Setup", "Letter read successfully!");

    loadAssets();
    sendMessage(Success, "Glimmerdrome", "Setup successful!");
    app.setupDone = true;

    hideWindow();
    // The device must be idle before the minimal resources are destroyed, since frames already
    // submitted may still use them.
    vkDeviceWaitIdle(getDevice());
    destroyMinimalResources(getMinimalResources());
    return true;
}

void createLogFile()
{
    static bool created = false;
    if (created)
        return;
    // Marked before the attempt, so a creation that fails is not tried again.
    created = true;

    AppState& app = getAppState();
    app.logFileName = makeLogFileName();
    const std::filesystem::path path = logDirectory / app.logFileName;
    // Opening with trunc creates an empty file, or empties a file of the same name; the stream is
    // closed at once.
    std::ofstream(path, std::ios::out | std::ios::trunc).close();

    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(path, error);
    // A missing file means the write failed and is left to the popup below; any other status error
    // is logged as well.
    if (error && error != std::errc::no_such_file_or_directory)
        sendMessage(Warning, "Log File", "Could not read the status of " + path.string() + ": " + error.message());
    if (!exists)
        sendMessage(WarningPopup, "Log File",
            "It appears that Glimmerdrome does not have file writing permissions. "
            "The software needs permissions to read and write files from its own directory: "
                + rootPath.string() + ", " + " please make sure that"
                + " the user running Glimmerdrome can read and write in this folder!");
}

std::string makeLogFileName()
{
    // The ticks become whole seconds, used as a time_t for localtime_r.
    const time_t seconds = static_cast<time_t>(currentTimeTicks() / ticksPerSecond);
    struct tm local {};
    // This zero pattern stays in the name when localtime_r fails.
    char stamp[64] = "0000y-00m-00d_00h-00m-00s";
    if (localtime_r(&seconds, &local))
        std::strftime(stamp, sizeof stamp, "%Yy-%mm-%dd_%Hh-%Mm-%Ss", &local);
    return getAppState().logFilePrefix + glimmerdromeVersion + "_" + stamp + ".txt";
}
