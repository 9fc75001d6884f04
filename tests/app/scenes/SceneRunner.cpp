/*
 * Runs one registered scene of the program in a single process: runScenes looks up the scene named
 * on the command line, builds its runtime root, runs set-up and then alternates interface frames
 * with pipeline runs until the frame loop stops or frameLimit passes. Scenes enter the registry
 * during static initialisation through Registration. Set-up's interface hook installs a
 * ScriptedInput whose per-frame callback first advances the Stage and then calls the scene's
 * script. The Stage tracks which known screen is up and for how many frames, splits a click into a
 * press and a release on the next frame, takes screenshots with the external import tool and
 * records failed checks. The exit code is 1 when any check failed, validation warnings and errors
 * included.
 */
#include "SceneRunner.h"

#include "app/InterfaceFrame.h"
#include "app/Setup.h"
#include "core/Messages.h"
#include "gpu/VulkanContext.h"
#include "interface/InterfaceWindow.h"
#include "pipeline/EngineBringUp.h"
#include "pipeline/Pipeline.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <iostream>
#include <map>
#include <memory>

// Passed to posix_spawnp so import runs with this process's environment.
extern char** environ;

namespace scenes {

// Frames drawn after set-up before a scene counts as hanging.
constexpr int frameLimit = 5000;

namespace {

// The last one drawn in this order wins in beforeFrame, so when the loading screen and the main
// window are both drawn, the main window counts.
constexpr const char* screens[] = {"EULA-Accept", "Letter", "Loading screen", "Main Window"};

std::map<std::string, Scene>& registry()
{
    // A function-local static is built on first use, so Registration objects in other files can
    // add to it during static initialisation whatever their order.
    static std::map<std::string, Scene> scenes;
    return scenes;
}

std::atomic<int> validationProblems{0};
Stage* activeStage = nullptr;
std::unique_ptr<uitest::ScriptedInput> scriptedInput;
const Scene* activeScene = nullptr;

void failScene(const std::string& why)
{
    std::cerr << "scene failed: " << why << "\n";
}

} // namespace

// emplace keeps the first scene of a name: a later registration of the same name is dropped.
Registration::Registration(Scene scene)
{
    std::string name = scene.name;
    registry().emplace(std::move(name), std::move(scene));
}

double Stage::secondsOnScreen() const
{
    return static_cast<double>(SDL_GetTicks64() - screenStart_) / 1000.0;
}

void Stage::click(ImVec2 position)
{
    input_->mouseMove(position);
    input_->mouseDown();
    // beforeFrame releases the button at the start of the next frame, so the press and the release
    // fall in different frames.
    clickStage_ = 1;
}

void Stage::pushEvent(SDL_Event event)
{
    SDL_PushEvent(&event);
}

void Stage::screenshot(const std::string& name)
{
    const std::string path = out + "/" + scene + "-" + name + ".png";
    const char* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
    pid_t child = 0;
    int status = 0;
    // The shot counts as saved only when the spawn succeeded, the child was waited for and it
    // exited normally with status 0.
    const bool saved = posix_spawnp(&child, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0
        && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    check(saved, "screenshot " + path);
    if (saved)
        std::cout << "screenshot: " << path << std::endl;
}

void Stage::finish()
{
    // Later calls do nothing, so a script that calls finish on several frames pushes only one
    // SDL_QUIT.
    if (finished_)
        return;
    finished_ = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    pushEvent(quit);
}

void Stage::check(bool ok, const std::string& what)
{
    if (ok)
        return;
    // A failure is sticky and does not stop the scene: the remaining steps still run and report.
    failed_ = true;
    failScene(what);
}

void Stage::beforeFrame()
{
    ++frame_;
    if (clickStage_ == 1) {
        clickStage_ = 0;
        input_->mouseUp();
    }
    std::string shown;
    for (const char* name : screens) {
        if (uitest::windowDrawnLastFrame(name))
            shown = name;
    }
    // framesOnScreen restarts at 0 on a change and is then raised, so the first frame of a new
    // screen counts as 1; frames with none of the screens drawn are not counted.
    if (shown != screen_) {
        screen_ = shown;
        framesOnScreen_ = 0;
        screenStart_ = SDL_GetTicks64();
    }
    if (!shown.empty())
        ++framesOnScreen_;
}

void runSteps(Stage& stage, const std::vector<Step>& steps, int framesPerStep)
{
    const int frames = stage.framesOnScreen();
    // With ten frames per step, frame 23 is step 2 at frame 3; frames 10 and 20 are frame 0 of
    // their step, where act still runs but set does not.
    const int step = frames / framesPerStep;
    if (step >= static_cast<int>(steps.size())) {
        stage.finish();
        return;
    }
    const Step& current = steps[static_cast<size_t>(step)];
    const int frameInStep = frames % framesPerStep;
    if (frameInStep == 1)
        current.set();
    if (current.act)
        current.act(stage, frameInStep);
    if (frameInStep == framesPerStep - 1) {
        if (current.reached)
            stage.check(current.reached(), std::string("step ") + current.name + " reached its state");
        stage.screenshot(current.name);
    }
}

} // namespace scenes

namespace {

int usage()
{
    // Exit code 2 for a bad command line, apart from 1 for a failed scene.
    std::cerr << "usage: glimmerdrome_scenes <scene> [--out <folder>] | --list\n";
    return 2;
}

bool installScript()
{
    const bool ready = setupImGui();
    // The hook may run more than once; the input and its callback are made only once, and the
    // callback needs activeStage and activeScene, which are set before runSetup.
    if (ready && !scenes::scriptedInput) {
        scenes::scriptedInput = std::make_unique<uitest::ScriptedInput>([](int) {
            scenes::activeStage->beforeFrame();
            if (scenes::activeScene->script)
                scenes::activeScene->script(*scenes::activeStage);
        });
        scenes::activeStage->input_ = scenes::scriptedInput.get();
    }
    return ready;
}

} // namespace

int runScenes(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string name = argv[1];
    if (name == "--list") {
        for (const auto& entry : scenes::registry())
            std::cout << entry.first << "\n";
        return 0;
    }
    std::string out = GLIMMERDROME_TEST_OUTPUT "/scenes";
    // Options come in pairs; a trailing lone argument is ignored because i + 1 must stay below
    // argc.
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--out")
            out = argv[i + 1];
        else
            return usage();
    }
    auto found = scenes::registry().find(name);
    if (found == scenes::registry().end()) {
        std::cerr << "no scene \"" << name << "\"\n";
        return usage();
    }
    const scenes::Scene& scene = found->second;
    scenes::activeScene = &scene;
    scenes::Stage stage;
    stage.scene = name;
    stage.out = out;
    scenes::activeStage = &stage;

