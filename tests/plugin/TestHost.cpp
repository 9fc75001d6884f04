/*
 * Acts as an in-process host for an effect plug-in in tests. It hands the plug-in suites and
 * callbacks as static functions of HostCallbacks, and those functions reach the one active
 * TestHost through an atomic pointer. The host keeps memory blocks, per-instance parameter tables,
 * layer and output worlds, and records of every call. Commands and renders run inside capture,
 * which sends standard output to a temporary file, parses the engine's console lines from it and
 * checks that suites were released. Renders copy the parameter table under a shared lock and set a
 * thread-local current job that the render callbacks read. A recursive mutex guards shared state,
 * and misuse is recorded as a problem rather than thrown.
 */
#include "TestHost.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <stb_image_write.h>
#include <thread>
#include <cmath>
#include <functional>

// The host's memory blocks; the plug-in only ever sees their addresses.
struct PF_HandleBlock {
    // Allocated with guardBytes extra bytes past size, so data always points at size + guardBytes
    // bytes while the block lives.
    void* data = nullptr;
    uint64_t size = 0;
    // Nesting depth of successful locks; unlock lowers it, and dispose or resize while it is not
    // zero records a problem.
    int locks = 0;
    // Counts every lock call, including refused ones, so a test can see that the plug-in tried to
    // lock.
    int lockCalls = 0;
    // When false, lock counts the call but hands back null without raising locks.
    bool lockable = true;
};

namespace testhost {
namespace {

// Read by render threads while the interface thread sends commands.
std::atomic<TestHost*> activeHost{nullptr};
// Commands under way on this thread: one sent inside another is nested.
thread_local int commandDepth = 0;
// Number of non-NUL bytes that allocateBlock writes after every block's last byte.
constexpr size_t guardBytes = 16;

// Zero-pads to width digits and never cuts a longer value, so hex(255) gives "0x000000FF" and
// hex(255, 12) gives "0x0000000000FF".
std::string hex(uint64_t value, int width = 8)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase << std::setw(width) << std::setfill('0') << value;
    return out.str();
}

// A handle is the block's own address, so this prints that address in 12 hex digits for the log,
// or "null".
std::string handleName(PF_Handle handle)
{
    return handle ? hex(reinterpret_cast<uintptr_t>(handle), 12) : "null";
}

// Reads the most significant byte first, so 0x41424344 gives "ABCD"; a zero byte becomes a NUL
// character inside the string.
std::string fourCharText(int32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xff);
    return text;
}

std::string commandText(PF_Cmd cmd)
{
    switch (cmd) {
    case PF_Cmd_ABOUT: return "ABOUT";
    case PF_Cmd_GLOBAL_SETUP: return "GLOBAL_SETUP";
    case PF_Cmd_PARAMS_SETUP: return "PARAMS_SETUP";
    case PF_Cmd_ARBITRARY_CALLBACK: return "ARBITRARY_CALLBACK";
    case PF_Cmd_SMART_PRE_RENDER: return "SMART_PRE_RENDER";
    case PF_Cmd_SMART_RENDER: return "SMART_RENDER";
    default: return "command " + std::to_string(cmd);
    }
}

std::string parameterTypeText(PF_ParamType type)
{
    switch (type) {
    case PF_Param_LAYER: return "layer";
    case PF_Param_SLIDER: return "slider";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "color";
    case PF_Param_POINT: return "point";
    case PF_Param_POPUP: return "popup";
    case PF_Param_FLOAT_SLIDER: return "float slider";
    case PF_Param_ARBITRARY_DATA: return "arbitrary data";
    case PF_Param_GROUP_START: return "group start";
    case PF_Param_GROUP_END: return "group end";
    default: return "type " + std::to_string(type);
    }
}

// The escape passed in runs from the ESC byte through the closing 'm', as cut out by
// readEngineOutput; only these exact sequences give a level, and any other gives 0.
int levelOfColor(const std::string& escape)
{
    if (escape == "\x1b[36m")
        return 1;
    if (escape == "\x1b[32m")
        return 2;
    if (escape == "\x1b[33m")
        return 3;
    if (escape == "\x1b[31m")
        return 5;
    if (escape == "\x1b[1;31m")
        return 6;
    return 0;
}

} // namespace

// The plain functions the plug-in calls; they reach the active host.
struct HostCallbacks {
    // Dereferences the active host without a check, so each callback needs a host to have been set
    // by a constructor, a command or a render first.
    static TestHost& host() { return *activeHost; }

