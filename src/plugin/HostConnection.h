#pragma once
// What the plug-in keeps of its host between commands: the basic suite, and
// the engine's window services (owner, enabling, raising, title bar, message
// boxes) routed to the host's window suite.

#include "plugin/HostInterface.h"

#include <string>

// Remembers the host's basic suite (a null one is ignored) and, the first
// time, installs the window services. Called on every entry from the host.
void connectHost(const PF_BasicSuite* basic_suite);

// The basic suite last handed over by the host, or null.
const PF_BasicSuite* hostBasicSuite();

// A command the host runs on this thread. While it runs, a popup of the
// engine opens no box, which would hold the host's thread until someone
// clicks it: its text goes into the command's return message each time (the
// message list keeps it by its own rules). While the command has the
// plug-in's own window open, popups open their boxes as in the standalone
// program.
class HostCommand {
public:
    HostCommand(const PF_InData* in_data, PF_OutData* out_data);
    ~HostCommand();
    HostCommand(const HostCommand&) = delete;
    HostCommand& operator=(const HostCommand&) = delete;

    // The text into the return message of the command running on this
    // thread; false when none runs here, or its window is open.
    static bool writeReturnMessage(const std::string& text);

    // While it lives, the command running on this thread has the plug-in's
    // window open.
    class WindowOpen {
    public:
        WindowOpen();
        ~WindowOpen();
        WindowOpen(const WindowOpen&) = delete;
        WindowOpen& operator=(const WindowOpen&) = delete;

    private:
        bool outer_;
    };

private:
    const PF_InData* in_data_;
    PF_OutData* out_data_;
    const HostCommand* outer_;
};
