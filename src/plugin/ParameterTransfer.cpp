#include "plugin/ParameterTransfer.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "parameters/ProjectResolution.h"
#include "plugin/EffectRecords.h"
#include "plugin/GhostGroupData.h"
#include "plugin/HostMessage.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace {

constexpr const char* flaremapPositionName = "Flaremap Position";
constexpr const char* projectResolutionName = "Project Resolution";
constexpr double fixedOne = 65536.0;

// A checked-out host parameter, checked in when it goes out of scope unless
// handed back earlier; the check-in's result joins the pass's error word.
class CheckedOutParameter {
public:
    CheckedOutParameter(ParameterTransferContext& context, int index) : context_(context)
    {
        std::memset(&definition_, 0, sizeof definition_);
        if (context_.error != PF_Err_NONE)
            return;
        PF_InData* in = context_.in_data;
        if (!in || !in->inter.checkout_param || !in->inter.checkin_param) {
            context_.error = PF_Err_BAD_CALLBACK_PARAM;
            return;
        }
        context_.error =
            in->inter.checkout_param(in->effect_ref, index, in->current_time, in->time_step, in->time_scale, &definition_);
        held_ = context_.error == PF_Err_NONE;
    }
    ~CheckedOutParameter() { checkIn(); }
    CheckedOutParameter(const CheckedOutParameter&) = delete;
    CheckedOutParameter& operator=(const CheckedOutParameter&) = delete;

    // Whatever failed, what was checked out goes back; only the first
    // failure of the pass is kept.
    void checkIn()
    {
        if (!held_)
            return;
        held_ = false;
        PF_Err result = context_.in_data->inter.checkin_param(context_.in_data->effect_ref, &definition_);
        if (context_.error == PF_Err_NONE)
            context_.error = result;
    }

    bool held() const { return held_; }
    const PF_ParamDef& definition() const { return definition_; }

private:
    ParameterTransferContext& context_;
    PF_ParamDef definition_;
    bool held_ = false;
};

std::optional<int> hostIndex(const std::string& name)
{
    std::optional<int> index = parameterIndexMap().find(name);
    if (index && *index <= 0)
        return std::nullopt;
    return index;
}

// The control of a registered name in the running command's params, or null.
PF_ParamDef* commandControl(const ParameterTransferContext& context, const std::string& name)
{
    std::optional<int> index = hostIndex(name);
    if (!index || !context.params || *index > parameterIndexMap().registeredParameterCount())
        return nullptr;
    return context.params[*index];
}

// What each effect instance was last told of its host values, by the
// value's name: another instance holding another value does not make it
// heard again.
using HostValueReports = std::unordered_map<std::string, std::string>;

// Never destroyed: a host render may still read it while the process ends.
EffectRecords<HostValueReports>& hostValueReports()
{
    static auto* records = new EffectRecords<HostValueReports>;
    return *records;
}

// A host value the engine cannot take as it is: the host hears of it on
// every pass (its return message, unless the pass already told it something
// else: the command goes on), the message list once for each such value of an
// effect instance while it stays; a fitting value forgets the report.
void reportHostValue(const ParameterTransferContext& context, const std::string& name,
                     const std::optional<std::string>& problem, const char* title = "Parameter transfer")
{
    const PF_ProgPtr effect = context.in_data ? context.in_data->effect_ref : nullptr;
    const bool listed = hostValueReports().with(effect, [&](HostValueReports& reported) {
        if (!problem) {
            reported.erase(name);
            return false;
        }
        auto [entry, added] = reported.try_emplace(name, *problem);
        if (!added && entry->second == *problem)
            return false;
        entry->second = *problem;
        return true;
    });
    if (!problem)
        return;
    if (context.out_data && !context.out_data->return_msg[0])
        writeHostReturnMessage(context.in_data, context.out_data, *problem);
    if (listed)
        sendMessage(Warning, title, *problem);
}

