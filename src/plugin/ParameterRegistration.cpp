/*
 * Registers the project parameters as host controls during the host's parameter set-up.
 * paramsSetup takes the latest published copy of the engine's values, adds the "Info" button, then
 * registerParameters walks the tree in item order and hands each parameter, by value type, to one
 * of the add helpers. Each helper both appends a control with add_param and takes the next index
 * in HostRegistration, so the counter follows the host's positional indices only while every added
 * control takes exactly one index. When the walk ends, num_params is set from the counter and the
 * gathered name-to-index entries are merged into parameterIndexMap in one step.
 */
#include "plugin/ParameterRegistration.h"

#include "core/Hash.h"
#include "core/Messages.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "plugin/GhostGroupData.h"
#include "plugin/HostMessage.h"
#include "plugin/OverrideLayers.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>
#include <type_traits>

namespace {

constexpr const char* registrationTitle = "Parameter registration";
// The text beside a checkbox: none.
constexpr const char* noCheckboxText = "";

constexpr const char* flaremapPositionName = "Flaremap Position";
// The default point as 16.16 fixed values: 73 << 16 is 73.0 in x and 28 << 16 is 28.0 in y.
constexpr PF_Fixed flaremapPositionX = 73 << 16;
constexpr PF_Fixed flaremapPositionY = 28 << 16;

// pairMarker 0 gives the value of PF_ParamFlag_START_COLLAPSED; 1, for the parts of a linked pair,
// gives twice that value.
int32_t sliderFlags(int pairMarker) { return (pairMarker + 1) * PF_ParamFlag_START_COLLAPSED; }

PF_Err addCheckboxParameter(HostRegistration& registration, const std::string& name, bool value)
{
    // The id comes from a hash of the name, so renaming a parameter gives its control a different
    // id.
    PF_ParamDef definition = hostParameterDefinition(hostParameterId(name), name, PF_Param_CHECKBOX,
                                                     PF_ParamFlag_START_COLLAPSED);
    definition.u.bd.value = value ? 1 : 0;
    definition.u.bd.dephault = value ? 1 : 0;
    // nameptr points at a string literal, which outlives the add_param call.
    definition.u.bd.u.nameptr = noCheckboxText;
    // The index is taken before add_param, so the name is recorded even when the host refuses the
    // control.
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}

PF_Err addColorParameter(HostRegistration& registration, const std::string& name, const Color& value)
{
    PF_ParamDef definition =
        hostParameterDefinition(hostParameterId(name), name, PF_Param_COLOR, PF_ParamFlag_START_COLLAPSED);
    // PF_Pixel is filled alpha first. For example, a red component of 0.5 gives 127.5, which is
    // truncated to 127.
    PF_Pixel pixel{hostColorByte(value.alpha), hostColorByte(value.red), hostColorByte(value.green), hostColorByte(value.blue)};
    definition.u.cd.value = pixel;
    definition.u.cd.dephault = pixel;
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}

PF_Err addFlaremapPoint(HostRegistration& registration, const std::string& name)
{
    PF_ParamDef definition =
        hostParameterDefinition(hostParameterId(name), name, PF_Param_POINT, PF_ParamFlag_START_COLLAPSED);
    definition.u.td.x_value = flaremapPositionX;
    definition.u.td.x_dephault = flaremapPositionX;
    definition.u.td.y_value = flaremapPositionY;
    definition.u.td.y_dephault = flaremapPositionY;
    // With restrict_bounds 0, the point may be placed outside the layer.
    definition.u.td.restrict_bounds = 0;
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}

// A group of an X slider, a Y slider and a " Linked" box; each step only
// after the one before succeeded.
template <class T>
PF_Err addLinkedPair(HostRegistration& registration, const Parameter<LinkedPair<T>>& parameter)
{
    const std::string& name = parameter.name;
    // Integer pairs reach the integer slider through float, the same way single ints do. Both
    // parts pass pairMarker 1.
    auto addPart = [&](const std::string& partName, T minimum, T maximum, T value) {
        if constexpr (std::is_same_v<T, int>)
            return addSliderParameter(registration, partName, static_cast<float>(minimum),
                                      static_cast<float>(maximum), static_cast<float>(value), 1);
        else
            return addFloatSliderParameter(registration, partName, minimum, maximum, value, 1);
    };
    PF_Err result = addGroupStart(registration, name);
    if (result == PF_Err_NONE)
        result = addPart(name + " X", parameter.minimum.first, parameter.maximum.first, parameter.value.first);
    if (result == PF_Err_NONE)
        result = addPart(name + " Y", parameter.minimum.second, parameter.maximum.second, parameter.value.second);
    if (result == PF_Err_NONE)
        result = addCheckboxParameter(registration, name + " Linked", parameter.value.connected);
    if (result == PF_Err_NONE)
        result = addGroupEnd(registration, name);
    return result;
}

// One member per value type.
PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<int>& parameter)
{
    return addSliderParameter(registration, parameter.name, static_cast<float>(parameter.minimum),
                              static_cast<float>(parameter.maximum), static_cast<float>(parameter.value), 0);
}

PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<float>& parameter)
{
    return addFloatSliderParameter(registration, parameter.name, parameter.minimum, parameter.maximum,
                                   parameter.value, 0);
}

PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<bool>& parameter)
{
    // A presence switch of an override input becomes a layer control under the layer's host name.
    // Its bool value is not passed on, and its index is recorded under hostName, not under
    // presenceName.
    for (const OverrideLayer& layer : overrideLayers) {
        if (parameter.name == layer.presenceName)
            return addLayerParameter(registration, std::string(layer.hostName));
    }
    return addCheckboxParameter(registration, parameter.name, parameter.value);
}

PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<Color>& parameter)
{
    return addColorParameter(registration, parameter.name, parameter.value);
}

PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<LinkedPair<float>>& parameter)
{
    // The flaremap position becomes one point control, so it has no " X", " Y" or " Linked"
    // entries in the index map.
    if (parameter.name == flaremapPositionName)
        return addFlaremapPoint(registration, parameter.name);
    return addLinkedPair(registration, parameter);
}

PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<LinkedPair<int>>& parameter)
{
    return addLinkedPair(registration, parameter);
}

PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<GhostGroup>& parameter)
{
    return registerGhostGroupInHost(registration, parameter);
}

PF_Err registerParameterInHost(HostRegistration&, const Parameter<std::string>& parameter)
{
    // A text parameter gets no control and takes no index. The warning is sent and the set-up goes
    // on.
    sendMessage(Warning, registrationTitle, "Could not register parameter in AE: " + parameter.name + ".");
    return PF_Err_NONE;
}

template <class T>
    requires std::is_enum_v<T>
PF_Err registerParameterInHost(HostRegistration& registration, const Parameter<T>& parameter)
{
    // The engine's value counts from 0. addPopupParameter shifts it to the host's 1-based choices.
    return addPopupParameter(registration, parameter.name, static_cast<int>(parameter.value),
                             enumerationNames(parameter.value));
}

// A copy of the tree whose parameters are copies too: the engine may change
// its own while registration reads these.
std::shared_ptr<ParameterManager> copyOfValues(const ParameterManager& manager)
{
    // The copy constructor shares the parameter pointers, so the loop below replaces each pointer
    // with a pointer to a fresh copy of its parameter.
    auto copy = std::make_shared<ParameterManager>(manager);
    for (ParameterVariant& parameter : copy->parameters)
        std::visit(
            [](auto& pointer) {
                if (pointer)
                    pointer = std::make_shared<std::decay_t<decltype(*pointer)>>(*pointer);
            },
            parameter);
    // Each sub-manager is replaced by its own deep copy, so no level of the copy shares a
    // parameter with the engine's tree.
    for (std::shared_ptr<ParameterManager>& subManager : copy->subManagers)
        if (subManager)
            subManager = copyOfValues(*subManager);
    return copy;
}

struct PublishedValues {
    std::mutex mutex;
    std::shared_ptr<const ParameterManager> latest;
};

