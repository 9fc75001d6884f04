#include "plugin/RenderPath.h"

#include "core/AppState.h"
#include "gpu/CommandBufferVK.h"
#include "gpu/GraphicsEnd.h"
#include "gpu/TextureVK.h"
#include "parameters/Parameter.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/GeometricOperations.h"
#include "pipeline/Pipeline.h"
#include "pipeline/TextureRegistries.h"
#include "plugin/ConditionReports.h"
#include "plugin/HostMessage.h"
#include "plugin/LayerConversion.h"
#include "plugin/LayerPixels.h"
#include "plugin/OverrideLayers.h"
#include "plugin/ParameterIndexMap.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/ParameterTransfer.h"
#include "plugin/RenderLock.h"

#include <array>
#include <optional>

namespace {

constexpr const char* notSetUpText = "Glimmerdrome: Initialization has failed... Please read the log.";
constexpr const char* endedText = "Glimmerdrome has ended: the host is exiting.";
constexpr int layerSlots = 6;

bool isEmpty(const PF_LRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

void deletePreRenderData(void* data)
{
    delete static_cast<PF_LRect*>(data);
}

// The host index of a checkout id: 0 for the effect's own layer, the
// override's registered control otherwise; empty when it is not registered.
std::optional<int> layerIndex(int checkoutId)
{
    if (checkoutId == 0)
        return 0;
    std::optional<int> index = parameterIndexMap().find(std::string(overrideLayers[checkoutId - 1].hostName));
    if (!index || *index <= 0)
        return std::nullopt;
    return index;
}

// The checked-out layers into the input textures, and which overrides are
// present; under the render lock. A failure before stops the uploads only.
PF_Err convertLayers(PF_InData* in_data, PF_OutData* out_data, const PF_SmartRenderExtra* extra,
                     const std::array<PF_EffectWorld*, layerSlots>& worlds, PF_Err error, bool& beyondDevice)
{
    // The output has the layer's size at this resolution: a layer the device
    // cannot render is refused before any of it is uploaded.
    const auto* rect = static_cast<const PF_LRect*>(extra && extra->input ? extra->input->pre_render_data : nullptr);
    if (rect && error == PF_Err_NONE) {
        error = refuseLayerBeyondDevice(in_data, out_data, rect->right - rect->left, rect->bottom - rect->top);
        beyondDevice = error != PF_Err_NONE;
    }

    InputTextures& inputs = getInputTextures();
    if (hasPixels(worlds[0]) && error == PF_Err_NONE)
        error = layerToTexture(in_data, out_data, worlds[0], inputs.background);
    for (const OverrideLayer& layer : overrideLayers) {
        bool present = hasPixels(worlds[layer.checkoutId]);
        if (present && error == PF_Err_NONE)
            error = layerToTexture(in_data, out_data, worlds[layer.checkoutId], inputs.texture(layer.texture));
        setOverridePresence(layer.checkoutId, present);
    }
    return error;
}

} // namespace

// Never destroyed: made at the first render, after the end was registered,
// it would otherwise be released before the end.
std::shared_ptr<TextureVK>& hostOutputTexture()
{
    static auto* texture = new std::shared_ptr<TextureVK>;
    return *texture;
}

PF_Err refuseAfterEngineEnd(const PF_InData* in_data, PF_OutData* out_data)
{
    // The exiting thread may be destroying the message list, the log's name
    // and the parameter managers: the host alone hears of it.
    if (out_data)
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    fillHostReturnMessage(in_data, out_data, endedText);
    return PF_Err_HANDLER_FAILED;
}

void uniteRectangles(PF_LRect& into, const PF_LRect& other)
{
    if (isEmpty(other))
        return;
    if (isEmpty(into)) {
        into = other;
        return;
    }
    into.left = std::min(into.left, other.left);
    into.top = std::min(into.top, other.top);
    into.right = std::max(into.right, other.right);
    into.bottom = std::max(into.bottom, other.bottom);
}

PF_RenderRequest overrideLayerRequest(const PF_RenderRequest& outputRequest)
{
    PF_RenderRequest request = outputRequest;
    request.rect = {0, 0, 4096, 4096};
    request.field = PF_Field_FRAME;
    request.preserve_rgb_of_zero_alpha = 1;
    return request;
}

void setOverridePresence(int checkoutId, bool present)
{
    if (checkoutId < 1 || checkoutId > static_cast<int>(overrideLayers.size()) || !pipelineParameterManager)
        return;
    std::optional<ParameterVariant> parameter =
        pipelineParameterManager->findParameter(std::string(overrideLayers[checkoutId - 1].presenceName));
    if (!parameter)
        return;
    if (auto* flag = std::get_if<std::shared_ptr<Parameter<bool>>>(&*parameter); flag && *flag)
        (*flag)->setValueUnrecorded(present);
}

PF_Err smartPreRender(PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void* extraPointer)
{
    auto* extra = static_cast<PF_PreRenderExtra*>(extraPointer);
    if (!in_data || !extra || !extra->input || !extra->output || !extra->cb || !extra->cb->checkout_layer)
        return PF_Err_BAD_CALLBACK_PARAM;
    const PF_RenderRequest request = extra->input->output_request;
    auto checkout = [&](int index, int checkoutId, const PF_RenderRequest& layerRequest, PF_CheckoutResult& result) {
        return extra->cb->checkout_layer(in_data->effect_ref, index, checkoutId, &layerRequest, in_data->current_time,
                                         in_data->time_step, in_data->time_scale, &result);
    };

    PF_CheckoutResult input{};
    PF_Err result = checkout(0, 0, request, input);
    if (result != PF_Err_NONE)
        return result;
    PF_PreRenderOutput& output = *extra->output;
    uniteRectangles(output.result_rect, input.result_rect);
    uniteRectangles(output.max_result_rect, input.max_result_rect);
    output.pre_render_data = new PF_LRect(output.result_rect);
    output.delete_pre_render_data_func = deletePreRenderData;

    const PF_RenderRequest layerRequest = overrideLayerRequest(request);
    for (const OverrideLayer& layer : overrideLayers) {
        std::optional<int> index = layerIndex(layer.checkoutId);
        if (!index)
            continue;
        PF_CheckoutResult ignored{};
        result = checkout(*index, layer.checkoutId, layerRequest, ignored);
        if (result != PF_Err_NONE)
            return result;
    }
    return result;
}

PF_Err readOverrideLayersForRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra,
                                   std::unique_lock<RenderMutex>& lock, bool& beyondDevice)
{
    beyondDevice = false;
    std::array<PF_EffectWorld*, layerSlots> worlds{};
    std::array<bool, layerSlots> checkedOut{};
    PF_Err error = PF_Err_NONE;
    const bool callbacks = in_data && extra && extra->cb && extra->cb->checkout_layer_pixels &&
                           extra->cb->checkin_layer_pixels;
    if (!callbacks)
        error = PF_Err_BAD_CALLBACK_PARAM;
    for (int id = 0; id < layerSlots && error == PF_Err_NONE; ++id) {
        if (!layerIndex(id))
            continue;
        error = extra->cb->checkout_layer_pixels(in_data->effect_ref, id, &worlds[id]);
        checkedOut[id] = error == PF_Err_NONE;
    }

    lock.lock();
    // After the end the device is the driver's and the exiting thread may be
    // destroying the parameters: the layers only go back. The end keeps the
    // lock, so only an end outside the host's exit lets a render get here.
    if (graphicsEnded())
        error = PF_Err_HANDLER_FAILED;
    else
        error = convertLayers(in_data, out_data, extra, worlds, error, beyondDevice);

    // What was checked out goes back even after a failure; the first error
    // is the one the host hears of.
    for (int id = 0; id < layerSlots; ++id) {
        if (!checkedOut[id])
            continue;
        PF_Err checkin = extra->cb->checkin_layer_pixels(in_data->effect_ref, id);
        if (error == PF_Err_NONE)
            error = checkin;
    }
    return error;
}

