#include "plugin/GhostGroupData.h"

#include "core/Messages.h"
#include "parameters/Ghost.h"
#include "persistence/GhostJson.h"
#include "pipeline/TextureRegistries.h"
#include "plugin/AcquiredSuite.h"
#include "plugin/ConditionReports.h"
#include "plugin/EffectRecords.h"
#include "plugin/HostMessage.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char* handleCreationTitle = "Handle Creation";
constexpr const char* missingHandleSuite = "Handle Suite 2 is not available...";
constexpr const char* brokenGroupText =
    "Glimmerdrome: The currently loaded Ghost Group is broken. Please load a different one.";

void* refconTag()
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(ghostGroupRefconTag));
}

// The handle suite with every function this file calls, or nothing.
class HandleSuite {
public:
    explicit HandleSuite(const PF_InData* in_data) : suite_(in_data ? in_data->basic_suite : nullptr) {}

    const PF_HandleSuite2* get() const
    {
        if (!suite_)
            return nullptr;
        const PF_HandleSuite2& s = *suite_;
        bool complete = s.host_new_handle && s.host_lock_handle && s.host_unlock_handle && s.host_dispose_handle &&
                        s.host_get_handle_size && s.host_resize_handle;
        return complete ? &s : nullptr;
    }
    PF_Err error() const { return suite_ ? PF_Err_MISSING_SUITE : suite_.error(); }

private:
    AcquiredSuite<PF_HandleSuite2> suite_;
};

// Which broken value the message list last heard of, for each effect
// instance (that of the report pass under way). A broken value says so in
// the host's return message on every read, but is stored in the list (with
// the parser's own reports) only when it differs from the instance's last
// one: two effects rendering in turn must not list one's text on every read.
struct BrokenValueMemory {
    bool broken = false;
    std::optional<std::string> text; // empty while the handle itself could not be read
};

// Never destroyed: a host thread may still read while the process ends.
EffectRecords<BrokenValueMemory>& brokenValueMemories()
{
    static auto* memories = new EffectRecords<BrokenValueMemory>;
    return *memories;
}

template <class Use>
decltype(auto) withBrokenValueMemory(Use&& use)
{
    return brokenValueMemories().with(ReportPass::currentEffect(), std::forward<Use>(use));
}

// True when this broken value is new to the message list (and remembers it).
bool rememberBrokenValue(const std::optional<std::string>& text)
{
    return withBrokenValueMemory([&](BrokenValueMemory& memory) {
        if (memory.broken && memory.text == text)
            return false;
        memory.broken = true;
        memory.text = text;
        return true;
    });
}

bool isKnownBrokenText(const std::string& text)
{
    return withBrokenValueMemory([&](BrokenValueMemory& memory) { return memory.broken && memory.text == text; });
}

void forgetBrokenValue()
{
    withBrokenValueMemory([](BrokenValueMemory& memory) { memory = {}; });
}

void reportBrokenValue(ParameterTransferContext& context, const std::optional<std::string>& text)
{
    if (rememberBrokenValue(text))
        showHostMessage(context.in_data, context.out_data, Warning, brokenGroupText);
    else
        writeHostReturnMessage(context.in_data, context.out_data, brokenGroupText);
}

// The groups of the effects that rendered last, most recent first. Effects
// rendering in turn take theirs back instead of parsing their texts again:
// new ghost ids would make every ghost texture and every GPU object cached
// over it anew on each render. Bounded, since each group keeps its ghosts'
// textures on the device.
constexpr size_t keptGroupCount = 4;

struct KeptGroup {
    PF_ProgPtr effect;
    GhostGroup group;
};

struct KeptGroups {
    std::mutex mutex;
    std::deque<KeptGroup> groups;
};

// Never destroyed, like the broken-value memories: a host thread may still
// read while the process ends.
KeptGroups& keptGroups()
{
    static auto* kept = new KeptGroups;
    return *kept;
}