// A popup value outside the choices is taken as the nearest choice.
int clampedChoice(const ParameterTransferContext& context, const std::string& name, int hostValue, int choices)
{
    int clamped = std::clamp(hostValue, 1, std::max(choices, 1));
    std::optional<std::string> problem;
    if (clamped != hostValue)
        problem = "The host value " + std::to_string(hostValue) + " of \"" + name + "\" is outside its " +
                  std::to_string(choices) + " choices: " + std::to_string(clamped) + " is used.";
    reportHostValue(context, name, problem);
    return clamped;
}

// A host number that is no finite float (NaN, infinite, beyond the float
// range) would reach every render and be lost at the next save, where it has
// no written form: the engine keeps its value.
std::optional<float> finiteFromHost(const ParameterTransferContext& context, const std::string& name,
                                    double hostValue)
{
    auto narrowed = static_cast<float>(hostValue);
    std::optional<std::string> problem;
    if (!std::isfinite(narrowed)) {
        std::ostringstream text;
        text << "The host value " << hostValue << " of \"" << name << "\" is not a finite number: the current value is kept.";
        problem = text.str();
    }
    reportHostValue(context, name, problem);
    if (problem)
        return std::nullopt;
    return narrowed;
}

// Like a file, the host is held to each number's range: a value outside it
// (from a project edited elsewhere, or a host that does not hold its sliders
// to their range) would reach the stages as it is, where a count of two
// billion smudges never ends.
template <class N>
N withinRange(const ParameterTransferContext& context, const std::string& name, N value, N minimum, N maximum)
{
    N kept = std::clamp(value, minimum, maximum);
    std::optional<std::string> problem;
    if (kept != value) {
        std::ostringstream text;
        text << "The host value " << value << " of \"" << name << "\" is outside its range of " << minimum << " to "
             << maximum << ": " << kept << " is used.";
        problem = text.str();
    }
    reportHostValue(context, name + " range", problem);
    return kept;
}

// One value type's host form: the engine value a control holds, and the
// control's value for an engine value.
template <class T>
struct HostForm;

template <>
struct HostForm<int> {
    static int read(const ParameterTransferContext&, const std::string&, const PF_ParamDef& def)
    {
        return def.u.sd.value;
    }
    static void write(PF_ParamDef& def, int value) { def.u.sd.value = value; }
};

template <>
struct HostForm<float> {
    static float read(const ParameterTransferContext&, const std::string&, const PF_ParamDef& def)
    {
        return static_cast<float>(def.u.fs_d.value);
    }
    // Floats compare in the host's precision when writing.
    static bool sameAsHost(const PF_ParamDef& def, float value) { return def.u.fs_d.value == static_cast<double>(value); }
    static void write(PF_ParamDef& def, float value) { def.u.fs_d.value = value; }
};

template <>
struct HostForm<bool> {
    static bool read(const ParameterTransferContext&, const std::string&, const PF_ParamDef& def)
    {
        return def.u.bd.value != 0;
    }
    static void write(PF_ParamDef& def, bool value) { def.u.bd.value = value ? 1 : 0; }
};

template <>
struct HostForm<Color> {
    static Color read(const ParameterTransferContext&, const std::string&, const PF_ParamDef& def)
    {
        const PF_Pixel& pixel = def.u.cd.value;
        return Color(pixel.red / 255.0f, pixel.green / 255.0f, pixel.blue / 255.0f, pixel.alpha / 255.0f);
    }
    static void write(PF_ParamDef& def, const Color& value)
    {
        def.u.cd.value = {hostColorByte(value.alpha), hostColorByte(value.red), hostColorByte(value.green),
                          hostColorByte(value.blue)};
    }
};

template <class T>
    requires std::is_enum_v<T>
