/*
 * Answers the host's commands that come before any layer: registration during the host's scan, the
 * about text and the global set-up. registerEffect returns success without registering when the
 * host name does not match, so other hosts simply skip the effect. globalSetup fills out_data,
 * marks the application state as the plug-in edition and only then sets up the engine from the
 * plug-in folder. A failed set-up is reported only through the message list.
 */
#include "plugin/GlobalCommands.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "plugin/EngineSetUp.h"
#include "plugin/HostMessage.h"
#include "plugin/PluginFolder.h"
#include "plugin/PluginIdentity.h"

#include <atomic>
#include <cstring>

namespace {
// The registration entry runs during the host's scan, before any command.
std::atomic<bool> hostInformationLogged{false};
} // namespace

PF_Err registerEffect(PF_PluginRef plugin, PF_RegisterEffectCallback register_effect, const char* host_name,
                      const char* host_version)
{
    // A null or different host name is not an error: PF_Err_NONE lets the scan go on without this
    // effect.
    if (!host_name || std::strcmp(host_name, pluginIdentity::hostName) != 0)
        return PF_Err_NONE;
    if (!register_effect)
        return PF_Err_BAD_CALLBACK_PARAM;
    PF_Err result = register_effect(plugin, pluginIdentity::effectName, pluginIdentity::effectName,
                                    pluginIdentity::category, pluginIdentity::entryPointName, pluginIdentity::kind,
                                    pluginIdentity::specVersionMajor, pluginIdentity::specVersionMinor,
                                    pluginIdentity::reservedInfo, pluginIdentity::supportAddress);
    // exchange sets the flag and returns its old value in one atomic step, so even two racing
    // scans log the host only once.
    if (!hostInformationLogged.exchange(true))
        sendMessage(Info, "Host Information",
                    std::string("Host Name: ") + host_name + " Host Version: " + (host_version ? host_version : ""));
    return result;
}

void about(const PF_InData* in_data, PF_OutData* out_data)
{
    showHostMessage(in_data, out_data, Info, pluginIdentity::aboutText);
}

void globalSetup(PF_InData* in_data, PF_OutData* out_data)
{
    // Any other host gets no version word, no flags and no engine, and out_data stays as the host
    // passed it.
    if (!in_data || in_data->appl_id != PF_APPL_ID_AFTER_EFFECTS)
        return;
    sendMessage(Info, "Host Version",
                "After Effects Effect API " + std::to_string(in_data->version.major) + "." +
                    std::to_string(in_data->version.minor));
    if (out_data) {
        out_data->my_version = pluginIdentity::versionWord;
        out_data->out_flags = pluginIdentity::globalOutFlags;
        out_data->out_flags2 = pluginIdentity::globalOutFlags2;
    }
    AppState& state = getAppState();
    state.isPluginEdition = true;
    state.edition = pluginIdentity::edition;

    if (!setUpEngine(pluginFolderPath(in_data)))
        sendMessage(Error, "Initialization", "Could not complete Glimmerdrome Initialization.");
}