    // Indented under the "host -> command" line that capture writes, so each callback appears
    // beneath the command that caused it.
    static void log(const std::string& line)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().log_ << "  host <- " << line << "\n";
    }

    // Suites
    static PF_Err acquireSuite(const char* name, int32_t version, const void** suite)
    {
        // A suite is matched on name and version together, and the key joins both, e.g. a name
        // with version 2 is counted under "name 2". A name listed in missingSuites is withheld at
        // every version.
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        std::string key = std::string(name ? name : "") + " " + std::to_string(version);
        *suite = nullptr;
        // A null name finds nothing and falls through to the refusal below, where the key is " "
        // plus the version.
        if (name && !host().config.missingSuites.count(name)) {
            if (std::strcmp(name, PF_HandleSuite2::name) == 0 && version == PF_HandleSuite2::version)
                *suite = &handleSuite;
            else if (std::strcmp(name, PF_HostWindowSuite1::name) == 0 && version == PF_HostWindowSuite1::version)
                *suite = &windowSuite;
            else if (std::strcmp(name, PF_WorldSuite2::name) == 0 && version == PF_WorldSuite2::version)
                *suite = &worldSuite;
            else if (std::strcmp(name, PF_ParamUtilsSuite3::name) == 0 && version == PF_ParamUtilsSuite3::version)
                *suite = &paramUtilsSuite;
            else if (std::strcmp(name, PF_AppSuite6::name) == 0 && version == PF_AppSuite6::version)
                *suite = &appSuite;
            else if (std::strcmp(name, PF_AdvItemSuite1::name) == 0 && version == PF_AdvItemSuite1::version)
                *suite = &advItemSuite;
            else if (std::strcmp(name, PF_EffectCustomUISuite1::name) == 0 && version == PF_EffectCustomUISuite1::version)
                *suite = &customUiSuite;
            else if (std::strcmp(name, DRAWBOT_DrawSuite1::name) == 0 && version == DRAWBOT_DrawSuite1::version)
                *suite = &drawSuite;
            else if (std::strcmp(name, DRAWBOT_SupplierSuite1::name) == 0 && version == DRAWBOT_SupplierSuite1::version)
                *suite = &supplierSuite;
            else if (std::strcmp(name, DRAWBOT_SurfaceSuite2::name) == 0 && version == DRAWBOT_SurfaceSuite2::version)
                *suite = &surfaceSuite;
            else if (std::strcmp(name, DRAWBOT_PathSuite1::name) == 0 && version == DRAWBOT_PathSuite1::version)
                *suite = &pathSuite;
            else if (std::strcmp(name, AEGP_UtilitySuite13::name) == 0 && version == AEGP_UtilitySuite13::version)
                *suite = &utilitySuite;
        }
        // A refusal leaves *suite null, returns the configured host error and is not counted, so
        // the plug-in owes no release for it.
        if (!*suite) {
            log("acquire suite \"" + key + "\": not offered");
            return host().config.hostError;
        }
        // Counts per key; capture expects every count back at zero after the call.
        ++host().acquiredSuites_[key];
        log("acquire suite \"" + key + "\"");
        return PF_Err_NONE;
    }

    // Decrements even for a key that was never acquired, which takes it to -1 and records a
    // problem, as for a refused suite released anyway.
    static PF_Err releaseSuite(const char* name, int32_t version)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        std::string key = std::string(name ? name : "") + " " + std::to_string(version);
        log("release suite \"" + key + "\"");
        if (--host().acquiredSuites_[key] < 0)
            host().problem("suite released more often than acquired: " + key);
        return PF_Err_NONE;
    }

    // Handles
    // Every block carries guard bytes past its end that are not NUL, so that
    // a reader that runs past a handle's size reads text, not a terminator.
    static void* allocateBlock(void* previous, uint64_t size)
    {
        // realloc keeps the old bytes up to the smaller size and leaves previous valid on failure,
        // so the guard is rewritten at the new end on every size change. The bytes gained by
        // growing are left as realloc gives them.
        void* data = std::realloc(previous, size + guardBytes);
        if (data)
            std::memset(static_cast<char*>(data) + size, 'x', guardBytes);
        return data;
    }

    // refuseHandlesFrom of 0 turns refusal off; with a limit of 1024, sizes 1024 and 2000 are
    // refused and 1023 is given. The block's address is the handle, and only handles_ decides
    // which addresses are live.
    static PF_Handle newHandle(uint64_t size)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        if (host().config.refuseHandlesFrom && size >= host().config.refuseHandlesFrom) {
            log("new handle of " + std::to_string(size) + " bytes: refused");
            return nullptr;
        }
        auto* handle = new PF_HandleBlock;
        handle->size = size;
        handle->data = allocateBlock(nullptr, size);
        // Garbage, as a host gives it: nothing may rely on zeros.
        std::memset(handle->data, 0xAB, size);
        host().handles_.insert(handle);
        log("new handle of " + std::to_string(size) + " bytes: " + handleName(handle));
        return handle;
    }

    static void* lockHandle(PF_Handle handle)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        PF_HandleBlock* block = host().findHandle(handle);
        if (!block) {
            host().problem("lock of an unknown handle");
            return nullptr;
        }
        // Counted before the lockable test, so refused locks show in lockCalls but never in locks.
        ++block->lockCalls;
        log("lock " + handleName(handle) + (block->lockable ? "" : ": refused"));
        if (!block->lockable)
            return nullptr;
        ++block->locks;
        return block->data;
    }

    // Logs before the lookup so an unknown handle still appears in the call trace; the count may
    // go negative, which is only recorded.
    static void unlockHandle(PF_Handle handle)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        PF_HandleBlock* block = host().findHandle(handle);
        log("unlock " + handleName(handle));
        if (!block)
            host().problem("unlock of an unknown handle");
        else if (--block->locks < 0)
            host().problem("handle unlocked more often than locked");
    }

    // Frees without calling the plug-in; a block still locked is recorded as a problem and freed
    // anyway.
    static void disposeHandle(PF_Handle handle)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        PF_HandleBlock* block = host().findHandle(handle);
        if (!block) {
            host().problem("dispose of an unknown handle");
            return;
        }
        log("dispose " + handleName(handle));
        if (block->locks != 0)
            host().problem("handle disposed while locked");
        host().disposeOwned(handle);
    }

    static uint64_t handleSize(PF_Handle handle)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        PF_HandleBlock* block = host().findHandle(handle);
        if (!block) {
            host().problem("size of an unknown handle");
            return 0;
        }
        log("size of " + handleName(handle) + ": " + std::to_string(block->size));
        return block->size;
    }

    // Logs before any check, with "null" for a null pointer or a null handle.
    static PF_Err resizeHandle(uint64_t size, PF_Handle* handle)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        log("resize " + handleName(handle ? *handle : nullptr) + " to " + std::to_string(size) + " bytes");
        if (!handle)
            return host().config.hostError;
        // A null handle is treated as a request for a new block, which newHandle may refuse by
        // size.
        if (!*handle) {
            *handle = newHandle(size);
            return PF_Err_NONE;
        }
        PF_HandleBlock* block = host().findHandle(*handle);
        // Moving a locked block would leave the plug-in's locked pointer on freed memory, so such
        // a resize is refused, as is one of an unknown handle.
        if (!block || block->locks != 0) {
            host().problem("resize of an unknown or locked handle");
            return host().config.hostError;
        }
        // On failure the block keeps its old data and size; on success the same handle now points
        // at the moved data.
        void* data = allocateBlock(block->data, size);
        if (!data)
            return PF_Err_OUT_OF_MEMORY;
        block->data = data;
        block->size = size;
        return PF_Err_NONE;
    }

    // Window services
    static PF_Err setOwner(uintptr_t owner, uintptr_t window)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().windowCalls.push_back("owner " + std::to_string(owner) + " of " + std::to_string(window));
        log(host().windowCalls.back());
        return PF_Err_NONE;
    }
    static PF_Err enableWindow(uintptr_t window, PF_Boolean enable)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().windowCalls.push_back((enable ? "enable " : "disable ") + std::to_string(window));
        log(host().windowCalls.back());
        return PF_Err_NONE;
    }
    static PF_Err setForegroundWindow(uintptr_t window)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().windowCalls.push_back("raise " + std::to_string(window));
        log(host().windowCalls.back());
        // The call is already recorded when the exception leaves, so the exception goes through
        // the plug-in's frame.
        if (host().config.raiseThrows)
            throw std::runtime_error("the host could not raise its window");
        return PF_Err_NONE;
    }
    static PF_Err setDarkTitleBar(uintptr_t window, PF_Boolean dark)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().windowCalls.push_back((dark ? "dark title bar " : "light title bar ") + std::to_string(window));
        log(host().windowCalls.back());
        return PF_Err_NONE;
    }
    // Null text or caption is stored and logged as an empty string; kind is kept as given.
    static PF_Err showMessageBox(const char* text, const char* caption, int32_t kind)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().boxes.push_back({text ? text : "", caption ? caption : "", kind});
        log("message box (" + std::string(caption ? caption : "") + "): " + (text ? text : ""));
        return PF_Err_NONE;
    }

    // Utility callbacks
    static int returnMessage(char* buffer, const char* format, ...)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().sprintfFormats_.push_back(format ? format : "");
        log("return message with the format \"" + std::string(format ? format : "") + "\"" +
            (host().config.failSprintf ? ": refused" : ""));
        // A refusal or a null format leaves the buffer untouched and returns -1.
        if (host().config.failSprintf || !format)
            return -1;
        va_list arguments;
        va_start(arguments, format);
        va_list measuring;
        va_copy(measuring, arguments);
        // The text is formatted twice from copies of the same arguments: once to measure with a
        // null buffer, then into a buffer of exactly that length plus a NUL.
        int length = std::vsnprintf(nullptr, 0, format, measuring);
        va_end(measuring);
        std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        if (length > 0)
            std::vsnprintf(text.data(), text.size(), format, arguments);
        va_end(arguments);
        // The host's buffer holds 255 bytes and a NUL; more would overrun it.
        if (length > PF_MAX_EFFECT_MSG_LEN)
            host().problem("return message of " + std::to_string(length) + " bytes");
        host().returnMessageTexts.push_back(text.data());
        // A 300-byte text is recorded whole and returned as 300, but only its first
        // PF_MAX_EFFECT_MSG_LEN bytes go into the buffer. strlen stops at an embedded NUL, and a
        // length of 0 or less leaves an empty string.
        size_t kept = std::min<size_t>(std::strlen(text.data()), PF_MAX_EFFECT_MSG_LEN);
        std::memcpy(buffer, text.data(), kept);
        buffer[kept] = '\0';
        return length;
    }

    static PF_Err platformData(PF_ProgPtr effect, int32_t which, void* data)
    {
        // The hook runs only after the path was handed out without error, and only if set.
        PF_Err result = handOutPlatformData(effect, which, data);
        // Outside the host's lock: the test may render from another thread.
        if (result == PF_Err_NONE && host().config.afterPluginPath)
            host().config.afterPluginPath();
        return result;
    }
    // Only the wide executable path is answered, and only into a non-null buffer; every other
    // request, or a configured failure, gets the host error.
    static PF_Err handOutPlatformData(PF_ProgPtr, int32_t which, void* data)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        const HostConfig& config = host().config;
        if (which != PF_PlatData_EXE_FILE_PATH_W || !data || config.pluginPathFails) {
            log("plug-in path: refused");
            return config.hostError;
        }
        // A configured path wins; otherwise the plug-in file's name is converted from UTF-8 by
        // utf16FromUtf8.
        std::u16string path = config.pluginPath ? *config.pluginPath : utf16FromUtf8(host().pluginFile_.string());
        // Longer paths are refused without writing anything.
        if (path.size() > PF_PLATFORM_PATH_UNITS)
            return config.hostError;
        auto* units = static_cast<char16_t*>(data);
        std::copy(path.begin(), path.end(), units);
        // A path of exactly PF_PLATFORM_PATH_UNITS units fills the buffer and gets no terminator;
        // a shorter one is NUL-terminated.
        if (path.size() < PF_PLATFORM_PATH_UNITS)
            units[path.size()] = 0;
        log("plug-in path: " + std::to_string(path.size()) + " UTF-16 units");
        return PF_Err_NONE;
    }

    // Hands out the world's own data pointer; with pixelDataMissing set the pointer is null while
    // the result is still success.
    static PF_Err pixelData8(PF_EffectWorld* world, PF_Pixel** pixels)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        *pixels = world && !host().config.pixelDataMissing ? static_cast<PF_Pixel*>(world->data) : nullptr;
        return PF_Err_NONE;
    }

    static PF_Err pixelData16(PF_EffectWorld* world, PF_Pixel16** pixels)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        *pixels = world && !host().config.pixelDataMissing ? static_cast<PF_Pixel16*>(world->data) : nullptr;
        return PF_Err_NONE;
    }

    // Parameter callbacks
    static PF_Err checkoutParam(PF_ProgPtr, PF_ParamIndex index, int32_t, int32_t, uint32_t, PF_ParamDef* param)
    {
        if (currentJob && currentJob->atParameterCheckout)
            currentJob->atParameterCheckout();
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        TestHost& h = host();
        // A render reads the table as it was when the render began.
        RenderJob* job = currentJob;
        auto& parameters = job ? job->parameters : h.parameters;
        ++h.checkoutCalls;
        // failCheckoutCall names a call by number from 1, e.g. 3 refuses only the third checkout.
        // The count is shared by commands and renders on every thread.
        if (h.config.failCheckoutCall == h.checkoutCalls) {
            log("checkout parameter " + std::to_string(index) + ": refused");
            return h.config.hostError;
        }
        // An out-of-range index or a null destination gets the host error and is neither logged
        // nor counted as out.
        if (!param || index < 0 || index >= static_cast<int>(parameters.size()))
            return h.config.hostError;
        h.checkoutLog.push_back(index);
        *param = parameters[index].def;
        if (param->param_type == PF_Param_POINT)
            handOverPoint(parameters[index], *param, job == nullptr);
        // A layer control checked out carries its layer's pixels.
        auto layer = h.layers.find(index);
        // Index 0 is the input layer; another index gets a layer world only if its control is a
        // layer control and one is assigned to it.
        if (layer != h.layers.end() && layer->second && (index == 0 || param->param_type == PF_Param_LAYER))
            param->u.ld = layer->second->world;
        // Outside a render the host's own count rises; inside, the job's, which renderOnThisThread
        // checks at the end.
        ++(job ? job->paramsOut : host().checkedOut_);
        log("checkout parameter " + std::to_string(index));
        return PF_Err_NONE;
    }

    // A point goes over in pixels of the layer as the render sees it. A
    // default in per cent becomes pixels of the full-resolution layer first,
    // kept in the host's own table (a render's copy is its own).
    static void handOverPoint(HostParameter& stored, PF_ParamDef& handed, bool keep)
    {
        // Example: a default of 50 per cent across a layer 1920 wide becomes 960 pixels, and a
        // downsample of 1/2 then makes it 480, each as fixed point with 16 fraction bits.
        const HostConfig& config = host().config;
        PF_PointDef& point = handed.u.td;
        auto fixed = [](double value) { return static_cast<PF_Fixed>(std::llround(value * 65536.0)); };
        // Conversion starts from the default, not the value, and happens only while pointInPercent
        // is set.
        if (stored.pointInPercent) {
            point.x_value = fixed(point.x_dephault / 65536.0 / 100.0 * config.layerWidth);
            point.y_value = fixed(point.y_dephault / 65536.0 / 100.0 * config.layerHeight);
            // keep is true only outside a render, so the host's table is converted once and stays
            // in pixels; each render converts its own copy again.
            if (keep) {
                stored.def.u.td.x_value = point.x_value;
                stored.def.u.td.y_value = point.y_value;
                stored.pointInPercent = false;
            }
        }
        // A scale with a zero or negative denominator leaves the value as it is.
        auto scaled = [&](PF_Fixed value, PF_RationalScale scale) {
            return scale.den > 0 ? fixed(value / 65536.0 * scale.num / scale.den) : value;
        };
        point.x_value = scaled(point.x_value, config.downsampleX);
        point.y_value = scaled(point.y_value, config.downsampleY);
    }

    // The count goes down even when the check-in is refused, so a refused call still returns the
    // parameter.
    static PF_Err checkinParam(PF_ProgPtr, PF_ParamDef*)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        TestHost& h = host();
        ++h.checkinCalls;
        log("checkin parameter");
        // Counted against the job on a render thread and against the host otherwise, matching
        // where checkoutParam counted it.
        if (--(currentJob ? currentJob->paramsOut : host().checkedOut_) < 0)
            host().problem("parameter checked in more often than out");
        // A refused check-in still returns the parameter.
        return h.config.failCheckinCall == h.checkinCalls ? h.config.hostError : PF_Err_NONE;
    }

    // failAddParamCall names a call by number from 1 since the last forgetParameters; a refused
    // call adds nothing.
    static PF_Err addParam(PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        TestHost& h = host();
        ++h.addParamCalls;
        if (h.config.failAddParamCall == h.addParamCalls) {
            log("add_param " + std::to_string(h.addParamCalls) + ": refused");
            return h.config.hostError;
        }
        log("add_param " + std::to_string(h.addParamCalls) + ": \"" + def->name + "\"");
        // Only -1, meaning append, is expected; any other index is recorded and the parameter is
        // still appended.
        if (index != -1)
            h.problem("add_param at index " + std::to_string(index));
        HostParameter parameter;
        parameter.def = *def;
        parameter.pointInPercent = def->param_type == PF_Param_POINT;
        if (def->param_type == PF_Param_POPUP) {
            // The names are copied and the pointer cleared, so the table never points into the
            // plug-in's memory after the call.
            parameter.choiceNames = def->u.pd.u.namesptr ? def->u.pd.u.namesptr : "";
            parameter.def.u.pd.u.namesptr = nullptr;
        } else if (def->param_type == PF_Param_CHECKBOX) {
            if (!def->u.bd.u.nameptr)
                h.problem("checkbox without a text pointer");
            // A null checkbox text is recorded as a problem and kept as an empty string.
            parameter.checkboxText = def->u.bd.u.nameptr ? def->u.bd.u.nameptr : "";
            parameter.def.u.bd.u.nameptr = nullptr;
        } else if (def->param_type == PF_Param_ARBITRARY_DATA && !h.findHandle(def->u.arb_d.dephault)) {
            h.problem("arbitrary data without a host handle as default");
        }
        // Appended after index 0, so the first parameter added becomes index 1, the next index 2,
        // and so on.
        h.parameters.push_back(parameter);
        return PF_Err_NONE;
    }

    // Takes no lock and copies the info whole into customUi, which forgetParameters empties.
    static PF_Err registerUi(PF_ProgPtr, const PF_CustomUIInfo* info)
    {
        if (host().config.failRegisterUi) {
            log("register_ui: refused");
            return host().config.hostError;
        }
        host().customUi.push_back(*info);
        log("register_ui");
        return PF_Err_NONE;
    }

    // Each null string is stored as empty; kind is also logged as four characters.
    static PF_Err registerEffect(PF_PluginRef, const char* name, const char* matchName, const char* category,
                                 const char* entryPoint, int32_t kind, int32_t apiMajor, int32_t apiMinor,
                                 int32_t reservedInfo, const char* supportUrl)
    {
        auto text = [](const char* value) { return std::string(value ? value : ""); };
        host().registrations.push_back({text(name), text(matchName), text(category), text(entryPoint), kind, apiMajor,
                                        apiMinor, reservedInfo, text(supportUrl)});
        log("register effect \"" + text(name) + "\", kind " + fourCharText(kind));
        return PF_Err_NONE;
    }

    // Worlds and smart rendering
    static PF_Err pixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        const HostWorld* known = host().findWorld(world);
        if (!known || !format)
            return host().config.hostError;
        *format = known->format;
        return PF_Err_NONE;
    }

    // Works only during a render: it reads this thread's current job without a null check.
    static PF_Err checkoutLayer(PF_ProgPtr, PF_ParamIndex index, int32_t checkoutId, const PF_RenderRequest* request,
                                int32_t, int32_t, uint32_t, PF_CheckoutResult* result)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        RenderJob* job = currentJob;
        // The failure number counts calls within this job only, e.g. 1 refuses the job's first
        // layer checkout.
        ++job->checkoutLayerCalls;
        if (host().config.failCheckoutLayerCall == job->checkoutLayerCalls) {
            job->log.push_back("checkout layer " + std::to_string(index) + " as " + std::to_string(checkoutId) +
                               ": refused");
            return host().config.hostError;
        }
        // A checkout id used twice takes the later index and request.
        job->checkoutIndices[checkoutId] = index;
        job->requests[checkoutId] = *request;
        auto layer = host().layers.find(index);
        // The result is the request clipped to the layer: {-10, -10, 100, 100} on a 64 by 48 layer
        // gives {0, 0, 64, 48}. With no layer assigned it stays empty.
        PF_LRect rect{0, 0, 0, 0};
        // The layer's part of the request: the effect's own layer as asked,
        // an override layer whole.
        if (layer != host().layers.end() && layer->second) {
            const PF_LRect& asked = request->rect;
            rect = {std::max(asked.left, 0), std::max(asked.top, 0), std::min(asked.right, layer->second->world.width),
                    std::min(asked.bottom, layer->second->world.height)};
        }
        result->result_rect = rect;
        result->max_result_rect = rect;
        job->log.push_back("checkout layer " + std::to_string(index) + " as " + std::to_string(checkoutId));
        return PF_Err_NONE;
    }

    // Also works only during a render; the id must come from a layer checkout of the same job.
    static PF_Err checkoutLayerPixels(PF_ProgPtr, int32_t checkoutId, PF_EffectWorld** pixels)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        RenderJob* job = currentJob;
        ++job->checkoutPixelsCalls;
        *pixels = nullptr;
        if (host().config.failCheckoutPixelsCall == job->checkoutPixelsCalls) {
            job->log.push_back("checkout pixels " + std::to_string(checkoutId) + ": refused");
            return host().config.hostError;
        }
        // The output pointer is already null, so a refusal or an unknown id hands nothing back.
        auto index = job->checkoutIndices.find(checkoutId);
        if (index == job->checkoutIndices.end()) {
            host().problem("pixels of a layer not checked out in the pre-render: " + std::to_string(checkoutId));
            return host().config.hostError;
        }
        auto layer = host().layers.find(index->second);
        // An id whose layer has no world is still a success with null pixels, and is still counted
        // as out.
        if (layer != host().layers.end() && layer->second)
            *pixels = &layer->second->world;
        ++job->pixelsOut;
        job->log.push_back("checkout pixels " + std::to_string(checkoutId));
        return PF_Err_NONE;
    }

    // The id is not looked up; each call lowers pixelsOut by one and a failing call number still
    // counts as returned.
    static PF_Err checkinLayerPixels(PF_ProgPtr, int32_t checkoutId)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        RenderJob* job = currentJob;
        ++job->checkinPixelsCalls;
        --job->pixelsOut;
        job->log.push_back("checkin pixels " + std::to_string(checkoutId));
        return host().config.failCheckinPixelsCall == job->checkinPixelsCalls ? host().config.hostError
                                                                               : PF_Err_NONE;
    }

    // The hook runs before the lock and before any refusal, so a test can act at the moment the
    // output is asked for.
    static PF_Err checkoutOutput(PF_ProgPtr, PF_EffectWorld** output)
    {
        RenderJob* job = currentJob;
        if (job->atOutputCheckout)
            job->atOutputCheckout();
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        *output = nullptr;
        if (host().config.refuseOutput) {
            job->log.push_back("checkout output: refused");
            return host().config.hostError;
        }
        job->log.push_back("checkout output");
        *output = job->output ? &job->output->world : nullptr;
        return PF_Err_NONE;
    }

    // Every call is recorded before the failure test, so the failure number counts all updates
    // since the host was made.
    static PF_Err updateParamUi(PF_ProgPtr, PF_ParamIndex index, const PF_ParamDef* def)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        TestHost& h = host();
        h.uiUpdates.push_back({index, def ? def->ui_flags : 0});
        // A refused update is still in uiUpdates but does not reach the table.
        if (h.config.failUpdateParamUiCall == static_cast<int>(h.uiUpdates.size()))
            return h.config.hostError;
        // Only ui_flags are kept, and only for indices 1 and up within the current table.
        if (def && index > 0 && index < static_cast<int>(h.parameters.size()))
            h.parameters[index].def.ui_flags = def->ui_flags;
        return PF_Err_NONE;
    }

    // Suites are constants of the class whose addresses acquireSuite hands out; each initializer's
    // functions must follow the suite's member order.
    static inline const PF_ParamUtilsSuite3 paramUtilsSuite{updateParamUi};

    // Custom controls and drawing
    static PF_Err getMouse(PF_ContextH, PF_Point* mouse)
    {
        // Always answers the mouse position configured for the test.
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        *mouse = host().config.mouse;
        log("mouse at " + std::to_string(mouse->h) + "," + std::to_string(mouse->v));
        return PF_Err_NONE;
    }
    // Reports the configured state as 1 or 0.
    static PF_Err effectIsEnabled(PF_ContextH, PF_Boolean* enabled)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        *enabled = host().config.effectEnabled ? 1 : 0;
        return PF_Err_NONE;
    }
    // The drawing, supplier and surface references handed out are all the host's address; the
    // plug-in only passes them back and never reads through them.
    static PF_Err drawingReference(PF_ContextH, DRAWBOT_DrawRef* reference)
    {
        if (host().config.drawingReferenceMissing) {
            *reference = nullptr;
            return host().config.hostError;
        }
        *reference = reinterpret_cast<DRAWBOT_DrawRef>(&host());
        // Returns without the lock, like the drawing getters that follow.
        return PF_Err_NONE;
    }
    static PF_Err getSupplier(DRAWBOT_DrawRef, DRAWBOT_SupplierRef* supplier)
    {
        *supplier = reinterpret_cast<DRAWBOT_SupplierRef>(&host());
        return PF_Err_NONE;
    }
    static PF_Err getSurface(DRAWBOT_DrawRef, DRAWBOT_SurfaceRef* surface)
    {
        *surface = reinterpret_cast<DRAWBOT_SurfaceRef>(&host());
        return PF_Err_NONE;
    }
    // Reads the first four bytes of pixels into the record, so pixels must hold at least four
    // bytes.
    static PF_Err newImage(DRAWBOT_SupplierRef, int32_t width, int32_t height, int32_t rowBytes, int32_t layout,
                           const void* pixels, DRAWBOT_ImageRef* image)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        auto* bytes = static_cast<const uint8_t*>(pixels);
        std::vector<std::string>& calls = host().drawCalls;
        // The image's number among those made, from 1.
        size_t number = static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
                            // Counting the "image " records already in drawCalls gives the number:
                            // the third image made gets 3, and emptying drawCalls starts again at
                            // 1.
                            return call.rfind("image ", 0) == 0;
                        })) + 1;
        // The image reference handed back is that number, not an address, and release and draw
        // records print the same number.
        calls.push_back("image " + std::to_string(width) + "x" + std::to_string(height) + " row " +
                        std::to_string(rowBytes) + " layout " + std::to_string(layout) + " first " +
                        std::to_string(bytes[0]) + " " + std::to_string(bytes[1]) + " " + std::to_string(bytes[2]) +
                        " " + std::to_string(bytes[3]));
        *image = reinterpret_cast<DRAWBOT_ImageRef>(number);
        return PF_Err_NONE;
    }
    static PF_Err releaseObject(DRAWBOT_ObjectRef object)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        host().drawCalls.push_back("release " + std::to_string(reinterpret_cast<uintptr_t>(object)));
        return PF_Err_NONE;
    }
    // origin must not be null; the record lists the image number, position and opacity as text.
    static PF_Err drawImage(DRAWBOT_SurfaceRef, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin, float opacity)
    {
        std::lock_guard<std::recursive_mutex> guard(host().mutex_);
        std::ostringstream call;
        call << "draw " << reinterpret_cast<uintptr_t>(image) << " at " << origin->x << "," << origin->y
             << " opacity " << opacity;
        host().drawCalls.push_back(call.str());
        return PF_Err_NONE;
    }
    // Does nothing and is used for both path slots of the path suite.
    static PF_Err pathMoveTo(DRAWBOT_PathRef, float, float) { return PF_Err_NONE; }
    // Hands out the configured window value without the lock.
    static PF_Err mainWindow(uintptr_t* window)
    {
        *window = host().config.mainWindow;
        return PF_Err_NONE;
    }

    static inline const PF_AppSuite6 appSuite{getMouse};
    static inline const PF_AdvItemSuite1 advItemSuite{effectIsEnabled};
    static inline const PF_EffectCustomUISuite1 customUiSuite{drawingReference};
    static inline const DRAWBOT_DrawSuite1 drawSuite{getSupplier, getSurface};
    static inline const DRAWBOT_SupplierSuite1 supplierSuite{newImage, releaseObject};
    static inline const DRAWBOT_SurfaceSuite2 surfaceSuite{drawImage};
    static inline const DRAWBOT_PathSuite1 pathSuite{pathMoveTo, pathMoveTo};
    static inline const AEGP_UtilitySuite13 utilitySuite{mainWindow};
    // Each thread has its own current job: the render threads set it, and a callback on a thread
    // without one sees null, so parameter checkout falls back to the host's table there.
    static inline thread_local RenderJob* currentJob = nullptr;
    static inline const PF_WorldSuite2 worldSuite{pixelFormat};
    // Not const, unlike the suites, because the plug-in gets it through a non-const pointer in the
    // pre-render record.
    static inline PF_PreRenderCallbacks preRenderCallbacks{checkoutLayer};
    static inline PF_SmartRenderCallbacks smartRenderCallbacks{checkoutLayerPixels, checkinLayerPixels,
                                                              checkoutOutput};

    static inline const PF_BasicSuite basicSuite{acquireSuite, releaseSuite};
    static inline const PF_HandleSuite2 handleSuite{newHandle,  lockHandle, unlockHandle,
                                                    disposeHandle, handleSize, resizeHandle};
    static inline const PF_HostWindowSuite1 windowSuite{setOwner, enableWindow, setForegroundWindow, setDarkTitleBar,
                                                        showMessageBox};
    // The util callbacks reuse the handle suite's dispose, so both paths free a block the same
    // way.
    static inline const PF_UtilCallbacks utils{{returnMessage}, platformData, pixelData8, pixelData16, disposeHandle};
};