struct HostForm<T> {
    static T read(const ParameterTransferContext& context, const std::string& name, const PF_ParamDef& def)
    {
        int choices = static_cast<int>(enumerationNames(T{}).size());
        return static_cast<T>(clampedChoice(context, name, def.u.pd.value, choices) - 1);
    }
    static void write(PF_ParamDef& def, T value) { def.u.pd.value = static_cast<int>(value) + 1; }
};

template <class T>
bool sameAsHost(const ParameterTransferContext& context, const std::string& name, const PF_ParamDef& def,
                const T& value)
{
    if constexpr (std::is_same_v<T, float>)
        return HostForm<float>::sameAsHost(def, value);
    else
        return HostForm<T>::read(context, name, def) == value;
}

// Stores a value read from the host: no undo record, the redo stack kept.
template <class T>
void storeFromHost(Parameter<T>& parameter, const T& value)
{
    if constexpr (std::is_same_v<T, float>) {
        // A NaN on either side always counts as a change.
        if (value == parameter.value)
            return;
        parameter.value = value;
        if (!parameter.hasFlag(ParameterFlags::NoRender))
            getAppState().renderRequested = true;
    } else {
        parameter.setValueUnrecorded(value);
    }
}

template <class T>
PF_Err readSingle(ParameterTransferContext& context, Parameter<T>& parameter)
{
    std::optional<int> index = hostIndex(parameter.name);
    if (!index)
        return context.error;
    CheckedOutParameter control(context, *index);
    if (!control.held())
        return context.error;
    if constexpr (std::is_same_v<T, float>) {
        if (std::optional<float> value = finiteFromHost(context, parameter.name, control.definition().u.fs_d.value))
            storeFromHost(parameter,
                          withinRange(context, parameter.name, *value, parameter.minimum, parameter.maximum));
    } else if constexpr (std::is_same_v<T, int>) {
        storeFromHost(parameter, withinRange(context, parameter.name, control.definition().u.sd.value,
                                             parameter.minimum, parameter.maximum));
    } else {
        storeFromHost(parameter, HostForm<T>::read(context, parameter.name, control.definition()));
    }
    return context.error;
}

PF_Err readPair(ParameterTransferContext& context, Parameter<LinkedPair<float>>& parameter)
{
    const std::string& name = parameter.name;
    std::optional<int> x = hostIndex(name + " X");
    std::optional<int> y = hostIndex(name + " Y");
    std::optional<int> linked = hostIndex(name + " Linked");
    if (!x || !y || !linked)
        return context.error;
    CheckedOutParameter xControl(context, *x);
    CheckedOutParameter yControl(context, *y);
    CheckedOutParameter linkedControl(context, *linked);
    if (xControl.held() && yControl.held() && linkedControl.held()) {
        bool connected = linkedControl.definition().u.bd.value != 0;
        std::optional<float> first = finiteFromHost(context, name + " X", xControl.definition().u.fs_d.value);
        std::optional<float> second =
            connected ? first : finiteFromHost(context, name + " Y", yControl.definition().u.fs_d.value);
        if (first && second) {
            LinkedPair<float> value(
                withinRange(context, name + " X", *first, parameter.minimum.first, parameter.maximum.first),
                withinRange(context, name + " Y", *second, parameter.minimum.second, parameter.maximum.second),
                connected);
            if (!(value == parameter.value)) {
                parameter.value = value;
                if (!parameter.hasFlag(ParameterFlags::NoRender))
                    getAppState().renderRequested = true;
            }
        }
    }
    // Back in the order they were taken.
    xControl.checkIn();
    yControl.checkIn();
    linkedControl.checkIn();
    return context.error;
}

template <class T>
PF_Err writeSingle(ParameterTransferContext& context, const Parameter<T>& parameter)
{
    PF_ParamDef* control = commandControl(context, parameter.name);
    if (!control || sameAsHost(context, parameter.name, *control, parameter.value))
        return context.error;
    HostForm<T>::write(*control, parameter.value);
    control->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    return context.error;
}

