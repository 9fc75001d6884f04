#pragma once
// The only symbols the plug-in file exports: the two entry points and the
// property list. Everything else, the engine included, stays hidden.

#include "plugin/HostInterface.h"

#define GLIMMERDROME_EXPORT __attribute__((visibility("default")))

extern "C" {

// Every command the host sends; no exception leaves it.
GLIMMERDROME_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                      PF_LayerDef* output, void* extra);

// The host's scan: registers the effect when the host is After Effects.
GLIMMERDROME_EXPORT PF_Err PluginDataEntryFunction2(PF_PluginRef plugin, PF_RegisterEffectCallback register_effect,
                                                    const PF_BasicSuite* basic_suite, const char* host_name,
                                                    const char* host_version);

// The "PIPL" resource, id 16000, language 1033.
GLIMMERDROME_EXPORT extern const PF_ResourceRecord EffectPiplResource;
}