// The latest host made becomes the active one for all callbacks.
TestHost::TestHost(PluginEntryPoints plugin, std::filesystem::path pluginFile, std::ostream& log)
    : plugin_(plugin), pluginFile_(std::move(pluginFile)), log_(log)
{
    activeHost = this;
    // Slot 0 stands for the input layer and is never a control, so the plug-in's first parameter
    // lands at index 1.
    parameters.emplace_back();
}

TestHost::~TestHost()
{
    // Values go back through the plug-in, as a host frees them.
    forgetParameters();
    // Selecting would park the current table again; each parked one is taken
    // out instead, and its values go back as its instance's.
    while (!parkedInstances_.empty()) {
        // Making a parked instance current by hand lets forgetParameters run on its table with
        // that instance's effect reference.
        auto parked = parkedInstances_.begin();
        instance_ = parked->first;
        parameters = std::move(parked->second);
        parkedInstances_.erase(parked);
        forgetParameters();
    }
    // Whatever is still live after the plug-in disposed its values is freed directly; a copy of
    // the set is walked because disposeOwned erases from it.
    for (PF_Handle handle : std::set<PF_Handle>(handles_))
        disposeOwned(handle);
    // Cleared only if still pointing here, so destroying an older host leaves a newer one active.
    if (activeHost.load() == this)
        activeHost = nullptr;
}