PF_Err writePair(ParameterTransferContext& context, const Parameter<LinkedPair<float>>& parameter)
{
    const std::string& name = parameter.name;
    PF_ParamDef* x = commandControl(context, name + " X");
    PF_ParamDef* y = commandControl(context, name + " Y");
    PF_ParamDef* linked = commandControl(context, name + " Linked");
    if (!x || !y || !linked)
        return context.error;
    bool connected = linked->u.bd.value != 0;
    float first = static_cast<float>(x->u.fs_d.value);
    float second = connected ? first : static_cast<float>(y->u.fs_d.value);
    if (LinkedPair<float>(first, second, connected) == parameter.value)
        return context.error;
    x->u.fs_d.value = parameter.value.first;
    y->u.fs_d.value = parameter.value.second;
    linked->u.bd.value = parameter.value.connected ? 1 : 0;
    for (PF_ParamDef* control : {x, y, linked})
        control->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
    return context.error;
}

// "Project Resolution" follows the layer, within the working range; a layer
// outside it is reported as a host value the engine cannot take as it is.
void readProjectResolution(const ParameterTransferContext& context)
{
    const PF_InData& in = *context.in_data;
    LinkedPair<int> fitted = fitProjectResolution(in.width, in.height);
    std::optional<std::string> problem;
    if (fitted.first != in.width || fitted.second != in.height)
        problem = "The layer is " + std::to_string(in.width) + " x " + std::to_string(in.height) +
                  " pixels, outside the working range of " + std::to_string(projectResolutionMinimum) + " to " +
                  std::to_string(projectResolutionMaximum) + " pixels a side: the resolution is set to " +
                  std::to_string(fitted.first) + " x " + std::to_string(fitted.second) + ".";
    reportHostValue(context, projectResolutionName, problem, projectResolutionName);
    pipelineParameterManager->projectResolution->setValueUnrecorded(fitted);
}

void readFlaremapPosition(ParameterTransferContext& context)
{
    std::optional<int> index = hostIndex(flaremapPositionName);
    if (!index || context.error != PF_Err_NONE)
        return;
    CheckedOutParameter control(context, *index);
    if (!control.held())
        return;
    const PF_InData& in = *context.in_data;
    const PF_PointDef& point = control.definition().u.td;
    FlaremapPoint engine =
        flaremapPointFromHost(point.x_value, point.y_value, in.width, in.height, in.downsample_x, in.downsample_y);
    std::optional<std::string> problem;
    if (!engine.valid) {
        std::ostringstream text;
        text << "The layer of " << in.width << " x " << in.height << " pixels downsampled by "
             << in.downsample_x.num << "/" << in.downsample_x.den << " x " << in.downsample_y.num << "/"
             << in.downsample_y.den << " holds no pixel: \"" << flaremapPositionName << "\" keeps its value.";
        problem = text.str();
    }
    reportHostValue(context, flaremapPositionName, problem);
    if (engine.valid)
        pipelineParameterManager->flaremap->custom->flaremapPosition->setValue(
            LinkedPair<float>(engine.x, engine.y, false));
}

// Nearest integer, halves away from zero; empty for a value no 16.16 word
// holds.
std::optional<PF_Fixed> toFixed(double value)
{
    double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<PF_Fixed>::min() ||
        rounded > std::numeric_limits<PF_Fixed>::max())
        return std::nullopt;
    return static_cast<PF_Fixed>(rounded);
}

