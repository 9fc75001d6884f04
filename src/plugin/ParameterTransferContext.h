#pragma once
// What one pass of copying parameter values between host and engine carries
// from parameter to parameter: the command's records and the pass's error
// word. The first failure stops the pass's host calls.

#include "plugin/HostInterface.h"

struct ParameterTransferContext {
    PF_InData* in_data = nullptr;
    PF_OutData* out_data = nullptr;
    PF_ParamDef** params = nullptr; // the running command's parameters, for writing
    PF_Err error = PF_Err_NONE;
};