// Never destroyed: a render may still publish while the process ends.
PublishedValues& publishedValues()
{
    // The object is allocated once and never deleted, so it cannot be destroyed before a late
    // publish.
    static auto* values = new PublishedValues;
    return *values;
}

PF_Err registerInHost(const ParameterVariant& variant, HostRegistration& registration)
{
    return std::visit(
        [&](const auto& parameter) -> PF_Err {
            // Skipped parameters take no index, so they never appear in parameterIndexMap.
            if (!parameter || parameter->hasFlag(ParameterFlags::Internal) ||
                parameter->hasFlag(ParameterFlags::NoHostControl))
                return PF_Err_NONE;
            return registerParameterInHost(registration, *parameter);
        },
        variant);
}

} // namespace

uint8_t hostColorByte(float component)
{
    // For example, 1.0 gives 255 and 1.2 gives 306, which is kept in 8 bits as 50.
    float scaled = component * 255.0f;
    // Converting a non-finite float, or one beyond ±2^31, to int32 is undefined behaviour. Such
    // values give 0 instead.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483648.0f)
        return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(scaled));
}

int HostRegistration::takeIndex(const std::string& name)
{
    // The counter starts at 0, the input layer, so the first index taken is 1. A name taken twice
    // keeps the later index.
    ++counter;
    entries[name] = counter;
    return counter;
}

int HostRegistration::takeIndex()
{
    return ++counter;
}

int32_t hostParameterId(const std::string& name)
{
    // Keeps the low 32 bits of the hash, then reads them as signed.
    return static_cast<int32_t>(static_cast<uint32_t>(fnv1a64(name)));
}

PF_ParamDef hostParameterDefinition(int32_t id, const std::string& label, PF_ParamType type, int32_t flags)
{
    PF_ParamDef definition;
    // The zero fill leaves unused union members at 0. It also leaves the byte after the copied
    // label as the name's terminator, because the label is cut to the maximum name length.
    std::memset(&definition, 0, sizeof definition);
    definition.uu.id = id;
    definition.param_type = type;
    definition.flags = flags;
    std::string_view shown = cutAtUtf8Boundary(label, PF_MAX_EFFECT_PARAM_NAME_LEN);
    std::memcpy(definition.name, shown.data(), shown.size());
    return definition;
}

PF_Err addHostParameter(const HostRegistration& registration, const PF_ParamDef& definition)
{
    PF_InData* in_data = registration.in_data;
    // Without in_data or its add_param callback, the call reports PF_Err_BAD_CALLBACK_PARAM and
    // adds nothing.
    if (!in_data || !in_data->inter.add_param)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The index -1 lets the host append the control after those already added.
    return in_data->inter.add_param(in_data->effect_ref, -1, &definition);
}

PF_Err paramsSetup(PF_InData* in_data, PF_OutData* out_data)
{
    // Hosts other than After Effects get no controls, and the call still returns PF_Err_NONE.
    if (!in_data || in_data->appl_id != PF_APPL_ID_AFTER_EFFECTS)
        return PF_Err_NONE;
    // With nothing published yet, the pipeline manager is made if it is missing, and its values
    // are published once so registration has a copy to read.
    std::shared_ptr<const ParameterManager> values = registrationValues();
    if (!values) {
        // Without a finished set-up no render writes the engine's values.
        if (!pipelineParameterManager)
            pipelineParameterManager = std::make_shared<PipelineParameterManager>();
        publishRegistrationValues();
        values = registrationValues();
    }

    HostRegistration registration;
    registration.in_data = in_data;
    PF_Err result = registerInfoButton(registration, "Info");
    if (result == PF_Err_NONE)
        result = registerParameters(*values, registration, false);

    // num_params is counter + 1 because the counter holds the last index taken and index 0, the
    // input layer, counts too. For example, the Info button alone gives counter 1 and num_params
    // 2.
    if (out_data)
        out_data->num_params = registration.counter + 1;
    // The merge happens even after a failure, with whatever entries were gathered up to that
    // point.
    parameterIndexMap().merge(registration.entries, registration.counter);
    return result;
}

