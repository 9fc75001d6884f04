#pragma once
// What the host sees of the effect before any layer: registration during the
// host's scan, the about text and the global set-up.

#include "plugin/HostInterface.h"

// Registers the effect when the host is exactly "After Effects"; logs the
// host's name and version once per process.
PF_Err registerEffect(PF_PluginRef plugin, PF_RegisterEffectCallback register_effect, const char* host_name,
                      const char* host_version);

void about(const PF_InData* in_data, PF_OutData* out_data);

// In After Effects only: the version word and flags into out_data, the
// plug-in edition into the application state, and the engine set up from the
// plug-in's root folder.
void globalSetup(PF_InData* in_data, PF_OutData* out_data);