PF_Err smartRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, void* extraPointer)
{
    // The host hears of every failing render, the message list of each
    // condition once: otherwise a host rendering many frames would fill it.
    const ReportPass pass(PassKind::Render, in_data);
    AppState& state = getAppState();
    if (!state.setupDone) {
        reportCondition(in_data, out_data, Info, notSetUpText);
        return PF_Err_NONE;
    }
    auto* extra = static_cast<PF_SmartRenderExtra*>(extraPointer);
    if (!in_data || !extra || !extra->input || !extra->cb)
        return PF_Err_BAD_CALLBACK_PARAM;

    std::unique_lock<RenderMutex> lock(renderMutex(), std::defer_lock);
    // Declared after the lock, so it runs first: the scaling and read-back
    // submitted below are finished before another thread may use the device.
    struct FinishGpuWork {
        ~FinishGpuWork()
        {
            if (!graphicsEnded())
                CommandBufferVK::cleanup();
        }
    } finishGpuWork;
    bool beyondDevice = false;
    PF_Err error = readOverrideLayersForRender(in_data, out_data, extra, lock, beyondDevice);
    // The end ran while this render waited for the lock.
    if (graphicsEnded())
        return refuseAfterEngineEnd(in_data, out_data);
    if (beyondDevice)
        return error;
    if (error == PF_Err_NONE)
        error = readParametersFromHost(in_data, out_data);
    publishRegistrationValues();

    state.renderRequested = true;
    runPipeline();

    const auto* rect = static_cast<const PF_LRect*>(extra->input->pre_render_data);
    if (!rect)
        return error != PF_Err_NONE ? error : PF_Err_BAD_CALLBACK_PARAM;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        return error;
    std::shared_ptr<TextureVK>& output = hostOutputTexture();
    TextureVK::recreateAtMismatch(output, width, height, false, VK_FORMAT_R32G32B32A32_SFLOAT);
    if (!output || output->isFailed()) {
        reportCondition(in_data, out_data, Error,
                        "Glimmerdrome: Could not make the output texture of " + std::to_string(width) + "x" +
                            std::to_string(height) + " pixels.");
        return error != PF_Err_NONE ? error : PF_Err_OUT_OF_MEMORY;
    }
    scaleToResolution(outputSelectionToTexture(static_cast<int>(pipelineParameterManager->outputSelection->value)),
                      output);

    if (error == PF_Err_NONE) {
        PF_EffectWorld* world = nullptr;
        error = extra->cb->checkout_output ? extra->cb->checkout_output(in_data->effect_ref, &world)
                                           : PF_Err_BAD_CALLBACK_PARAM;
        if (error == PF_Err_NONE)
            error = textureToLayer(in_data, out_data, output, world);
    }
    return error;
}
