/*
 * Handles two host commands for the effect controls. One recomputes which controls are greyed out
 * and sends every registered control back to the host. The other reacts to a user edit, either by
 * opening the interface or by copying a slider value into its linked partner. Both find controls
 * by looking up registered names in the parameter index map. Disabled indices come from two
 * sources gathered into one list: the idle flaremap generation group, and the runs of controls
 * that follow an override layer with a layer assigned.
 */
#include "plugin/HostControls.h"

#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "plugin/AcquiredSuite.h"
#include "plugin/HostMessage.h"
#include "plugin/InterfaceFromHost.h"
#include "plugin/ParameterIndexMap.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

int indexOf(const std::string& name)
{
    return parameterIndexMap().indexOf(name);
}

// The control at index within the command's params, or null: the host
// passes the input layer and every registered control, nothing beyond.
PF_ParamDef* controlAt(PF_ParamDef* params[], int index)
{
    // Index 0 is the input layer and count is the last registered control, so valid indices run
    // 0..count. This also keeps the index + 1 and index + 2 lookups in userChangedParam inside the
    // array.
    if (!params || index < 0 || index > parameterIndexMap().registeredParameterCount())
        return nullptr;
    return params[index];
}

void appendRange(std::vector<int>& indices, int layerIndex, int last)
{
    if (layerIndex <= 0 || last <= 0)
        return;
    // The override layer itself stays enabled. For example, layerIndex 40 and last 44 append 41 to
    // 44. A non-positive index adds nothing.
    for (int index = layerIndex + 1; index <= last; ++index)
        indices.push_back(index);
}

} // namespace

void collectHostIndices(const ParameterVariant& parameter, std::vector<int>& indices)
{
    // A null parameter pointer contributes 0, which matches no control the update loop visits,
    // since that loop starts at 1.
    std::visit([&](const auto& pointer) { indices.push_back(pointer ? indexOf(pointer->name) : 0); }, parameter);
}

bool hostParameterIsSet(PF_InData* in_data, PF_OutData*, int index)
{
    if (!in_data || !in_data->inter.checkout_param || !in_data->inter.checkin_param || index <= 0)
        return false;
    PF_ParamDef definition;
    // Zeroing first means a host that fills nothing leaves layer_id at 0, which reads as unset.
    std::memset(&definition, 0, sizeof definition);
    if (in_data->inter.checkout_param(in_data->effect_ref, index, in_data->current_time, in_data->time_step,
                                      in_data->time_scale, &definition) != PF_Err_NONE)
        return false;
    // Copied out before the definition is checked back in, so the answer does not depend on the
    // definition after it is returned.
    int32_t word = definition.u.ld.layer_id;
    in_data->inter.checkin_param(in_data->effect_ref, &definition);
    return word != 0;
}

