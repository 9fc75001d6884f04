// The two C entry points. Each remembers the host's basic suite and keeps
// every exception on this side.

#include "plugin/CommandDispatch.h"
#include "plugin/EntryPoints.h"
#include "plugin/GlobalCommands.h"
#include "plugin/HostConnection.h"

extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra)
{
    try {
        // A failure to connect is swallowed so the command still reaches dispatchCommand, which
        // has its own exception guard.
        connectHost(in_data ? in_data->basic_suite : nullptr);
    } catch (...) {
    }
    // The HostCommand object lives for the whole dispatch and ends only when this function
    // returns.
    const HostCommand command(in_data, out_data);
    return dispatchCommand(cmd, in_data, out_data, params, output, extra);
}

extern "C" PF_Err PluginDataEntryFunction2(PF_PluginRef plugin, PF_RegisterEffectCallback register_effect,
                                           const PF_BasicSuite* basic_suite, const char* host_name,
                                           const char* host_version)
{
    try {
        connectHost(basic_suite);
        return registerEffect(plugin, register_effect, host_name, host_version);
    } catch (...) {
        // Any exception from connecting or registering is answered as a failed handler instead of
        // unwinding into the host.
        return PF_Err_HANDLER_FAILED;
    }
}