    std::filesystem::create_directories(out);
    const std::filesystem::path root = std::filesystem::path(out) / "roots" / name;
    roottest::RuntimeRootOptions options = scene.root;
    // A scene that names no preferences runs with the validation preferences.
    if (!options.preferences)
        options.preferences = roottest::validationPreferences();
    roottest::makeRuntimeRoot(root, options);

    // A box would wait for a click nobody gives.
    setMessageBoxSink([](const std::string& text, const std::string& caption, int) {
        std::cerr << "message box (" << caption << "): " << text << "\n";
    });
    setValidationObserver([](VkDebugUtilsMessageSeverityFlagBitsEXT severity, const std::string& text) {
        if (severity & (VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)) {
            ++scenes::validationProblems;
            std::cerr << "validation: " << text << "\n";
        }
    });
    // The script reaches set-up's own frames from the moment the interface
    // exists.
    setInterfaceSetupHook(installScript);

    const bool ready = runSetup(root.string());
    // Passes when set-up's outcome matches what the scene expects: a scene with setupFails passes
    // here only if set-up failed.
    stage.check(ready != scene.setupFails, ready ? "set-up succeeded" : "set-up failed");
    if (ready) {
        if (scene.prepare)
            scene.prepare();
        // One pipeline run comes before the first interface frame so the first frame already has a
        // result to show.
        runPipeline();
        int frames = 0;
        // The loop ends when runInterfaceFrame returns false, or as a failure after frameLimit
        // frames.
        while (runInterfaceFrame()) {
            runPipeline();
            if (++frames > scenes::frameLimit) {
                stage.check(false, "the scene did not finish");
                break;
            }
        }
    }
    // verify runs even after a failed set-up, and before the validation count is checked.
    if (scene.verify)
        scene.verify(stage, root);
    stage.check(scenes::validationProblems == 0, std::to_string(scenes::validationProblems) + " validation messages");
    // The GPU is waited on before the scripted input is destroyed and the engine is ended.
    if (getDevice() != VK_NULL_HANDLE)
        vkDeviceWaitIdle(getDevice());
    scenes::scriptedInput.reset();
    std::cout << "scene " << name << (stage.failed() ? " failed" : " passed") << " after " << stage.frame() << " frames"
              << std::endl;
    return stage.failed() ? 1 : 0;
}

int main(int argc, char** argv) { return endEngine(runScenes(argc, argv)); }
