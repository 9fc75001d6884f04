#pragma once
// A compositing host of our own for the effect plug-in. It knows the plug-in
// only through the host interface header: it hands out its callbacks and
// suites, keeps the parameters the plug-in adds, owns every handle (malloc
// blocks with lock counts), records every call and reads what the plug-in's
// engine prints while it runs. It never links the engine.

#include "plugin/HostInterface.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

namespace testhost {

struct PluginEntryPoints {
    PF_EffectMainFunction effectMain = nullptr;
    PF_PluginDataEntryFunction dataEntry = nullptr;
    const PF_ResourceRecord* propertyList = nullptr;
};

struct RegistrationCall {
    std::string name;
    std::string matchName;
    std::string category;
    std::string entryPoint;
    int32_t kind = 0;
    int32_t apiMajor = 0;
    int32_t apiMinor = 0;
    int32_t reservedInfo = 0;
    std::string supportUrl;
};

// A message of the engine, read back from its console line.
struct EngineMessage {
    int level = 0; // 1 Info, 2 Success, 3 Warning (popups too), 5 Error, 6 ErrorPopup
    std::string title;
    std::string text;
};

struct MessageBox {
    std::string text;
    std::string caption;
    int kind = 0;
};

// A control as the host keeps it: the definition, and copies of the texts it
// pointed at (they live only during add_param).
struct HostParameter {
    PF_ParamDef def{};
    std::string choiceNames;  // popups
    std::string checkboxText; // checkboxes
    // A point whose value is still its default in per cent of the layer: the
    // host turns it into layer pixels when it first hands it over.
    bool pointInPercent = false;
};

// What the host is and offers; scripts and tests change it before a command.
struct HostConfig {
    std::string hostName = "After Effects";
    std::string hostVersion = "24.0x1";
    int32_t applId = PF_APPL_ID_AFTER_EFFECTS;
    int16_t apiMajor = 13;
    int16_t apiMinor = 28;
    // The plug-in path handed out as UTF-16; empty optional: the loaded file.
    std::optional<std::u16string> pluginPath;
    bool pluginPathFails = false;
    std::set<std::string> missingSuites;
    int failAddParamCall = 0; // the n-th add_param call (from 1) fails
    bool failRegisterUi = false;
    bool failSprintf = false;
    PF_Err hostError = 7; // what a failing host call answers
    int failCheckoutCall = 0; // the n-th checkout_param call (from 1) fails
    // Per render, the n-th call (from 1) of the layer callbacks fails.
    int failCheckoutLayerCall = 0;
    int failCheckoutPixelsCall = 0;
    int failCheckinPixelsCall = 0;
    int failUpdateParamUiCall = 0; // the n-th PF_UpdateParamUI call (from 1) fails
    bool refuseOutput = false; // checkout_output answers hostError
    bool drawingReferenceMissing = false; // PF_GetDrawingReference gives no reference
    bool pixelDataMissing = false;
    bool effectEnabled = true;  // what the advanced item suite answers
    PF_Point mouse{0, 0};       // what the app suite's PF_GetMouse answers
    bool raiseThrows = false; // raising a window throws, after the call is logged
    uintptr_t mainWindow = 4242; // the host's main window  // get_pixel_data8/16 give no pixels
    uint64_t refuseHandlesFrom = 0; // new handles of at least this many bytes fail
    int failCheckinCall = 0;  // the n-th checkin_param call (from 1) fails
    // The effect's layer at full resolution, and the current downsampling.
    int32_t layerWidth = 1920;
    int32_t layerHeight = 1080;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    // Runs on the plug-in's thread each time it has read the plug-in path.
    std::function<void()> afterPluginPath;
    // Runs on the thread that calls exit() for a script's exit step, just
    // before it.
    std::function<void()> atExit;
    // Runs when a script's global set-up step has returned.
    std::function<void()> afterGlobalSetup;
};

// A world of pixels the host owns, in one of its three depths (or any other
// format word), rows padded to rowbytes.
struct HostWorld {
    PF_PixelFormat format = 0;
    PF_EffectWorld world{};
    std::vector<uint8_t> storage;
};
std::shared_ptr<HostWorld> makeWorld(PF_PixelFormat format, int width, int height, int paddingBytes = 0);
int pixelBytes(PF_PixelFormat format);
// A pixel's channels as floats, white 1 (red, green, blue, alpha).
std::array<float, 4> readPixel(const HostWorld& world, int x, int y);
void writePixel(HostWorld& world, int x, int y, const std::array<float, 4>& rgba);
// Straight colours over black, as 8-bit RGBA PNG; false when not written.
bool writeWorldPng(const HostWorld& world, const std::filesystem::path& file);

// One frame as the host renders it: pre-render then render, on the calling
// thread. The host's callbacks log what the plug-in checked out and in.
struct RenderJob {
    PF_LRect request{0, 0, 256, 144};
    std::shared_ptr<HostWorld> output;
    PF_Err preRender = -1;
    PF_Err render = -1;
    PF_OutData out{};
    std::vector<std::string> log;
    std::map<int, int> checkoutIndices; // checkout id -> host index
    std::map<int, PF_RenderRequest> requests;
    PF_LRect resultRect{};
    bool preRenderDataDeleted = false;
    int checkoutLayerCalls = 0;
    int checkoutPixelsCalls = 0;
    int checkinPixelsCalls = 0;
    int pixelsOut = 0; // checked out and not yet in
    // The host's parameters as the render began, and those checked out.
    std::vector<HostParameter> parameters;
    int paramsOut = 0;
    // Changes this render's copy of the table before the commands.
    std::function<void(std::vector<HostParameter>&)> adjustParameters;
    // The effect instance whose table the render reads; -1: the current one.
    int instance = -1;
    // The render command on a thread of its own, apart from the pre-render.
    bool renderOnAnotherThread = false;
    // Runs on the render's thread when the plug-in checks its output out,
    // outside the host's locks.
    std::function<void()> atOutputCheckout;
    // Runs on the render's thread each time the plug-in checks a parameter
    // out, before the host hands it over and outside the host's locks.
    std::function<void()> atParameterCheckout;
};

class TestHost {
public:
    // The host calls back into itself through plain functions: one host at a
    // time.
    TestHost(PluginEntryPoints plugin, std::filesystem::path pluginFile, std::ostream& log);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    HostConfig config;