// The effect's kept group, while its text is exactly the host's text: the
// interface edits the ghosts of the current group in place, so a group may
// have moved on from the text it was kept for.
bool findKeptGroup(PF_ProgPtr effect, const std::string& text, GhostGroup& group)
{
    KeptGroups& kept = keptGroups();
    std::lock_guard lock(kept.mutex);
    auto entry = std::find_if(kept.groups.begin(), kept.groups.end(),
                              [effect](const KeptGroup& held) { return held.effect == effect; });
    if (entry == kept.groups.end() || ghostGroupToString(entry->group) != text)
        return false;
    group = entry->group;
    return true;
}

// Called with the render lock held, as the pruning that reads the ids is.
void keepGroup(PF_ProgPtr effect, const GhostGroup& group)
{
    KeptGroups& kept = keptGroups();
    std::lock_guard lock(kept.mutex);
    std::erase_if(kept.groups, [effect](const KeptGroup& held) { return held.effect == effect; });
    kept.groups.push_front({effect, group});
    if (kept.groups.size() > keptGroupCount)
        kept.groups.pop_back();
    std::unordered_set<int>& ids = getGhostTextureMap().keptGhostIds;
    ids.clear();
    for (const KeptGroup& held : kept.groups)
        for (const std::shared_ptr<Ghost>& ghost : held.group.ghosts)
            if (ghost)
                ids.insert(ghost->getId());
}

// The handle's text: at most its size, up to the first NUL inside it. Empty
// when the handle is null or cannot be locked.
std::optional<std::string> readHandleText(const PF_HandleSuite2& handles, PF_Handle handle)
{
    if (!handle)
        return std::nullopt;
    auto* data = static_cast<const char*>(handles.host_lock_handle(handle));
    if (!data)
        return std::nullopt;
    uint64_t size = handles.host_get_handle_size(handle);
    std::string text(data, strnlen(data, size));
    handles.host_unlock_handle(handle);
    return text;
}

// ---------------------------------------------------------------------------
// The arbitrary-data callbacks that work on handles

struct HandleCall {
    PF_InData* in_data;
    PF_OutData* out_data;
    const PF_HandleSuite2& handles;

    PF_Err report(const char* operation, const char* what) const
    {
        showHostMessage(in_data, out_data, Error, std::string("Glimmerdrome ") + operation + " handle: " + what);
        return PF_Err_OUT_OF_MEMORY;
    }
};

PF_Err copyHandle(const HandleCall& call, PF_Handle source, PF_Handle* destination)
{
    if (!source)
        return call.report("Copy", "Source Handle is null.");
    if (!destination)
        return PF_Err_BAD_CALLBACK_PARAM;
    const PF_HandleSuite2& handles = call.handles;
    uint64_t size = handles.host_get_handle_size(source);
    *destination = handles.host_new_handle(size);
    if (!*destination)
        return call.report("Copy", "Destination Handle is null.");
    void* from = handles.host_lock_handle(source);
    if (!from)
        return call.report("Copy", "Source Data is null.");
    void* to = handles.host_lock_handle(*destination);
    if (!to) {
        handles.host_unlock_handle(source);
        return call.report("Copy", "Destination Data is null.");
    }
    std::memcpy(to, from, size);
    handles.host_unlock_handle(source);
    handles.host_unlock_handle(*destination);
    return PF_Err_NONE;
}

PF_Err flatSize(const HandleCall& call, PF_Handle handle, uint64_t* size)
{
    if (!size)
        return PF_Err_BAD_CALLBACK_PARAM;
    *size = handle ? call.handles.host_get_handle_size(handle) : 0;
    return PF_Err_NONE;
}