// A handle is only used as a block if it is in handles_, so a freed or foreign pointer gives null
// instead of being read.
PF_HandleBlock* TestHost::findHandle(PF_Handle handle) const
{
    // Renders on other threads make and dispose handles meanwhile.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return handle && handles_.count(handle) ? handle : nullptr;
}

// Frees without calling the plug-in and without checking locks; the handle must be a live one.
void TestHost::disposeOwned(PF_Handle handle)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    handles_.erase(handle);
    std::free(handle->data);
    delete handle;
}

// Problems are kept in order and also written to the log at once.
void TestHost::problem(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    problems_.push_back(text);
    log_ << "  host PROBLEM: " << text << "\n";
}

// Example: "[t] ESC[...m(Title) some text" ending in the reset and a newline gives title "Title"
// and text "some text", with the level from the escape.
void TestHost::readEngineOutput(const std::string& output)
{
    // Each stored message is one console line: "[time] " colour "(title) " text
    // reset; a text may hold line breaks, so lines end at the reset.
    static const std::string reset = "\x1b[0m\n";
    size_t position = 0;
    while (position < output.size()) {
        // A tail with no reset is dropped, so a partial last line yields no message.
        size_t end = output.find(reset, position);
        if (end == std::string::npos)
            break;
        std::string line = output.substr(position, end - position);
        position = end + reset.size();
        // Lines without "] " followed by an escape are skipped, e.g. plain printf output from the
        // plug-in.
        size_t escape = line.find("] \x1b[");
        if (escape == std::string::npos)
            continue;
        size_t colorEnd = line.find('m', escape);
        size_t titleEnd = line.find(") ", colorEnd);
        // The colour must be followed at once by "(" and the title closed by ") ", or the line is
        // skipped.
        if (colorEnd == std::string::npos || titleEnd == std::string::npos || line[colorEnd + 1] != '(')
            continue;
        EngineMessage message;
        message.level = levelOfColor(line.substr(escape + 2, colorEnd - escape - 1));
        message.title = line.substr(colorEnd + 2, titleEnd - colorEnd - 2);
        message.text = line.substr(titleEnd + 2);
        messages.push_back(message);
    }
}