PF_Err updateParamsUi(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*, void*)
{
    if (!in_data || !params || !pipelineParameterManager)
        return PF_Err_BAD_CALLBACK_PARAM;
    std::vector<int> disabled;

    // The generation group of the mode not chosen.
    const auto& flaremap = *pipelineParameterManager->flaremap;
    const PF_ParamDef* mode = controlAt(params, indexOf("Flaremap Generation Mode"));
    // Popup value 1 makes the fromBackground group idle. Any other value, or a missing mode
    // control, makes the custom group idle.
    const ParameterManager& idle =
        mode && mode->u.pd.value == 1 ? static_cast<const ParameterManager&>(*flaremap.fromBackground)
                                      : static_cast<const ParameterManager&>(*flaremap.custom);
    size_t groupStart = disabled.size();
    for (const ParameterVariant& parameter : idle.parameters)
        collectHostIndices(parameter, disabled);
    // Relies on the group's parameters being registered in ascending order, so the first and last
    // collected indices bound it. The neighbours just outside are disabled too: first 20 and last
    // 27 add 19 and 28.
    if (disabled.size() > groupStart) {
        int first = disabled[groupStart];
        int last = disabled.back();
        disabled.push_back(first - 1);
        disabled.push_back(last + 1);
    }

    // The controls an assigned override layer replaces.
    if (hostParameterIsSet(in_data, out_data, indexOf("Lens Texture Override")))
        disabled.push_back(indexOf("Lens Texture Preset"));
    const std::pair<const char*, const char*> runs[] = {
        {"Flare Texture Override", "Flare Discometry Offset"},
        {"Flaremap Texture Override", "Flaremap Smoothness"},
        {"Lens Dirt Generator Override", "Dust Particles Seed"},
        {"Lens Dirt Defocus Override", "Lens Dirt Dispersion Saturation"},
    };
    for (const auto& [layer, last] : runs) {
        int layerIndex = indexOf(layer);
        if (hostParameterIsSet(in_data, out_data, layerIndex))
            appendRange(disabled, layerIndex, indexOf(last));
    }

    std::optional<AcquiredSuite<PF_ParamUtilsSuite3>> suite;
    PF_Err result = PF_Err_NONE;
    const int count = parameterIndexMap().registeredParameterCount();
    // Every control from 1 to count is sent with the disabled bit set or cleared, so a control
    // that stops being idle is re-enabled. Index 0, the input layer, is never touched. A copy is
    // sent so that params stays unchanged. The loop stops at the first host error and returns it.
    for (int index = 1; index <= count && result == PF_Err_NONE; ++index) {
        const PF_ParamDef* control = params[index];
        if (!control)
            continue;
        PF_ParamDef copy = *control;
        bool off = std::find(disabled.begin(), disabled.end(), index) != disabled.end();
        copy.ui_flags = off ? (copy.ui_flags | PF_PUI_DISABLED) : (copy.ui_flags & ~PF_PUI_DISABLED);
        // The suite is acquired once, on the first non-null control, and held in the optional
        // until the function returns.
        if (!suite) {
            suite.emplace(in_data->basic_suite);
            if (!*suite || !(*suite)->PF_UpdateParamUI) {
                showHostMessage(in_data, out_data, Error, "Param Utils Suite 3 is not available...");
                return PF_Err_MISSING_SUITE;
            }
        }
        result = (*suite)->PF_UpdateParamUI(in_data->effect_ref, index, &copy);
    }
    return result;
}

PF_Err userChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef*,
                        void* extraPointer)
{
    auto* extra = static_cast<PF_UserChangedParamExtra*>(extraPointer);
    if (!extra || !params)
        return PF_Err_NONE;
    const int index = extra->param_index;
    const int info = indexOf("Info");
    if (info > 0 && index == info)
        return openInterface(in_data, out_data, params);

    PF_ParamDef* changed = controlAt(params, index);
    if (!changed)
        return PF_Err_NONE;
    PF_ParamDef* next = controlAt(params, index + 1);
    PF_ParamDef* after = controlAt(params, index + 2);
    PF_ParamDef* previous = index - 1 >= 1 ? controlAt(params, index - 1) : nullptr;
    auto isCheckbox = [](const PF_ParamDef* control) { return control && control->param_type == PF_Param_CHECKBOX; };

    // Pairs are laid out as X slider, Y slider, Linked checkbox. With X at 30, Y at 31 and the box
    // at 32 on, a change to 30 copies into 31 and a change to 31 copies into 30. Marking the
    // partner's change_flags tells the host its value changed.
    auto mirror = [&](auto copyValue) {
        if (!isCheckbox(next)) {
            // An X slider: its Y partner follows while the box after it is on.
            if (next && isCheckbox(after) && after->u.bd.value != 0) {
                copyValue(*changed, *next);
                next->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
            }
        } else if (next->u.bd.value != 0 && previous) {
            copyValue(*changed, *previous);
            previous->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
        }
    };
    // Only the value field of the changed control's type is copied, so both partners must share
    // that slider type. Other control types are never mirrored.
    if (changed->param_type == PF_Param_SLIDER)
        mirror([](const PF_ParamDef& from, PF_ParamDef& to) { to.u.sd.value = from.u.sd.value; });
    else if (changed->param_type == PF_Param_FLOAT_SLIDER)
        mirror([](const PF_ParamDef& from, PF_ParamDef& to) { to.u.fs_d.value = from.u.fs_d.value; });
    return PF_Err_NONE;
}
