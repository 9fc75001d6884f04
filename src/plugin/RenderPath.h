#pragma once
// Host renders through the smart-render commands: the pre-render says which
// layers the render needs and what it produces; the render turns the layers
// into the engine's input textures, reads the parameters, runs the pipeline
// under the render lock and writes the selected output into the host's
// output world at the size the host asked for.

#include "plugin/HostInterface.h"
#include "plugin/RenderLock.h"

#include <memory>
#include <mutex>

class TextureVK;

PF_Err smartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                      void* extra);
PF_Err smartRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   void* extra);

// The answer to any command after the engine's end at the host's exit: an
// error, said in the host's return message alone (no message list, no log),
// and no Vulkan call.
PF_Err refuseAfterEngineEnd(const PF_InData* in_data, PF_OutData* out_data);

// Checks the input layer and the override layers out, takes the render lock
// into lock, converts the layers and records which overrides are present,
// and checks the layers in. A layer the device cannot render is refused
// before anything is uploaded, and says so in beyondDevice: the render ends
// there. The lock is held on return, whatever the result.
PF_Err readOverrideLayersForRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra,
                                   std::unique_lock<RenderMutex>& lock, bool& beyondDevice);

// The union of two rectangles; an empty one (left not below right, or top
// not below bottom) takes no part.
void uniteRectangles(PF_LRect& into, const PF_LRect& other);

// The request for an override layer: the whole of a layer up to 4096 pixels
// a side, as a full frame, RGB kept under zero alpha.
PF_RenderRequest overrideLayerRequest(const PF_RenderRequest& outputRequest);

// The output texture that lives from render to render.
std::shared_ptr<TextureVK>& hostOutputTexture();

// Stores whether each override layer is present into its switch, without an
// undo record.
void setOverridePresence(int checkoutId, bool present);