// Runs call with the process's standard output sent to a temporary file, logs what was written and
// checks suite counts; the result of call is returned.
template <class Call>
auto TestHost::capture(const char* what, Call call)
{
    // A command sent inside a capture on this thread lands in that capture.
    if (capturing_)
        return call();
    // The flag is reset even when call throws, so a later capture is not taken for a nested one.
    struct Capturing {
        bool& flag;
        explicit Capturing(bool& f) : flag(f) { flag = true; }
        ~Capturing() { flag = false; }
    } capturing{capturing_};
    // The host lock is released before call runs, so callbacks and renders on other threads can
    // log meanwhile.
    std::unique_lock<std::recursive_mutex> logLock(mutex_);
    log_ << "host -> " << what << "\n";
    log_.flush();
    logLock.unlock();
    // Both streams are flushed before the swap so text written earlier lands in the log, not in
    // the capture.
    std::cout.flush();
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    // The real descriptor is kept in saved and put back by Restore.
    int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    // Declared inside the call's lambda so output is flushed and put back as soon as call ends,
    // even when it throws, before the file is read.
    struct Restore {
        int saved;
        ~Restore()
        {
            std::cout.flush();
            std::fflush(stdout);
            dup2(saved, STDOUT_FILENO);
            close(saved);
        }
    };
    auto result = [&] {
        Restore restore{saved};
        return call();
    }();
    // The file is read back from its start after stdout is restored, in 4096-byte pieces.
    std::string output;
    std::rewind(sink);
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, sink)) > 0)
        output.append(buffer, read);
    std::fclose(sink);
    // A render on another thread may hold suites of its own meanwhile.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // The captured text goes into the log as written, and readEngineOutput then parses the same
    // text into messages.
    log_ << output;
    readEngineOutput(output);
    // With a detached render running, its suites may be held legitimately, so no count is checked
    // then.
    for (const auto& [suite, count] : acquiredSuites_) {
        if (count != 0 && detachedRenders_ == 0)
            problem("suite still held after the call: " + suite);
    }
    return result;
}

// Returns a copy under the lock, since a render thread may add window calls meanwhile.
std::vector<std::string> TestHost::windowCallsSoFar() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return windowCalls;
}

// Lets a test run any code with its output captured and logged as one "host ->" entry; it also
// makes this host the active one.
void TestHost::captured(const char* what, const std::function<void()>& body)
{
    activeHost = this;
    capture(what, [&] {
        body();
        return 0;
    });
}

PF_InData TestHost::inData(int instance)
{
    PF_InData in{};
    in.inter = {HostCallbacks::checkoutParam, HostCallbacks::checkinParam, HostCallbacks::addParam,
                HostCallbacks::registerUi};
    in.utils = &HostCallbacks::utils;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // An instance below 0 means the current one; the address of that instance's entry in
        // effectRefs_ serves as its effect reference.
        in.effect_ref = reinterpret_cast<PF_ProgPtr>(&effectRefs_[instance < 0 ? instance_ : instance]);
    }
    in.basic_suite = &HostCallbacks::basicSuite;
    in.appl_id = config.applId;
    in.version.major = config.apiMajor;
    in.version.minor = config.apiMinor;
    in.width = config.layerWidth;
    in.height = config.layerHeight;
    in.downsample_x = config.downsampleX;
    in.downsample_y = config.downsampleY;
    // Time is fixed at 0 with a step of 1 in a scale of 24 for every command.
    in.current_time = 0;
    in.time_step = 1;
    in.time_scale = 24;
    return in;
}

// The pointers address the current table's entries and hold only while that vector is not resized
// or replaced.
std::vector<PF_ParamDef*> TestHost::parameterPointers()
{
    std::vector<PF_ParamDef*> pointers;
    for (HostParameter& parameter : parameters)
        pointers.push_back(&parameter.def);
    return pointers;
}

// Calls the plug-in's data entry with the configured host name and version, then logs its result.
PF_Err TestHost::registerPlugin()
{
    activeHost = this;
    std::string what = "PluginDataEntryFunction2 (\"" + config.hostName + "\", \"" + config.hostVersion + "\")";
    PF_Err result = capture(what.c_str(), [&] {
        return plugin_.dataEntry(nullptr, HostCallbacks::registerEffect, &HostCallbacks::basicSuite,
                                 config.hostName.c_str(), config.hostVersion.c_str());
    });
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    log_ << "  = " << result << "\n";
    return result;
}

// commandDepth is per thread; a command sent while another runs on this thread gets its own output
// record, so the outer command's outData_ is not wiped.
PF_Err TestHost::sendCommand(PF_Cmd cmd, void* extra, PF_ParamDef** params)
{
    if (commandDepth > 0) {
        PF_OutData own{};
        return sendCommandWith(cmd, extra, params, own);
    }
    return sendCommandWith(cmd, extra, params, outData_);
}

PF_Err TestHost::sendCommandWith(PF_Cmd cmd, void* extra, PF_ParamDef** params, PF_OutData& out)
{
    activeHost = this;
    PF_InData in = inData();
    // The output record is cleared before each command, so nothing from the last one carries over.
    std::memset(&out, 0, sizeof out);
    std::vector<PF_ParamDef*> pointers = parameterPointers();
    // A caller's own array wins; otherwise the plug-in gets pointers into the current table.
    PF_ParamDef** passed = params ? params : pointers.data();
    // The depth is raised inside the capture's call, so it covers exactly the time the plug-in
    // runs.
    struct Depth {
        Depth() { ++commandDepth; }
        ~Depth() { --commandDepth; }
    };
    PF_Err result = capture(commandText(cmd).c_str(), [&] {
        const Depth depth;
        return plugin_.effectMain(cmd, &in, &out, passed, nullptr, extra);
    });
    // The result and any return message are logged under the lock after the capture is done.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    log_ << "  = " << result;
    if (out.return_msg[0])
        log_ << ", return message \"" << out.return_msg << "\"";
    log_ << "\n";
    // A command inside another may find the other's parameters out.
    if (checkedOut_ != 0 && commandDepth == 0)
        problem("parameters still checked out after the command");
    // Parameters left checked out by the outermost command were already recorded as a problem.
    return result;
}

// Sends one single click on the given control, then tells the effect of each value it marked
// changed.
PF_Err TestHost::click(int index)
{
    // Flags are cleared first, so only flags set during this event lead to follow-up commands.
    for (HostParameter& parameter : parameters)
        parameter.def.uu.change_flags = PF_ChangeFlag_NONE;
    PF_EventExtra event{};
    event.event_type = PF_Event_DO_CLICK;
    event.effect_win.index = index;
    event.u.do_click.num_clicks = 1;
    const PF_Err result = sendCommand(PF_Cmd_EVENT, &event);
    // The host takes a value marked changed and tells the effect of it.
    PF_Err followUp = PF_Err_NONE;
    // Indices are visited in order and the loop stops at the first failing follow-up; if 2 and 4
    // are marked and the command for 2 fails, 4 is not sent.
    for (size_t changed = 1; changed < parameters.size() && followUp == PF_Err_NONE; ++changed) {
        if (!(parameters[changed].def.uu.change_flags & PF_ChangeFlag_CHANGED_VALUE))
            continue;
        parameters[changed].def.uu.change_flags = PF_ChangeFlag_NONE;
        PF_UserChangedParamExtra extra{static_cast<PF_ParamIndex>(changed)};
        followUp = sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra);
    }
    // The event's own error wins over a follow-up's.
    return result != PF_Err_NONE ? result : followUp;
}

