#pragma once
// What the plug-in keeps of its host between commands: the basic suite, and
// the engine's window services (owner, enabling, raising, title bar, message
// boxes) routed to the host's window suite.

#include "plugin/HostInterface.h"

// Remembers the host's basic suite (a null one is ignored) and, the first
// time, installs the window services. Called on every entry from the host.
void connectHost(const PF_BasicSuite* basic_suite);

// The basic suite last handed over by the host, or null.
const PF_BasicSuite* hostBasicSuite();
