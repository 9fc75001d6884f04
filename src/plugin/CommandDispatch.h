#pragma once
// Every command the host sends goes to one handler, inside one exception
// guard: nothing thrown by a handler reaches the host.

#include "plugin/HostInterface.h"
#include "plugin/HostControls.h"
#include "plugin/InterfaceFromHost.h"
#include "plugin/RenderPath.h"

#include <string>

// The text of a command in error messages; "UNKNOWN SELECTOR" for a value
// without a name.
std::string commandName(PF_Cmd cmd);

using CommandHandler = PF_Err (*)(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                  PF_LayerDef* output, void* extra);

// The handlers of the commands that events, parameter changes and renders
// bring; tests replace them. A command whose handler is null is answered as
// commands without a handler are: nothing done, PF_Err_NONE.
struct CommandHandlers {
    CommandHandler userChangedParam = ::userChangedParam;
    CommandHandler updateParamsUi = ::updateParamsUi;
    CommandHandler handleEvent = ::handleEvent;
    CommandHandler smartPreRender = ::smartPreRender;
    CommandHandler smartRender = ::smartRender;
};
CommandHandlers& commandHandlers();

// Runs the command's handler. A handler that throws is reported as
// "Glimmerdrome [<command>]: An Exception was thrown..: <what>"; the render
// commands then answer PF_Err_HANDLER_FAILED, every other command
// PF_Err_NONE.
PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output, void* extra);