// The table lock is taken before the host lock here, as in the other table changes and in renders.
void TestHost::selectInstance(int instance)
{
    std::unique_lock<std::shared_mutex> table(tableMutex_);
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Selecting the current instance changes nothing and parks nothing.
    if (instance == instance_)
        return;
    // Moving a table keeps its controls where they are: a command of the
    // instance left may still hold them.
    parkedInstances_[instance_] = std::move(parameters);
    auto parked = parkedInstances_.find(instance);
    if (parked != parkedInstances_.end()) {
        parameters = std::move(parked->second);
        parkedInstances_.erase(parked);
    } else {
        // An instance not seen before starts with only the slot for the input layer.
        parameters.assign(1, HostParameter{});
    }
    instance_ = instance;
}

// Only a parked instance other than the current one can be closed; any other request does nothing.
void TestHost::closeInstance(int instance)
{
    const int current = instance_;
    if (instance == current || !parkedInstances_.count(instance))
        return;
    // Its table is made current so forgetParameters has the plug-in dispose its values under that
    // instance.
    selectInstance(instance);
    forgetParameters();
    // Switching back parks the now-empty table under the closed instance again, so it is erased
    // below.
    selectInstance(current);
    std::unique_lock<std::shared_mutex> table(tableMutex_);
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    parkedInstances_.erase(instance);
}

// The table lock is held for the whole set-up, including the plug-in's command and the copies.
PF_Err TestHost::paramsSetup()
{
    // Renders that begin meanwhile wait for the whole new table.
    std::unique_lock<std::shared_mutex> table(tableMutex_);
    // Old values are disposed first, so the new set-up starts from an empty table and
    // addParamCalls back at 0.
    forgetParameters();
    PF_OutData setupOut{};
    // A nested set-up answers into a local record and leaves outData_ alone.
    PF_Err result = sendCommandWith(PF_Cmd_PARAMS_SETUP, nullptr, nullptr, commandDepth > 0 ? setupOut : outData_);
    // The top-level answer is kept before the copies below, which may run further commands.
    if (commandDepth == 0)
        setupOut = outData_;
    for (size_t index = 1; index < parameters.size(); ++index) {
        PF_ParamDef& def = parameters[index].def;
        if (def.param_type != PF_Param_ARBITRARY_DATA)
            continue;
        PF_Handle value = nullptr;
        // Each arbitrary parameter's value becomes a copy of its default made by the plug-in; if
        // the copy fails the value stays as the plug-in set it.
        if (copyHandle(static_cast<int>(index), def.u.arb_d.dephault, &value) == PF_Err_NONE)
            def.u.arb_d.value = value;
    }
    // What the parameter set-up answered, not the copies after it.
    if (commandDepth == 0)
        outData_ = setupOut;
    return result;
}

// Gives each arbitrary parameter's value and default back to the plug-in, then empties the current
// table to the input-layer slot only.
void TestHost::forgetParameters()
{
    for (size_t index = 1; index < parameters.size(); ++index) {
        PF_ParamDef& def = parameters[index].def;
        if (def.param_type != PF_Param_ARBITRARY_DATA)
            continue;
        // If value and default are one handle, the second pass finds it gone and skips it.
        for (PF_Handle handle : {def.u.arb_d.value, def.u.arb_d.dephault}) {
            // A render running meanwhile may still read it, from the table
            // it began with: it goes when no render runs.
            if (handle && findHandle(handle) && detachedRenders_ > 0) {
                // Kept with its refcon so it can be disposed later the same way as the table would
                // have.
                retired_[handle] = def.u.arb_d.refconPV;
                continue;
            }
            // The plug-in is asked to dispose it through its dispose function.
            if (handle && findHandle(handle))
                disposeHandle(static_cast<int>(index), handle);
            // A plug-in that left it is a leak of its own; the host frees it.
            if (handle && findHandle(handle)) {
                // Whatever the plug-in left live is recorded and freed by the host.
                problem("the plug-in did not dispose a value");
                disposeOwned(handle);
            }
        }
    }
    // Retired handles go only once no detached render runs; a copy of the map is walked, and those
    // already gone are skipped.
    if (detachedRenders_ == 0) {
        for (const auto& [handle, refcon] : std::map<PF_Handle, void*>(retired_))
            if (findHandle(handle))
                disposeHandle(0, handle, refcon);
        retired_.clear();
    }
    // Slot 0 is kept so parameter indices stay one-based.
    parameters.assign(1, HostParameter{});
    customUi.clear();
    // Failure numbers for add_param count again from the next set-up.
    addParamCalls = 0;
}

// Builds the arbitrary-data record for one function and passes it to arbitrary.
PF_Err TestHost::arbitraryFor(int index, int32_t which, void* refcon, PF_ArbParamsExtra& extra)
{
    extra.which_function = which;
    extra.index = index;
    // Without a refcon, the parameter's own one is taken; index 0 or an index outside the table
    // keeps null.
    if (!refcon && index > 0 && index < static_cast<int>(parameters.size()))
        refcon = parameters[index].def.u.arb_d.refconPV;
    // Every record starts with the refcon.
    extra.u.new_func.refconPV = refcon;
    return arbitrary(extra);
}

// This wrapper and the ones below each fill one member of the record's union and leave the rest
// zero.
PF_Err TestHost::copyHandle(int index, PF_Handle source, PF_Handle* destination, void* refcon)
{
    PF_ArbParamsExtra extra{};
    extra.u.copy_func.src_arbH = source;
    extra.u.copy_func.dst_arbPH = destination;
    return arbitraryFor(index, PF_Arbitrary_COPY_FUNC, refcon, extra);
}

PF_Err TestHost::flatSize(int index, PF_Handle handle, uint64_t* size, void* refcon)
{
    PF_ArbParamsExtra extra{};
    extra.u.flat_size_func.arbH = handle;
    extra.u.flat_size_func.flat_data_sizePLu = size;
    return arbitraryFor(index, PF_Arbitrary_FLAT_SIZE_FUNC, refcon, extra);
}

PF_Err TestHost::flatten(int index, PF_Handle handle, uint64_t bufferSize, void* buffer, void* refcon)
{
    PF_ArbParamsExtra extra{};
    extra.u.flatten_func.arbH = handle;
    extra.u.flatten_func.buf_sizeLu = bufferSize;
    extra.u.flatten_func.flat_dataPV = buffer;
    return arbitraryFor(index, PF_Arbitrary_FLATTEN_FUNC, refcon, extra);
}

PF_Err TestHost::unflatten(int index, uint64_t size, const void* bytes, PF_Handle* destination, void* refcon)
{
    PF_ArbParamsExtra extra{};
    extra.u.unflatten_func.buf_sizeLu = size;
    extra.u.unflatten_func.flat_dataPV = bytes;
    extra.u.unflatten_func.arbPH = destination;
    return arbitraryFor(index, PF_Arbitrary_UNFLATTEN_FUNC, refcon, extra);
}

PF_Err TestHost::compareHandles(int index, PF_Handle a, PF_Handle b, int32_t* result, void* refcon)
{
    PF_ArbParamsExtra extra{};
    extra.u.compare_func.a_arbH = a;
    extra.u.compare_func.b_arbH = b;
    extra.u.compare_func.compareP = result;
    return arbitraryFor(index, PF_Arbitrary_COMPARE_FUNC, refcon, extra);
}

PF_Err TestHost::disposeHandle(int index, PF_Handle handle, void* refcon)
{
    PF_ArbParamsExtra extra{};
    extra.u.dispose_func.arbH = handle;
    return arbitraryFor(index, PF_Arbitrary_DISPOSE_FUNC, refcon, extra);
}

// Writes each arbitrary parameter as "index size", a newline, the flat bytes, then a newline;
// parameter 3 with 5 flat bytes gives "3 5\n", 5 bytes, "\n".
bool TestHost::saveProject(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary);
    for (size_t index = 1; index < parameters.size(); ++index) {
        const PF_ParamDef& def = parameters[index].def;
        if (def.param_type != PF_Param_ARBITRARY_DATA)
            continue;
        uint64_t size = 0;
        // The buffer is sized from the plug-in's own flat size, and the first plug-in error
        // returns false with the file partly written.
        if (flatSize(static_cast<int>(index), def.u.arb_d.value, &size) != PF_Err_NONE)
            return false;
        std::string flat(size, '\0');
        if (flatten(static_cast<int>(index), def.u.arb_d.value, size, flat.data()) != PF_Err_NONE)
            return false;
        out << index << " " << size << "\n";
        out.write(flat.data(), static_cast<std::streamsize>(flat.size()));
        out << "\n";
    }
    return static_cast<bool>(out);
}

// Reads the records saveProject writes and gives each to the plug-in to rebuild, in file order.
bool TestHost::restoreProject(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    size_t index = 0;
    uint64_t size = 0;
    // A missing or empty file never enters the loop and returns true with the table unchanged.
    while (in >> index >> size) {
        // Skips the newline after the size; the get after the bytes skips the one after them.
        in.get();
        std::string flat(size, '\0');
        in.read(flat.data(), static_cast<std::streamsize>(size));
        in.get();
        // A short read, index 0, an index past the table or a control that is not arbitrary data
        // stops with false; values restored before it stay.
        if (!in || index == 0 || index >= parameters.size() ||
            parameters[index].def.param_type != PF_Param_ARBITRARY_DATA)
            return false;
        PF_Handle value = nullptr;
        if (unflatten(static_cast<int>(index), size, flat.data(), &value) != PF_Err_NONE)
            return false;
        // The previous value is disposed through the plug-in before the new one takes its place.
        setArbitraryValue(static_cast<int>(index), value);
    }
    return true;
}