PF_Err flatten(const HandleCall& call, PF_Handle handle, uint64_t bufferSize, void* buffer)
{
    const PF_HandleSuite2& handles = call.handles;
    void* data = handle ? handles.host_lock_handle(handle) : nullptr;
    if (!data)
        return call.report("Flatten", "Source Data is null.");
    uint64_t size = handles.host_get_handle_size(handle);
    // A partial copy would store a cut group in the project without a word.
    if (size > bufferSize || (size > 0 && !buffer)) {
        handles.host_unlock_handle(handle);
        return call.report("Flatten", "The buffer is smaller than the data.");
    }
    std::memcpy(buffer, data, size);
    handles.host_unlock_handle(handle);
    return PF_Err_NONE;
}

PF_Err unflatten(const HandleCall& call, uint64_t bufferSize, const void* buffer, PF_Handle* destination)
{
    if (!destination)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (bufferSize > 0 && !buffer)
        return call.report("Unflatten", "Source Data is null.");
    const PF_HandleSuite2& handles = call.handles;
    *destination = handles.host_new_handle(bufferSize);
    if (!*destination)
        return call.report("Unflatten", "Destination Handle is null.");
    void* data = handles.host_lock_handle(*destination);
    if (!data)
        return call.report("Unflatten", "Destination Data is null.");
    std::memcpy(data, buffer, bufferSize);
    handles.host_unlock_handle(*destination);
    return PF_Err_NONE;
}

PF_Err compare(const HandleCall& call, PF_Handle a, PF_Handle b, int32_t* result)
{
    if (!result)
        return PF_Err_BAD_CALLBACK_PARAM;
    const PF_HandleSuite2& handles = call.handles;
    *result = PF_ArbCompare_EQUAL;
    uint64_t sizeA = a ? handles.host_get_handle_size(a) : 0;
    uint64_t sizeB = b ? handles.host_get_handle_size(b) : 0;
    if (sizeA != sizeB) {
        *result = PF_ArbCompare_NOT_EQUAL;
        return PF_Err_NONE;
    }
    void* dataA = a ? handles.host_lock_handle(a) : nullptr;
    void* dataB = b ? handles.host_lock_handle(b) : nullptr;
    if (!dataA || !dataB) {
        if (dataA)
            handles.host_unlock_handle(a);
        if (dataB)
            handles.host_unlock_handle(b);
        return call.report("Compare", "A or B Data is null.");
    }
    if (std::memcmp(dataA, dataB, sizeA) != 0)
        *result = PF_ArbCompare_NOT_EQUAL;
    handles.host_unlock_handle(a);
    handles.host_unlock_handle(b);
    return PF_Err_NONE;
}

// Copy, flat size, flatten, unflatten and compare: only for our own data,
// each with the handle suite held for the call.
PF_Err handleCase(PF_InData* in_data, PF_OutData* out_data, PF_ArbParamsExtra& extra)
{
    auto& u = extra.u;
    // Every record of the union starts with the refcon.
    if (u.copy_func.refconPV != refconTag())
        return PF_Err_NONE;
    HandleSuite suite(in_data);
    const PF_HandleSuite2* handles = suite.get();
    if (!handles) {
        showHostMessage(in_data, out_data, Error, missingHandleSuite);
        return suite.error();
    }
    HandleCall call{in_data, out_data, *handles};
    switch (extra.which_function) {
    case PF_Arbitrary_COPY_FUNC: return copyHandle(call, u.copy_func.src_arbH, u.copy_func.dst_arbPH);
    case PF_Arbitrary_FLAT_SIZE_FUNC: return flatSize(call, u.flat_size_func.arbH, u.flat_size_func.flat_data_sizePLu);
    case PF_Arbitrary_FLATTEN_FUNC:
        return flatten(call, u.flatten_func.arbH, u.flatten_func.buf_sizeLu, u.flatten_func.flat_dataPV);
    case PF_Arbitrary_UNFLATTEN_FUNC:
        return unflatten(call, u.unflatten_func.buf_sizeLu, u.unflatten_func.flat_dataPV, u.unflatten_func.arbPH);
    case PF_Arbitrary_COMPARE_FUNC:
        return compare(call, u.compare_func.a_arbH, u.compare_func.b_arbH, u.compare_func.compareP);
    default: return PF_Err_NONE;
    }
}

