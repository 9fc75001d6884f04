#pragma once
// The one process-wide record of the engine's run-time state. Every subsystem
// reads and writes its fields directly through getAppState().

#include "core/Time.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Window;
class Ghost;

using FrameCallback = void (*)();

enum PanelId : int32_t {
    PanelRenderingDevices = 0, PanelParameterChanges, PanelMessages, PanelFullStatistics, PanelGhostPresets,
    PanelSaveGhostAsPreset, PanelSaveGhostGroupAsPreset, PanelPreferences, PanelFeedback, PanelAbout,
    PanelTextureInspector, PanelSearchParameters, PanelProfiler
};

enum FileOperationStatus : int32_t { FileSaved = 0, FileSaveFailed = 1, FileLoaded = 2, FileLoadFailed = 3 };

// A string written by a detached thread while the interface reads it.
class SharedText {
public:
    explicit SharedText(std::string text) : text_(std::move(text)) {}
    std::string get() const
    {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void set(std::string text)
    {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

struct AppState {
    std::string edition = "Standalone";
    std::string eulaText;
    bool eulaAccepted = false;
    std::string logFilePrefix = "Glimmerdrome_log_";
    std::string logFileName = "Untitled_Glimmerdrome_log.txt";
    std::string letterText;
    bool letterDone = false;
    // Read by host render threads while the interface thread may be setting it.
    std::atomic<bool> setupDone = false;
    SDL_Window* window = nullptr;
    uint32_t hideDelayMs = 0;
    FrameCallback frameCallback = nullptr;
    int64_t fileDragEnterTime = std::numeric_limits<int64_t>::min();
    int64_t fileDragEndTime = std::numeric_limits<int64_t>::min();
    int64_t fileDropAppliedTime = std::numeric_limits<int64_t>::min() + ticksPerSecond;
    std::vector<std::filesystem::path> droppedFiles;
    bool renderRequested = true;
    // Ghosts and groups take ids on host render threads and in parameter
    // set-ups at once.
    std::atomic<int32_t> nextObjectId = 0;
    bool renderContinuously = false;
    bool renderGhostPresetsOnce = false;
    bool observerMode = false;
    bool separateComputeQueue = false;
    std::unordered_map<int, bool> openPanels;
    std::vector<float> frameDurations;
    std::vector<float> averageFrameDurations;
    bool isPluginEdition = false;
    // The feedback thread writes these three while the interface reads them.
    std::atomic<bool> showFeedbackResult = false;
    SharedText feedbackResult{"Nothing sent yet. Please check back later."};
    std::atomic<bool> feedbackSent = false;
    std::string projectName = "Untitled.json";
    std::filesystem::path projectDirectory;
    int64_t lastUndoRedoTime = currentTimeTicks();
    int32_t lastFileOperation = FileSaved;
    // The same construction time as lastUndoRedoTime, read once.
    int64_t lastFileOperationTime = lastUndoRedoTime;
    std::shared_ptr<Ghost> ghostToSave;
    std::shared_ptr<Ghost> ghostToDelete;
    bool developerOptions = false;
    bool debugConsole = false;
    bool darkenMainWindow = false;
    std::vector<int32_t> executedStages;
};

AppState& getAppState();
