#pragma once
// The engine's whole interface opened from the effect controls: the "Info"
// control drawn as a button, a click on it, and the window run modally over
// the host with the render lock held.

#include "plugin/HostInterface.h"
#include "plugin/RenderLock.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// PF_Cmd_EVENT for the "Info" control: draw, cursor and click.
PF_Err handleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   void* extra);
PF_Err drawCustomUi(PF_InData* in_data, PF_OutData* out_data, PF_EventExtra* extra);

// The answer goes into enabled; a host without the suite answers "not
// enabled".
PF_Err isEffectEnabled(PF_InData* in_data, PF_OutData* out_data, PF_EventExtra* extra, bool& enabled);

// Like the render's layers, with parameter checkouts at the current time;
// returns with the render lock in lock.
PF_Err readOverrideLayersForInterface(PF_InData* in_data, PF_OutData* out_data, std::unique_lock<RenderMutex>& lock);

// Runs the interface until its window is closed; values edited there go
// back into params.
PF_Err openInterface(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);

// One of the button's pictures decoded once: 4 bytes a pixel in the order
// the host's drawing suite takes them (blue, green, red, alpha).
struct ButtonPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};
// Face, shade and label; empty pictures while decoding has failed (tried
// again on the next draw).
const std::array<ButtonPicture, 3>& infoButtonPictures();