PF_Err notImplemented(PF_InData* in_data, PF_OutData* out_data, const char* selector)
{
    showHostMessage(in_data, out_data, Error, std::string(selector) + " is not implemented yet.");
    return PF_Err_NONE;
}

} // namespace

PF_Err registerGhostGroupInHost(HostRegistration& registration, const Parameter<GhostGroup>& parameter)
{
    PF_ParamDef definition = hostParameterDefinition(hostParameterId(parameter.name), parameter.name,
                                                     PF_Param_ARBITRARY_DATA, PF_ParamFlag_CANNOT_TIME_VARY);
    definition.ui_flags = PF_PUI_NO_ECW_UI;
    definition.ui_width = 120;
    definition.ui_height = 120;
    definition.u.arb_d.id = 0;
    definition.u.arb_d.pad = 0;

    std::string text = ghostGroupToString(GhostGroup(parameter.value));
    HandleSuite suite(registration.in_data);
    const PF_HandleSuite2* handles = suite.get();
    if (!handles) {
        sendMessage(Error, handleCreationTitle, std::string("Adding GhostGroup: ") + missingHandleSuite);
        return suite.error();
    }
    PF_Handle handle = handles->host_new_handle(text.size() + 1);
    if (!handle) {
        sendMessage(Error, handleCreationTitle, "Adding GhostGroup: Could not create a new handle");
        return PF_Err_OUT_OF_MEMORY;
    }
    void* data = handles->host_lock_handle(handle);
    if (!data) {
        handles->host_dispose_handle(handle);
        sendMessage(Error, handleCreationTitle, "Adding GhostGroup: Locking handle did not work.");
        return PF_Err_OUT_OF_MEMORY;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    handles->host_unlock_handle(handle);

    definition.u.arb_d.dephault = handle;
    definition.u.arb_d.value = nullptr;
    definition.u.arb_d.refconPV = refconTag();
    registration.takeIndex(parameter.name);
    PF_Err result = addHostParameter(registration, definition);
    // A control the host refused does not take the handle with it.
    if (result != PF_Err_NONE)
        handles->host_dispose_handle(handle);
    return result;
}

PF_Err arbitraryCallback(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*,
                         PF_ArbParamsExtra* extra)
{
    if (!extra)
        return PF_Err_BAD_CALLBACK_PARAM;
    switch (extra->which_function) {
    case PF_Arbitrary_NEW_FUNC: return notImplemented(in_data, out_data, "PF_Arbitrary_NEW_FUNC");
    case PF_Arbitrary_DISPOSE_FUNC: {
        auto& dispose = extra->u.dispose_func;
        if (dispose.refconPV != refconTag() || !dispose.arbH)
            return PF_Err_NONE;
        if (!in_data || !in_data->utils || !in_data->utils->host_dispose_handle)
            return PF_Err_BAD_CALLBACK_PARAM;
        in_data->utils->host_dispose_handle(dispose.arbH);
        return PF_Err_NONE;
    }
    case PF_Arbitrary_COPY_FUNC:
    case PF_Arbitrary_FLAT_SIZE_FUNC:
    case PF_Arbitrary_FLATTEN_FUNC:
    case PF_Arbitrary_UNFLATTEN_FUNC:
    case PF_Arbitrary_COMPARE_FUNC: return handleCase(in_data, out_data, *extra);
    case PF_Arbitrary_INTERP_FUNC: return notImplemented(in_data, out_data, "PF_Arbitrary_INTERP_FUNC");
    case PF_Arbitrary_PRINT_SIZE_FUNC: return notImplemented(in_data, out_data, "PF_Arbitrary_PRINT_SIZE_FUNC");
    case PF_Arbitrary_PRINT_FUNC: return notImplemented(in_data, out_data, "PF_Arbitrary_PRINT_FUNC");
    case PF_Arbitrary_SCAN_FUNC: return notImplemented(in_data, out_data, "PF_Arbitrary_SCAN_FUNC");
    default: return PF_Err_NONE;
    }
}

PF_Err readGhostGroupFromHost(ParameterTransferContext& context, const std::shared_ptr<Parameter<GhostGroup>>& parameter)
{
    if (!parameter)
        return context.error;
    std::optional<int> index = parameterIndexMap().find(parameter->name);
    if (!index || context.error != PF_Err_NONE)
        return context.error;
    PF_InData* in_data = context.in_data;
    if (!in_data || !in_data->inter.checkout_param || !in_data->inter.checkin_param) {
        context.error = PF_Err_BAD_CALLBACK_PARAM;
        return context.error;
    }

    PF_ParamDef definition;
    std::memset(&definition, 0, sizeof definition);
    context.error = in_data->inter.checkout_param(in_data->effect_ref, *index, in_data->current_time,
                                                  in_data->time_step, in_data->time_scale, &definition);
    if (context.error != PF_Err_NONE)
        return context.error;

    PF_Err suiteError = PF_Err_NONE;
    HandleSuite suite(in_data);
    if (const PF_HandleSuite2* handles = suite.get()) {
        std::optional<std::string> text = readHandleText(*handles, definition.u.arb_d.value);
        if (!text) {
            reportBrokenValue(context, std::nullopt);
        } else if (isKnownBrokenText(*text)) {
            // Parsed and refused before: the message list already holds it.
            reportBrokenValue(context, text);
        } else if (*text == ghostGroupToString(GhostGroup(parameter->value))) {
            // The engine holds this value already. Parsed again, its ghosts
            // would get new ids, and every ghost texture and cached GPU
            // object kept by ghost id would be made anew for each render.
            forgetBrokenValue();
            keepGroup(in_data->effect_ref, parameter->value);
        } else {
            GhostGroup group;
            if (findKeptGroup(in_data->effect_ref, *text, group) || ghostGroupFromString(*text, group)) {
                forgetBrokenValue();
                parameter->setValueUnrecorded(GhostGroup(group));
                keepGroup(in_data->effect_ref, group);
            } else {
                reportBrokenValue(context, text);
            }
        }
    } else {
        showHostMessage(in_data, context.out_data, Error, missingHandleSuite);
        suiteError = suite.error();
    }

    context.error = in_data->inter.checkin_param(in_data->effect_ref, &definition);
    if (context.error == PF_Err_NONE)
        context.error = suiteError;
    return context.error;
}

PF_Err writeGhostGroupToHost(ParameterTransferContext& context, const std::shared_ptr<Parameter<GhostGroup>>& parameter)
{
    if (!parameter)
        return context.error;
    int index = parameterIndexMap().find(parameter->name).value_or(0);
    if (index == 0)
        return context.error;
    PF_ParamDef* control = context.params ? context.params[index] : nullptr;
    if (!control) {
        if (context.error == PF_Err_NONE)
            context.error = PF_Err_BAD_CALLBACK_PARAM;
        return context.error;
    }

    std::string text = ghostGroupToString(GhostGroup(parameter->value));
    if (context.error == PF_Err_NONE) {
        HandleSuite suite(context.in_data);
        if (const PF_HandleSuite2* handles = suite.get()) {
            PF_Handle& value = control->u.arb_d.value;
            context.error = handles->host_resize_handle(text.size() + 1, &value);
            if (context.error == PF_Err_NONE) {
                void* data = value ? handles->host_lock_handle(value) : nullptr;
                if (data) {
                    std::memcpy(data, text.c_str(), text.size() + 1);
                    handles->host_unlock_handle(value);
                } else {
                    showHostMessage(context.in_data, context.out_data, Error,
                                    "Glimmerdrome: Could not write the Ghost Group into its handle.");
                    context.error = PF_Err_OUT_OF_MEMORY;
                }
            }
        } else {
            showHostMessage(context.in_data, context.out_data, Error, missingHandleSuite);
            context.error = suite.error();
        }
    }
    control->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    return context.error;
}