void publishRegistrationValues()
{
    if (!pipelineParameterManager)
        return;
    // The deep copy is made before the lock is taken, so the lock is held only for the swap.
    std::shared_ptr<const ParameterManager> copy = copyOfValues(*pipelineParameterManager);
    PublishedValues& values = publishedValues();
    {
        std::lock_guard lock(values.mutex);
        values.latest.swap(copy);
    }
    // The copy it replaced goes outside the lock.
}

std::shared_ptr<const ParameterManager> registrationValues()
{
    PublishedValues& values = publishedValues();
    std::lock_guard lock(values.mutex);
    // The caller gets its own shared pointer, so the copy stays alive even if a later publish
    // replaces it.
    return values.latest;
}

PF_Err registerInfoButton(HostRegistration& registration, const std::string& name)
{
    PF_ParamDef definition = hostParameterDefinition(
        hostParameterId(name), name, PF_Param_CHECKBOX,
        PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_CANNOT_INTERP | PF_ParamFlag_SUPERVISE);
    // PF_PUI_CONTROL gives the checkbox a custom user-interface area. The custom UI is registered
    // below only once the control was added.
    definition.ui_flags = PF_PUI_CONTROL;
    definition.ui_width = 120;
    definition.ui_height = 120;
    definition.u.bd.value = 0;
    definition.u.bd.dephault = 0;
    definition.u.bd.u.nameptr = noCheckboxText;

    PF_Err result = addHostParameter(registration, definition);
    if (result == PF_Err_NONE) {
        PF_CustomUIInfo info;
        std::memset(&info, 0, sizeof info);
        info.events = PF_CustomEFlag_EFFECT;
        info.comp_ui_width = info.comp_ui_height = 100;
        info.layer_ui_width = info.layer_ui_height = 100;
        info.preview_ui_width = info.preview_ui_height = 100;
        info.comp_ui_alignment = info.layer_ui_alignment = info.preview_ui_alignment = PF_UIAlignment_NONE;
        PF_InData* in_data = registration.in_data;
        // A missing register_ui callback is reported as PF_Err_BAD_CALLBACK_PARAM.
        result = in_data->inter.register_ui ? in_data->inter.register_ui(in_data->effect_ref, &info)
                                            : PF_Err_BAD_CALLBACK_PARAM;
    }
    // The index is taken after add_param and whatever the result, so the button always takes index
    // 1.
    registration.takeIndex(name);
    return result;
}

PF_Err registerParameters(const ParameterManager& manager, HostRegistration& registration, bool wrapInGroup)
{
    PF_Err result = PF_Err_NONE;
    if (wrapInGroup)
        result = addGroupStart(registration, manager.name);

    // The item list interleaves the two other lists. Each ManagerItemParameter consumes the next
    // parameter, and each ManagerItemSubManager consumes the next sub-manager.
    std::vector<ParameterManagerItem> items = manager.items;
    std::vector<ParameterVariant> parameters = manager.parameters;
    std::vector<std::shared_ptr<ParameterManager>> subManagers = manager.subManagers;
    // On a mismatch, no item of this manager is registered, and PF_Err_NONE is returned after the
    // popup.
    if (items.size() != parameters.size() + subManagers.size()) {
        sendMessage(ErrorPopup, registrationTitle,
                    "The number of items in the item list does not match the sum of the other lists.");
        return PF_Err_NONE;
    }

    size_t nextParameter = 0;
    size_t nextSubManager = 0;
    // After a failure, the loop still advances both positions but registers nothing more.
    for (ParameterManagerItem item : items) {
        if (item == ManagerItemParameter) {
            const ParameterVariant& parameter = parameters[nextParameter++];
            if (result == PF_Err_NONE)
                result = registerInHost(parameter, registration);
        } else if (item == ManagerItemSubManager) {
            const std::shared_ptr<ParameterManager>& subManager = subManagers[nextSubManager++];
            // A null sub-manager is passed over, and no group is added for it.
            if (result == PF_Err_NONE && subManager)
                result = registerParameters(*subManager, registration, true);
        }
    }

    if (wrapInGroup && result == PF_Err_NONE)
        result = addGroupEnd(registration, manager.name);
    return result;
}

