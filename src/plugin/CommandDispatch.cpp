/*
 * Sends each host command through a single try block in dispatchCommand. runCommand first refuses
 * everything once the graphics engine has ended. Setup and about commands then go to fixed
 * functions, and parameter, event and render commands go to the replaceable handlers of
 * commandHandlers(). An exception from any of them becomes a host message naming the command, and
 * the error code returned depends on whether the command was a render.
 */
#include "plugin/CommandDispatch.h"

#include "gpu/GraphicsEnd.h"
#include "plugin/GhostGroupData.h"
#include "plugin/GlobalCommands.h"
#include "plugin/HostMessage.h"
#include "plugin/ParameterRegistration.h"
#include "plugin/RenderPath.h"

#include <exception>
#include <new>

namespace {

PF_Err runHandler(CommandHandler handler, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra)
{
    // A null handler counts as success with nothing done, the same as a command the switch has no
    // case for.
    return handler ? handler(in_data, out_data, params, output, extra) : PF_Err_NONE;
}

PF_Err runCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                  void* extra)
{
    // During the host's exit: after the engine's end nothing of ours runs.
    if (graphicsEnded())
        return refuseAfterEngineEnd(in_data, out_data);
    const CommandHandlers& handlers = commandHandlers();
    switch (cmd) {
    case PF_Cmd_ABOUT: about(in_data, out_data); return PF_Err_NONE;
    case PF_Cmd_GLOBAL_SETUP: globalSetup(in_data, out_data); return PF_Err_NONE;
    case PF_Cmd_PARAMS_SETUP: return paramsSetup(in_data, out_data);
    case PF_Cmd_USER_CHANGED_PARAM:
        return runHandler(handlers.userChangedParam, in_data, out_data, params, output, extra);
    case PF_Cmd_UPDATE_PARAMS_UI:
        return runHandler(handlers.updateParamsUi, in_data, out_data, params, output, extra);
    case PF_Cmd_EVENT: return runHandler(handlers.handleEvent, in_data, out_data, params, output, extra);
    case PF_Cmd_ARBITRARY_CALLBACK:
        // Only the arbitrary callback gets extra typed, as PF_ArbParamsExtra; the handlers receive
        // it untyped.
        return arbitraryCallback(in_data, out_data, params, output, static_cast<PF_ArbParamsExtra*>(extra));
    case PF_Cmd_SMART_PRE_RENDER: return runHandler(handlers.smartPreRender, in_data, out_data, params, output, extra);
    case PF_Cmd_SMART_RENDER: return runHandler(handlers.smartRender, in_data, out_data, params, output, extra);
    // Commands without a case here, such as PF_Cmd_RENDER or PF_Cmd_DO_DIALOG, succeed without
    // doing anything, though commandName still names them.
    default: return PF_Err_NONE;
    }
}

// A failed render that answered "no error" would leave the host with an
// output nobody wrote.
PF_Err failureAnswer(PF_Cmd cmd)
{
    // Example: an exception during PF_Cmd_SMART_RENDER answers PF_Err_HANDLER_FAILED; the same
    // exception during PF_Cmd_EVENT answers PF_Err_NONE after the message.
    return cmd == PF_Cmd_SMART_PRE_RENDER || cmd == PF_Cmd_SMART_RENDER ? PF_Err_HANDLER_FAILED : PF_Err_NONE;
}

PF_Err reportException(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, const char* what)
{
    // Reporting allocates too; a failure here must not escape either.
    try {
        // A null what is shown as an empty text rather than being concatenated.
        showHostMessage(in_data, out_data, Error,
                        "Glimmerdrome [" + commandName(cmd) + "]: An Exception was thrown..: " + (what ? what : ""));
    } catch (...) {
    }
    return failureAnswer(cmd);
}

} // namespace

std::string commandName(PF_Cmd cmd)
{
    switch (cmd) {
    case PF_Cmd_ABOUT: return "PF_Cmd_ABOUT";
    case PF_Cmd_GLOBAL_SETUP: return "PF_Cmd_GLOBAL_SETUP";
    case PF_Cmd_PARAMS_SETUP: return "PF_Cmd_PARAMS_SETUP";
    case PF_Cmd_DO_DIALOG: return "PF_Cmd_DO_DIALOG";
    case PF_Cmd_RENDER: return "PF_Cmd_RENDER";
    case PF_Cmd_USER_CHANGED_PARAM: return "PF_Cmd_USER_CHANGED_PARAM";
    case PF_Cmd_UPDATE_PARAMS_UI: return "PF_Cmd_UPDATE_PARAMS_UI";
    case PF_Cmd_EVENT: return "PF_Cmd_EVENT";
    case PF_Cmd_GET_EXTERNAL_DEPENDENCIES: return "PF_Cmd_GET_EXTERNAL_DEPENDENCIES";
    case PF_Cmd_QUERY_DYNAMIC_FLAGS: return "PF_Cmd_QUERY_DYNAMIC_FLAGS";
    case PF_Cmd_ARBITRARY_CALLBACK: return "PF_Cmd_ARBITRARY_CALLBACK";
    case PF_Cmd_SMART_PRE_RENDER: return "PF_Cmd_SMART_PRE_RENDER";
    case PF_Cmd_SMART_RENDER: return "PF_Cmd_SMART_RENDER";
    default: return "UNKNOWN SELECTOR";
    }
}

// Never destroyed: a host thread may still send a command while the process
// ends.
CommandHandlers& commandHandlers()
{
    static auto* handlers = new CommandHandlers;
    return *handlers;
}

PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output, void* extra)
{
    try {
        return runCommand(cmd, in_data, out_data, params, output, extra);
    } catch (const std::exception& exception) {
        return reportException(cmd, in_data, out_data, exception.what());
    } catch (...) {
        return reportException(cmd, in_data, out_data, "an exception of unknown type");
    }
}
