#pragma once
// Copies parameter values between the host's controls and the engine's
// parameters. Host values differ only in fixed ways: popups count from 1,
// colours are bytes, a linked pair is an X slider, a Y slider and a
// " Linked" box, "Flaremap Position" is a point in 16.16 layer pixels, and
// the ghost group is text. Both directions run with the render lock held.

#include "parameters/ParameterVariant.h"
#include "plugin/HostInterface.h"
#include "plugin/ParameterTransferContext.h"

// Host into engine for every registered project parameter, then "Project
// Resolution" from the layer's size and "Flaremap Position". Values are
// stored without undo records; a changed value requests a render. The first
// failing host call stops the host calls of the pass and is returned.
PF_Err readParametersFromHost(PF_InData* in_data, PF_OutData* out_data);

// Engine into the params of the running command: every control whose value
// differs is written and marked changed, then "Flaremap Position".
PF_Err writeParametersToHost(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);

// One parameter in either direction, by its value type; each returns the
// pass's error word.
PF_Err readParameterFromHost(ParameterTransferContext& context, const ParameterVariant& parameter);
PF_Err writeParameterToHost(ParameterTransferContext& context, const ParameterVariant& parameter);

// The engine point of a host point (16.16 layer pixels) on a layer of
// width x height at full resolution, scaled by the downsample factors. Empty
// when the scaled layer is narrower or lower than one pixel.
struct FlaremapPoint {
    bool valid = false;
    float x = 0.0f;
    float y = 0.0f;
};
FlaremapPoint flaremapPointFromHost(PF_Fixed xValue, PF_Fixed yValue, int width, int height,
                                    PF_RationalScale downsampleX, PF_RationalScale downsampleY);