// Makes a block through the same path as the plug-in, so the size limit and the filler apply, then
// copies the bytes in.
PF_Handle TestHost::newHandle(const std::string& bytes, bool lockable)
{
    PF_Handle handle = HostCallbacks::newHandle(bytes.size());
    std::memcpy(handle->data, bytes.data(), bytes.size());
    // A test can make a block whose locks are refused, to see how the plug-in copes.
    handle->lockable = lockable;
    return handle;
}

// Copies exactly size bytes, so the guard bytes never show; an unknown handle gives an empty
// string.
std::string TestHost::handleBytes(PF_Handle handle) const
{
    PF_HandleBlock* block = findHandle(handle);
    return block ? std::string(static_cast<const char*>(block->data), block->size) : std::string();
}

// These helpers give 0 for an unknown handle instead of recording a problem.
uint64_t TestHost::handleSize(PF_Handle handle) const
{
    PF_HandleBlock* block = findHandle(handle);
    return block ? block->size : 0;
}

int TestHost::lockCalls(PF_Handle handle) const
{
    PF_HandleBlock* block = findHandle(handle);
    return block ? block->lockCalls : 0;
}

size_t TestHost::liveHandles() const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return handles_.size();
}

// Puts a handle into a parameter's value and takes it as is.
void TestHost::setArbitraryValue(int index, PF_Handle handle)
{
    // at throws for an index outside the current table.
    PF_ParamDef& def = parameters.at(index).def;
    // An old value still live goes back through the plug-in; one already freed is just replaced.
    if (def.u.arb_d.value && findHandle(def.u.arb_d.value))
        disposeHandle(index, def.u.arb_d.value);
    def.u.arb_d.value = handle;
}

std::vector<std::string> TestHost::problems() const
{
    return problems_;
}

// A live block counts as held only if it is a default or value in the current or a parked table,
// or is retired; any other, including test-made blocks never placed in a table, is reported with
// its size.
std::vector<std::string> TestHost::leakReport() const
{
    std::set<PF_Handle> held;
    std::vector<const std::vector<HostParameter>*> tables{&parameters};
    // Parked tables count, so switching instances does not make their values look leaked.
    for (const auto& [instance, table] : parkedInstances_)
        tables.push_back(&table);
    for (const std::vector<HostParameter>* table : tables) {
        for (const HostParameter& parameter : *table) {
            if (parameter.def.param_type == PF_Param_ARBITRARY_DATA) {
                held.insert(parameter.def.u.arb_d.dephault);
                held.insert(parameter.def.u.arb_d.value);
            }
        }
    }
    for (const auto& [handle, refcon] : retired_)
        held.insert(handle);
    std::vector<std::string> report;
    // Locks are reported for every live block, held or not.
    for (PF_Handle handle : handles_) {
        if (!held.count(handle))
            report.push_back("a handle of " + std::to_string(handle->size) + " bytes nobody holds");
        if (handle->locks != 0)
            report.push_back("a handle still locked " + std::to_string(handle->locks) + " times");
    }
    return report;
}

// Only messages titled "Vulkan" whose text starts with the validation prefix are returned, in the
// order seen.
std::vector<std::string> TestHost::validationMessages() const
{
    std::vector<std::string> found;
    for (const EngineMessage& message : messages) {
        if (message.title == "Vulkan" && message.text.rfind("Validation layer: ", 0) == 0)
            found.push_back(message.text);
    }
    return found;
}

// An empty title matches every title while the text must match exactly; from skips earlier
// messages, e.g. messages.size() taken before a command counts only what came after it.
size_t TestHost::countMessages(int level, const std::string& title, const std::string& text, size_t from) const
{
    size_t count = 0;
    for (size_t i = from; i < messages.size(); ++i) {
        const EngineMessage& message = messages[i];
        if (message.level == level && (title.empty() || message.title == title) && message.text == text)
            ++count;
    }
    return count;
}

// Returns the first control with that name; 0 means none, since slot 0 is the input layer and
// never named.
int TestHost::indexOf(const std::string& label) const
{
    for (size_t index = 1; index < parameters.size(); ++index) {
        if (label == parameters[index].def.name)
            return static_cast<int>(index);
    }
    return 0;
}

// Prints one line per control with its type, name, id, flags, UI size and the value fields that
// fit its type.
void TestHost::printLayout(std::ostream& out) const
{
    out << "host layout: " << parameters.size() << " parameters (num_params " << outData_.num_params << ")\n";
    out << "  0 layer (the input layer)\n";
    for (size_t index = 1; index < parameters.size(); ++index) {
        const HostParameter& parameter = parameters[index];
        const PF_ParamDef& def = parameter.def;
        out << "  " << index << " " << parameterTypeText(def.param_type) << " \"" << def.name << "\" id "
            << hex(static_cast<uint32_t>(def.uu.id)) << " flags " << def.flags;
        if (def.ui_flags || def.ui_width || def.ui_height)
            out << " ui " << def.ui_flags << " " << def.ui_width << "x" << def.ui_height;
        switch (def.param_type) {
        case PF_Param_SLIDER:
            out << " value " << def.u.sd.value << " [" << def.u.sd.valid_min << ", " << def.u.sd.valid_max << "]";
            break;
        case PF_Param_FLOAT_SLIDER:
            out << " value " << def.u.fs_d.value << " [" << def.u.fs_d.valid_min << ", " << def.u.fs_d.valid_max
                << "]";
            break;
        case PF_Param_CHECKBOX: out << " value " << def.u.bd.value; break;
        case PF_Param_COLOR:
            out << " argb " << int(def.u.cd.value.alpha) << " " << int(def.u.cd.value.red) << " "
                << int(def.u.cd.value.green) << " " << int(def.u.cd.value.blue);
            break;
        case PF_Param_POPUP:
            out << " value " << def.u.pd.value << " of " << def.u.pd.num_choices << " \"" << parameter.choiceNames
                << "\"";
            break;
        case PF_Param_POINT:
            // Fixed values are shown in pixels, e.g. 31457280 prints as 480.
            out << " at (" << def.u.td.x_value / 65536.0 << ", " << def.u.td.y_value / 65536.0 << ")";
            break;
        // Shows the default's size in bytes, or 0 if the default is not a live block.
        case PF_Param_ARBITRARY_DATA:
            out << " default of " << handleSize(def.u.arb_d.dephault) << " bytes, refcon "
                << hex(reinterpret_cast<uintptr_t>(def.u.arb_d.refconPV), 16);
            break;
        default: break;
        }
        out << "\n";
    }
}

// Float pixels take 16 bytes, 16-bit ones 8, and any other format is taken as 8-bit with 4.
int pixelBytes(PF_PixelFormat format)
{
    switch (format) {
    case PF_PixelFormat_ARGB128: return 16;
    case PF_PixelFormat_ARGB64: return 8;
    default: return 4;
    }
}

// Makes a world that owns its pixels in storage, with rows paddingBytes longer than the pixels
// need.
std::shared_ptr<HostWorld> makeWorld(PF_PixelFormat format, int width, int height, int paddingBytes)
{
    auto made = std::make_shared<HostWorld>();
    made->format = format;
    made->world.width = width;
    made->world.height = height;
    // Width 10 in ARGB64 with 4 bytes of padding gives 10 * 8 + 4 = 84 bytes per row; a negative
    // width counts as 0.
    made->world.rowbytes = std::max(width, 0) * pixelBytes(format) + paddingBytes;
    // Padding and pixels start as garbage the plug-in must not rely on.
    made->storage.assign(static_cast<size_t>(made->world.rowbytes) * std::max(height, 0) + 1, 0xCD);
    made->world.data = made->storage.data();
    // A non-zero layer id marks the world as present.
    made->world.layer_id = 1;
    return made;
}

// Returns red, green, blue, alpha as floats whatever the stored order; x and y are not checked
// against the size.
std::array<float, 4> readPixel(const HostWorld& world, int x, int y)
{
    // Rows may have any length in bytes: pixels are copied out.
    const uint8_t* row = world.storage.data() + static_cast<size_t>(y) * world.world.rowbytes;
    // The copy goes through memcpy, so padding that leaves a row misaligned for the pixel type
    // does no harm.
    auto pixel = [&](auto p) {
        std::memcpy(&p, row + static_cast<size_t>(x) * sizeof p, sizeof p);
        return p;
    };
    if (world.format == PF_PixelFormat_ARGB128) {
        const PF_PixelFloat p = pixel(PF_PixelFloat{});
        return {p.red, p.green, p.blue, p.alpha};
    }
    if (world.format == PF_PixelFormat_ARGB64) {
        const PF_Pixel16 p = pixel(PF_Pixel16{});
        // 16-bit channels are divided by 32768, so 32768 reads as 1.
        return {p.red / 32768.0f, p.green / 32768.0f, p.blue / 32768.0f, p.alpha / 32768.0f};
    }
    const PF_Pixel p = pixel(PF_Pixel{});
    // 8-bit channels are divided by 255.
    return {p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f, p.alpha / 255.0f};
}

