#pragma once
// The ghost group in the host project: one arbitrary-data control whose value
// is a host handle holding the group as compact JSON text and one NUL. The
// flattened form the host stores is the same bytes.

#include "parameters/Parameter.h"
#include "plugin/HostInterface.h"
#include "plugin/ParameterTransferContext.h"

#include <cstdint>
#include <memory>

struct HostRegistration;

// Marks a control's data as this plug-in's own; the host hands it back as
// refconPV with every callback.
constexpr uint64_t ghostGroupRefconTag = 0x474C4D52'47475250ull;

// The control with a default handle made from the parameter's current group.
PF_Err registerGhostGroupInHost(HostRegistration& registration, const Parameter<GhostGroup>& parameter);

// PF_Cmd_ARBITRARY_CALLBACK: new, dispose, copy, flat size, flatten,
// unflatten, interpolate, compare, print size, print and scan.
PF_Err arbitraryCallback(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                         PF_ArbParamsExtra* extra);

// The host's value into the parameter. A text that is not a ghost group keeps
// the current group and says so each time; the message list hears of one
// broken text once for each effect instance.
PF_Err readGhostGroupFromHost(ParameterTransferContext& context, const std::shared_ptr<Parameter<GhostGroup>>& parameter);

// The parameter's group into the host's value handle, marked as changed.
PF_Err writeGhostGroupToHost(ParameterTransferContext& context, const std::shared_ptr<Parameter<GhostGroup>>& parameter);
