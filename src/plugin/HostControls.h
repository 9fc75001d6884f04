#pragma once
// Keeps the host's effect controls consistent while the user works in them:
// greys out the controls that an override layer or the flaremap mode makes
// idle, and mirrors a linked pair's slider into its partner.

#include "parameters/ParameterVariant.h"
#include "plugin/HostInterface.h"

#include <vector>

// PF_Cmd_UPDATE_PARAMS_UI: every registered control sent with its enabled
// state recomputed from scratch.
PF_Err updateParamsUi(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                      void* extra);

// PF_Cmd_USER_CHANGED_PARAM: "Info" opens the interface; a pair slider is
// mirrored into its partner while the pair's " Linked" box is on.
PF_Err userChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                        void* extra);

// Appends the host index registered under the parameter's name (0 when there
// is none).
void collectHostIndices(const ParameterVariant& parameter, std::vector<int>& indices);

// Whether the host parameter's leading word is set: for a layer control, a
// layer is assigned. A checkout the host refuses answers false.
bool hostParameterIsSet(PF_InData* in_data, PF_OutData* out_data, int index);