// Stores one pixel given as red, green, blue, alpha; integer formats clamp to 0 to 1 and round.
void writePixel(HostWorld& world, int x, int y, const std::array<float, 4>& rgba)
{
    uint8_t* row = world.storage.data() + static_cast<size_t>(y) * world.world.rowbytes;
    // 0.5 in 8-bit gives 0.5 * 255 + 0.5 = 128 after truncation, and 1.0 in 16-bit gives 32768.
    auto scaled = [](float v, float white) {
        return std::clamp(v, 0.0f, 1.0f) * white + 0.5f;
    };
    if (world.format == PF_PixelFormat_ARGB128) {
        // Float pixels are stored as given, unclamped, with alpha first.
        reinterpret_cast<PF_PixelFloat*>(row)[x] = {rgba[3], rgba[0], rgba[1], rgba[2]};
    } else if (world.format == PF_PixelFormat_ARGB64) {
        auto c = [&](float v) { return static_cast<uint16_t>(scaled(v, 32768.0f)); };
        reinterpret_cast<PF_Pixel16*>(row)[x] = PF_Pixel16{c(rgba[3]), c(rgba[0]), c(rgba[1]), c(rgba[2])};
    } else {
        auto c = [&](float v) { return static_cast<uint8_t>(scaled(v, 255.0f)); };
        reinterpret_cast<PF_Pixel*>(row)[x] = PF_Pixel{c(rgba[3]), c(rgba[0]), c(rgba[1]), c(rgba[2])};
    }
}

// Writes the world as an 8-bit RGBA PNG through stb_image_write.
bool writeWorldPng(const HostWorld& world, const std::filesystem::path& file)
{
    const int width = world.world.width;
    const int height = world.world.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<float, 4> p = readPixel(world, x, y);
            // Colour channels are clamped and rounded to 8 bits, while alpha is always written as
            // opaque.
            for (int c = 0; c < 4; ++c)
                rgba[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    static_cast<uint8_t>(std::clamp(c < 3 ? p[c] : 1.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    // stb returns non-zero on success; rows are packed at width * 4 bytes.
    return stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

// Assigns a world to a control index, or removes it when world is null.
void TestHost::assignLayer(int index, std::shared_ptr<HostWorld> world)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // The control's layer id shows whether a layer is assigned; index 0 has no control to mark.
    if (index > 0 && index < static_cast<int>(parameters.size()))
        parameters[index].def.u.ld.layer_id = world ? 1 : 0;
    if (world)
        layers[index] = std::move(world);
    else
        layers.erase(index);
}

// Finds the host world behind a pointer the plug-in passes back, among layers and outputs.
const HostWorld* TestHost::findWorld(const PF_EffectWorld* world) const
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Checked-out layer parameters carry copies of the world: known by their
    // pixels.
    for (const auto& [index, layer] : layers)
        if (layer && world && (&layer->world == world || (world->data && layer->world.data == world->data)))
            return layer.get();
    // Outputs are matched only by address, since checkoutOutput hands out the world itself.
    for (const auto& output : outputs_)
        if (&output->world == world)
            return output.get();
    return nullptr;
}

// Runs the pre-render and render of one job on the calling thread with its own copy of the
// parameter table, then checks what was left out.
void TestHost::renderOnThisThread(RenderJob& job)
{
    {
        // The shared lock makes the copy wait for any set-up or instance switch in progress, so it
        // sees a whole table.
        std::shared_lock<std::shared_mutex> table(tableMutex_);
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        auto parked = parkedInstances_.find(job.instance);
        // The job's instance's parked table is used when there is one; a negative, current or
        // unknown instance gets the current table.
        job.parameters = job.instance < 0 || job.instance == instance_ || parked == parkedInstances_.end()
                             ? parameters
                             : parked->second;
    }
    // A test may change only the job's copy here; the host's table is not touched.
    if (job.adjustParameters)
        job.adjustParameters(job.parameters);
    // Set before the plug-in runs so callbacks on this thread find the job.
    HostCallbacks::currentJob = &job;
    PF_InData in = inData(job.instance);
    PF_RenderRequest request{};
    request.rect = job.request;
    request.channel_mask = 15;
    PF_PreRenderInput preInput{request};
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &HostCallbacks::preRenderCallbacks};
    std::vector<PF_ParamDef*> pointers;
    for (HostParameter& parameter : job.parameters)
        pointers.push_back(&parameter.def);
    // The job's output record is cleared before the pre-render and shared by both commands.
    std::memset(&job.out, 0, sizeof job.out);
    job.preRender = plugin_.effectMain(PF_Cmd_SMART_PRE_RENDER, &in, &job.out, pointers.data(), nullptr, &preExtra);
    job.resultRect = preOutput.result_rect;
    // The render runs only after a successful pre-render.
    if (job.preRender == PF_Err_NONE) {
        PF_SmartRenderInput input{request, preOutput.pre_render_data};
        PF_SmartRenderExtra extra{&input, &HostCallbacks::smartRenderCallbacks};
        auto render = [&] {
            job.render = plugin_.effectMain(PF_Cmd_SMART_RENDER, &in, &job.out, pointers.data(), nullptr, &extra);
        };
        // A separate thread has no current job, so it sets one for itself and clears it on the way
        // out.
        if (job.renderOnAnotherThread) {
            std::thread apart([&] {
                HostCallbacks::currentJob = &job;
                render();
                HostCallbacks::currentJob = nullptr;
            });
            apart.join();
        } else {
            render();
        }
    }
    // The host hands the pre-render data back once the frame is done.
    if (preOutput.pre_render_data) {
        // Pre-render data is given back whether or not the render ran.
        if (!preOutput.delete_pre_render_data_func)
            problem("pre-render data without a function that deletes it");
        else
            preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
        job.preRenderDataDeleted = true;
    }
    // Layer pixels or parameters still out are recorded as problems with their counts.
    if (job.pixelsOut != 0)
        problem("layer pixels still checked out after the render: " + std::to_string(job.pixelsOut));
    if (job.paramsOut != 0)
        problem("parameters still checked out after the render: " + std::to_string(job.paramsOut));
    // The frame is the host's again: it no longer answers for its format.
    if (job.output) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // The output leaves outputs_, so pixelFormat no longer answers for it.
        outputs_.erase(std::remove(outputs_.begin(), outputs_.end(), job.output), outputs_.end());
    }
    HostCallbacks::currentJob = nullptr;
}

// Runs one job on this thread under a single capture and logs the pre-render and render results.
void TestHost::renderFrame(RenderJob& job)
{
    activeHost = this;
    // The output is registered before the plug-in runs so pixelFormat can answer for it.
    if (job.output) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        outputs_.push_back(job.output);
    }
    capture("SMART_PRE_RENDER and SMART_RENDER", [&] {
        renderOnThisThread(job);
        return 0;
    });
    log_ << "  = " << job.preRender << ", " << job.render;
    if (job.out.return_msg[0])
        log_ << ", return message \"" << job.out.return_msg << "\"";
    log_ << "\n";
}

// Runs one job without capture or logging, so it may run on another thread while commands are
// sent.
void TestHost::renderDetached(RenderJob& job)
{
    if (job.output) {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        outputs_.push_back(job.output);
    }
    // While the count is above zero, forgetParameters keeps handles a render may still read and
    // capture does not check suite counts.
    ++detachedRenders_;
    renderOnThisThread(job);
    --detachedRenders_;
}

// Runs every job on its own thread, all inside one capture, and logs their results in job order.
void TestHost::renderConcurrently(std::vector<RenderJob>& jobs)
{
    activeHost = this;
    {
        std::lock_guard<std::recursive_mutex> guard(mutex_);
        // All outputs are registered before any thread starts.
        for (RenderJob& job : jobs)
            if (job.output)
                outputs_.push_back(job.output);
    }
    // One capture around all threads: the engine's console is one stream.
    capture("renders on worker threads", [&] {
        std::vector<std::thread> threads;
        // Each thread takes a reference to its job, so jobs must not be resized until every thread
        // is joined.
        for (RenderJob& job : jobs)
            threads.emplace_back([&] { renderOnThisThread(job); });
        for (std::thread& thread : threads)
            thread.join();
        return 0;
    });
    // Logged after the capture, so results follow the captured output.
    for (const RenderJob& job : jobs)
        log_ << "  = " << job.preRender << ", " << job.render << "\n";
}

// Converts UTF-8 to UTF-16 by lead byte only; continuation bytes are not checked.
std::u16string utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        char32_t code = byte;
        int extra = 0;
        // The lead byte gives the number of following bytes: 0xF0 and up three, 0xE0 and up two,
        // 0xC0 and up one; any other byte, a stray continuation byte included, stands for itself.
        if (byte >= 0xF0) {
            code = byte & 0x07;
            extra = 3;
        } else if (byte >= 0xE0) {
            code = byte & 0x0F;
            extra = 2;
        } else if (byte >= 0xC0) {
            code = byte & 0x1F;
            extra = 1;
        }
        // "é" as C3 A9 gives (0x03 << 6) | 0x29 = 0xE9; a sequence cut off at the end uses only
        // the bytes present.
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Skips the whole sequence even when it was cut short, which ends the loop.
        i += 1 + extra;
        // Code points above the basic plane become a surrogate pair: U+1F600 gives 0xD83D then
        // 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

} // namespace testhost