    // The host's scan: PluginDataEntryFunction2.
    PF_Err registerPlugin();
    // One command with fresh out data; params and extra as given. A command
    // sent while another runs on this thread gets out data of its own.
    PF_Err sendCommand(PF_Cmd cmd, void* extra = nullptr, PF_ParamDef** params = nullptr);
    // A click on a custom control; a control the plug-in marked changed gets
    // the PF_Cmd_USER_CHANGED_PARAM a host sends for it. The click's result.
    PF_Err click(int index);
    PF_Err about() { return sendCommand(PF_Cmd_ABOUT); }
    PF_Err globalSetup() { return sendCommand(PF_Cmd_GLOBAL_SETUP); }
    // Forgets the previous layout, sends PF_Cmd_PARAMS_SETUP and gives every
    // arbitrary-data control a value copied from its default by the plug-in;
    // outData() keeps what the parameter set-up answered.
    PF_Err paramsSetup();

    // Effect instances: each keeps a table of its own; parameters is the
    // current instance's. Selecting another keeps the current table's
    // controls where they are. A new instance has no controls until its
    // parameter set-up.
    void selectInstance(int instance);
    // Removes an instance other than the current one; its values go back
    // through the plug-in.
    void closeInstance(int instance);
    int currentInstance() const { return instance_; }

    // The arbitrary-data callback with the refcon of the control at index
    // (or the given one).
    PF_Err copyHandle(int index, PF_Handle source, PF_Handle* destination, void* refcon = nullptr);
    PF_Err flatSize(int index, PF_Handle handle, uint64_t* size, void* refcon = nullptr);
    PF_Err flatten(int index, PF_Handle handle, uint64_t bufferSize, void* buffer, void* refcon = nullptr);
    PF_Err unflatten(int index, uint64_t size, const void* bytes, PF_Handle* destination, void* refcon = nullptr);
    PF_Err compareHandles(int index, PF_Handle a, PF_Handle b, int32_t* result, void* refcon = nullptr);
    PF_Err disposeHandle(int index, PF_Handle handle, void* refcon = nullptr);
    PF_Err arbitrary(PF_ArbParamsExtra& extra) { return sendCommand(PF_Cmd_ARBITRARY_CALLBACK, &extra); }

    // A "project": every arbitrary-data value flattened into a file, and
    // restored by unflattening them into new values.
    bool saveProject(const std::filesystem::path& file);
    bool restoreProject(const std::filesystem::path& file);

    // Handles of the host's own.
    PF_Handle newHandle(const std::string& bytes, bool lockable = true);
    std::string handleBytes(PF_Handle handle) const;
    uint64_t handleSize(PF_Handle handle) const;
    int lockCalls(PF_Handle handle) const;
    size_t liveHandles() const;
    // Replaces the value of an arbitrary-data control, disposing the old one
    // through the plug-in.
    void setArbitraryValue(int index, PF_Handle handle);