void writeFlaremapPosition(ParameterTransferContext& context)
{
    PF_ParamDef* control = commandControl(context, flaremapPositionName);
    if (!control)
        return;
    const PF_InData& in = *context.in_data;
    const LinkedPair<float>& engine = pipelineParameterManager->flaremap->custom->flaremapPosition->value;
    float hx = (engine.first + 1.0f) * 0.5f * static_cast<float>(in.width);
    float hy = (1.0f - (engine.second + 1.0f) * 0.5f) * static_cast<float>(in.height);
    PF_PointDef& point = control->u.td;
    std::optional<PF_Fixed> x = toFixed(static_cast<double>(hx) * fixedOne);
    std::optional<PF_Fixed> y = toFixed(static_cast<double>(hy) * fixedOne);
    // Compared in the host's own words: a point that went through single
    // precision unedited comes back as the same words, and is no change.
    if (!x || !y || (*x == point.x_value && *y == point.y_value))
        return;
    point.x_value = *x;
    point.y_value = *y;
    control->uu.change_flags = PF_ChangeFlag_CHANGED_VALUE;
}

// One transfer by value type: the ghost group, linked float pairs other than
// the point (which is handled apart), and single values; text and integer
// pairs never cross.
template <class Group, class Pair, class Single>
PF_Err visitTransferred(ParameterTransferContext& context, const ParameterVariant& parameter, Group group, Pair pair,
                        Single single)
{
    return std::visit(
        [&](const auto& pointer) -> PF_Err {
            using T = std::decay_t<decltype(pointer->value)>;
            if (!pointer)
                return context.error;
            if constexpr (std::is_same_v<T, GhostGroup>)
                return group(pointer);
            else if constexpr (std::is_same_v<T, LinkedPair<float>>)
                return pointer->name == flaremapPositionName ? context.error : pair(*pointer);
            else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, LinkedPair<int>>)
                return context.error;
            else
                return single(*pointer);
        },
        parameter);
}

} // namespace

FlaremapPoint flaremapPointFromHost(PF_Fixed xValue, PF_Fixed yValue, int width, int height,
                                    PF_RationalScale downsampleX, PF_RationalScale downsampleY)
{
    auto scaledSide = [](int side, PF_RationalScale scale) {
        if (scale.den == 0)
            return 0.0;
        return std::trunc(static_cast<double>(side) * scale.num / static_cast<double>(scale.den));
    };
    double w = scaledSide(width, downsampleX);
    double h = scaledSide(height, downsampleY);
    // A layer scaled below one pixel has no point to speak of.
    if (!(w >= 1.0) || !(h >= 1.0))
        return {};
    double x = (xValue / fixedOne) / w * 2.0 - 1.0;
    double y = -((yValue / fixedOne) / h * 2.0 - 1.0);
    return {true, static_cast<float>(x), static_cast<float>(y)};
}

PF_Err readParameterFromHost(ParameterTransferContext& context, const ParameterVariant& parameter)
{
    return visitTransferred(
        context, parameter, [&](const auto& group) { return readGhostGroupFromHost(context, group); },
        [&](auto& pair) { return readPair(context, pair); }, [&](auto& single) { return readSingle(context, single); });
}

PF_Err writeParameterToHost(ParameterTransferContext& context, const ParameterVariant& parameter)
{
    return visitTransferred(
        context, parameter, [&](const auto& group) { return writeGhostGroupToHost(context, group); },
        [&](auto& pair) { return writePair(context, pair); }, [&](auto& single) { return writeSingle(context, single); });
}

PF_Err readParametersFromHost(PF_InData* in_data, PF_OutData* out_data)
{
    if (!in_data || !pipelineParameterManager)
        return PF_Err_BAD_CALLBACK_PARAM;
    ParameterTransferContext context{in_data, out_data};
    for (const ParameterVariant& parameter : pipelineParameterManager->collectParameters())
        readParameterFromHost(context, parameter);
    readProjectResolution(context);
    readFlaremapPosition(context);
    return context.error;
}

PF_Err writeParametersToHost(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    if (!in_data || !params || !pipelineParameterManager)
        return PF_Err_BAD_CALLBACK_PARAM;
    ParameterTransferContext context{in_data, out_data, params};
    for (const ParameterVariant& parameter : pipelineParameterManager->collectParameters())
        writeParameterToHost(context, parameter);
    writeFlaremapPosition(context);
    return context.error;
}