PF_Err addGroupStart(HostRegistration& registration, const std::string& name)
{
    // The "_start" and "_end" suffixes give a group's frame ids that differ from each other and
    // from any control hashed from the plain name. The label shown is the plain name.
    PF_ParamDef definition = hostParameterDefinition(hostParameterId(name + "_start"), name, PF_Param_GROUP_START,
                                                     PF_ParamFlag_START_COLLAPSED);
    // Group frames take an index but record no entry, because no one looks them up by name.
    registration.takeIndex();
    return addHostParameter(registration, definition);
}

PF_Err addGroupEnd(HostRegistration& registration, const std::string& name)
{
    PF_ParamDef definition = hostParameterDefinition(hostParameterId(name + "_end"), name, PF_Param_GROUP_END,
                                                     PF_ParamFlag_START_COLLAPSED);
    registration.takeIndex();
    return addHostParameter(registration, definition);
}

PF_Err addLayerParameter(HostRegistration& registration, const std::string& name)
{
    PF_ParamDef definition = hostParameterDefinition(hostParameterId(name), name, PF_Param_LAYER,
                                                     PF_ParamFlag_SUPERVISE | PF_ParamFlag_START_COLLAPSED);
    definition.u.ld.dephault = PF_LayerDefault_NONE;
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}

PF_Err addPopupParameter(HostRegistration& registration, const std::string& name, int value,
                         const std::vector<std::string>& valueNames)
{
    // The choices are joined with a trailing bar. For example, {"A", "B"} gives "A|B|". namesptr
    // points into namesText, which lives until add_param returns.
    std::string namesText;
    for (const std::string& valueName : valueNames)
        namesText += valueName + "|";
    PF_ParamDef definition =
        hostParameterDefinition(hostParameterId(name), name, PF_Param_POPUP, PF_ParamFlag_START_COLLAPSED);
    definition.u.pd.u.namesptr = namesText.c_str();
    definition.u.pd.num_choices = static_cast<int16_t>(valueNames.size());
    // For example, the engine's value 2 becomes the host's choice 3.
    definition.u.pd.dephault = static_cast<int16_t>(value + 1);
    definition.u.pd.value = value + 1;
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}

PF_Err addSliderParameter(HostRegistration& registration, const std::string& name, float minimum, float maximum,
                          float value, int pairMarker)
{
    PF_ParamDef definition =
        hostParameterDefinition(hostParameterId(name), name, PF_Param_SLIDER, sliderFlags(pairMarker));
    // The float values are truncated toward zero: a value of 2.7 is registered as 2.
    definition.u.sd.value = static_cast<int32_t>(value);
    definition.u.sd.dephault = static_cast<int32_t>(value);
    definition.u.sd.valid_min = definition.u.sd.slider_min = static_cast<int32_t>(minimum);
    definition.u.sd.valid_max = definition.u.sd.slider_max = static_cast<int32_t>(maximum);
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}

PF_Err addFloatSliderParameter(HostRegistration& registration, const std::string& name, float minimum, float maximum,
                               float value, int pairMarker)
{
    PF_ParamDef definition =
        hostParameterDefinition(hostParameterId(name), name, PF_Param_FLOAT_SLIDER, sliderFlags(pairMarker));
    definition.u.fs_d.value = value;
    definition.u.fs_d.dephault = value;
    definition.u.fs_d.valid_min = definition.u.fs_d.slider_min = minimum;
    definition.u.fs_d.valid_max = definition.u.fs_d.slider_max = maximum;
    definition.u.fs_d.precision = 1;
    definition.u.fs_d.display_flags = 0;
    definition.u.fs_d.fs_flags = 0;
    definition.u.fs_d.curve_tolerance = 0.05f;
    definition.u.fs_d.useExponent = 0;
    definition.u.fs_d.phase = 0.0;
    registration.takeIndex(name);
    return addHostParameter(registration, definition);
}