    // Layers by host index: 0 the effect's own layer, then override layers.
    // Assigning one also sets the control's leading word.
    std::map<int, std::shared_ptr<HostWorld>> layers;
    void assignLayer(int index, std::shared_ptr<HostWorld> world);
    // Pre-render and render of one frame; the plug-in's output lands in
    // job.output.
    void renderFrame(RenderJob& job);
    // One frame on the calling thread while another command is being
    // captured (the engine's console goes to that command's capture).
    void renderDetached(RenderJob& job);
    // Every job on a thread of its own, all started together.
    void renderConcurrently(std::vector<RenderJob>& jobs);
    // The engine's console captured once around body: commands it sends on
    // this thread, and renderDetached on others, land in this capture.
    void captured(const char* what, const std::function<void()>& body);
    const HostWorld* findWorld(const PF_EffectWorld* world) const;

    // Problems the host saw: unbalanced locks and suites, bad handles, a
    // return message longer than 255 bytes, handles left at the end.
    std::vector<std::string> problems() const;
    std::vector<std::string> leakReport() const;

    std::vector<std::string> validationMessages() const;
    // Engine messages since the given count whose level, title and text match
    // (an empty title matches any).
    size_t countMessages(int level, const std::string& title, const std::string& text, size_t from = 0) const;

    void printLayout(std::ostream& out) const;

    // The in data of a command, for calling the plug-in's functions directly.
    // The in-data of a command of one instance (-1: the current one).
    PF_InData inData(int instance = -1);
    // The index of the first control with that label, or 0.
    int indexOf(const std::string& label) const;

    const PluginEntryPoints& plugin() const { return plugin_; }
    const std::filesystem::path& pluginFile() const { return pluginFile_; }
    const PF_OutData& outData() const { return outData_; }
    std::string returnMessage() const { return outData_.return_msg; }
    const std::vector<std::string>& returnMessageFormats() const { return sprintfFormats_; }

    std::vector<RegistrationCall> registrations;
    std::vector<HostParameter> parameters; // by host index from 1; [0] is the input layer
    std::vector<PF_CustomUIInfo> customUi;
    int addParamCalls = 0;
    int checkoutCalls = 0;
    int checkinCalls = 0;
    // The drawing suites' calls, in order: "image <w>x<h> row <bytes> layout
    // <n> first <b g r a>", "draw <image> at <x>,<y> opacity <o>",
    // "release <image>".
    std::vector<std::string> drawCalls;
    std::vector<std::pair<int, int32_t>> uiUpdates; // PF_UpdateParamUI: index, ui_flags
    std::vector<int> checkoutLog; // indices of the parameters checked out, in order
    std::vector<EngineMessage> messages;
    std::vector<MessageBox> boxes;
    std::vector<std::string> windowCalls;
    // A copy, for a thread other than the one sending the command.
    std::vector<std::string> windowCallsSoFar() const;
    // Every text written into a return message, in order (a later one
    // overwrites an earlier one in the host's buffer).
    std::vector<std::string> returnMessageTexts;

private:
    friend struct HostCallbacks;

    PF_HandleBlock* findHandle(PF_Handle handle) const;
    void disposeOwned(PF_Handle handle);
    void problem(const std::string& text);
    void readEngineOutput(const std::string& output);
    template <class Call>
    auto capture(const char* what, Call call);
    void forgetParameters();
    std::vector<PF_ParamDef*> parameterPointers();
    PF_Err arbitraryFor(int index, int32_t which, void* refcon, PF_ArbParamsExtra& extra);

    void renderOnThisThread(RenderJob& job);
    PF_Err sendCommandWith(PF_Cmd cmd, void* extra, PF_ParamDef** params, PF_OutData& out);

    int instance_ = 0;
    std::map<int, std::vector<HostParameter>> parkedInstances_;
    // Each instance's effect reference: the address of its own entry, as a
    // host hands every effect a handle of its own.
    std::map<int, char> effectRefs_;

    mutable std::recursive_mutex mutex_;
    // Held by a parameter set-up while it rebuilds the table; renders take
    // their copy under it.
    std::shared_mutex tableMutex_;
    bool capturing_ = false;
    // Values of an earlier table that a running render may still read, with
    // their refcons: disposed once no render runs.
    std::map<PF_Handle, void*> retired_;
    std::atomic<int> detachedRenders_{0};
    std::vector<std::shared_ptr<HostWorld>> outputs_; // output worlds of the renders under way
    PluginEntryPoints plugin_;
    std::filesystem::path pluginFile_;
    std::ostream& log_;
    PF_OutData outData_{};
    std::set<PF_Handle> handles_;
    int checkedOut_ = 0;
    std::map<std::string, int> acquiredSuites_;
    std::vector<std::string> problems_;
    std::vector<std::string> sprintfFormats_;
};

// The loaded file's own path, as UTF-16 the way a host hands it over.
std::u16string utf16FromUtf8(const std::string& text);

} // namespace testhost
