#pragma once
// The project parameters as host controls: the input layer at index 0, the
// "Info" button at 1, then every parameter the host may see in the display
// order of the parameter tree, each group framed by a group start and end.

#include "parameters/ParameterManager.h"
#include "plugin/HostInterface.h"
#include "plugin/ParameterIndexMap.h"

#include <string>
#include <vector>

// One PF_Cmd_PARAMS_SETUP in progress. Its index entries are gathered here
// and reach parameterIndexMap in one step when the walk ends.
struct HostRegistration {
    PF_InData* in_data = nullptr;
    int counter = 0; // the index of the last control taken; 0 is the input layer
    ParameterIndexMap::Entries entries;

    // The next index, recorded under the control's name.
    int takeIndex(const std::string& name);
    // The next index of a control without an entry (group starts and ends).
    int takeIndex();
};

// A colour component as the host's byte: × 255, truncated, kept in 8 bits.
uint8_t hostColorByte(float component);

// The low 32 bits of the 64-bit FNV-1a hash of the name.
int32_t hostParameterId(const std::string& name);

// A zero-filled definition with its id, its label (cut to 31 bytes), type and
// flags.
PF_ParamDef hostParameterDefinition(int32_t id, const std::string& label, PF_ParamType type, int32_t flags);

// Appends a control with the host's add_param; the host's result.
PF_Err addHostParameter(const HostRegistration& registration, const PF_ParamDef& definition);

PF_Err paramsSetup(PF_InData* in_data, PF_OutData* out_data);

// The values registration reads, copied by whoever may have changed them
// while holding the render lock: a render after reading the host's values,
// the interface after each frame, the set-up once. A parameter set-up
// registers from the latest copy and never waits for the render lock, which
// a render or the open interface holds for its whole run.
void publishRegistrationValues();
// The latest copy, or null before the first.
std::shared_ptr<const ParameterManager> registrationValues();

PF_Err registerInfoButton(HostRegistration& registration, const std::string& name);
PF_Err registerParameters(const ParameterManager& manager, HostRegistration& registration, bool wrapInGroup);

PF_Err addGroupStart(HostRegistration& registration, const std::string& name);
PF_Err addGroupEnd(HostRegistration& registration, const std::string& name);
PF_Err addLayerParameter(HostRegistration& registration, const std::string& name);
PF_Err addPopupParameter(HostRegistration& registration, const std::string& name, int value,
                         const std::vector<std::string>& valueNames);
// Numbers pass as single-precision floats; pairMarker 1 for the part of a
// linked pair, 0 otherwise.
PF_Err addSliderParameter(HostRegistration& registration, const std::string& name, float minimum, float maximum,
                          float value, int pairMarker);
PF_Err addFloatSliderParameter(HostRegistration& registration, const std::string& name, float minimum, float maximum,
                               float value, int pairMarker);
