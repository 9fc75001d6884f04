/*
 * Keeps the host's basic suite in an atomic, so any thread reads the last one handed over. On the
 * first connection, it routes the engine's window calls, message boxes and popups through the
 * host. Each window call acquires the host window suite for that call only, and falls back to the
 * base WindowHost behaviour when the suite or that function is missing. HostCommand objects form a
 * per-thread stack through outer_, so they must end in reverse order of creation, as scoped
 * objects do. WindowOpen nests the same way on a per-thread flag.
 */
#include "plugin/HostConnection.h"

#include "core/Messages.h"
#include "core/WindowHost.h"
#include "plugin/AcquiredSuite.h"
#include "plugin/HostMessage.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::atomic<const PF_BasicSuite*> basicSuite{nullptr};

// thread_local, so a popup raised on one thread never writes into a command another thread is
// running.
thread_local const HostCommand* runningCommand = nullptr;
thread_local bool ownWindowOpen = false;

// Where the host offers no window suite, the engine's own behaviour stays.
class HostWindowForwarder : public WindowHost {
public:
    void setOwner(uintptr_t owner, uintptr_t window) override
    {
        AcquiredSuite<PF_HostWindowSuite1> suite(hostBasicSuite());
        if (suite && suite->set_owner)
            suite->set_owner(owner, window);
        else
            WindowHost::setOwner(owner, window);
    }

    void enableWindow(uintptr_t window, bool enable) override
    {
        AcquiredSuite<PF_HostWindowSuite1> suite(hostBasicSuite());
        if (suite && suite->enable_window)
            suite->enable_window(window, enable ? 1 : 0);
        else
            WindowHost::enableWindow(window, enable);
    }

    void setForegroundWindow(uintptr_t window) override
    {
        AcquiredSuite<PF_HostWindowSuite1> suite(hostBasicSuite());
        if (suite && suite->set_foreground_window)
            suite->set_foreground_window(window);
        else
            WindowHost::setForegroundWindow(window);
    }

    void setDarkTitleBar(uintptr_t window, bool dark) override
    {
        AcquiredSuite<PF_HostWindowSuite1> suite(hostBasicSuite());
        if (suite && suite->set_dark_title_bar)
            suite->set_dark_title_bar(window, dark ? 1 : 0);
        else
            WindowHost::setDarkTitleBar(window, dark);
    }
};

void showBoxThroughHost(const std::string& text, const std::string& caption, int kind)
{
    AcquiredSuite<PF_HostWindowSuite1> suite(hostBasicSuite());
    if (suite && suite->show_message_box)
        suite->show_message_box(text.c_str(), caption.c_str(), kind);
    else
        showDefaultMessageBox(text, caption, kind);
}

} // namespace

void connectHost(const PF_BasicSuite* basic_suite)
{
    // A null suite leaves the previous one in place, so hostBasicSuite stays usable after an entry
    // that passes none.
    if (basic_suite)
        basicSuite.store(basic_suite);
    static std::once_flag installed;
    std::call_once(installed, [] {
        setWindowHost(std::make_shared<HostWindowForwarder>());
        setMessageBoxSink(showBoxThroughHost);
        setPopupRoute([](const std::string& text, int) { return HostCommand::writeReturnMessage(text); });
    });
}

const PF_BasicSuite* hostBasicSuite()
{
    return basicSuite.load();
}

HostCommand::HostCommand(const PF_InData* in_data, PF_OutData* out_data)
    : in_data_(in_data), out_data_(out_data), outer_(runningCommand)
{
    runningCommand = this;
}

HostCommand::~HostCommand()
{
    runningCommand = outer_;
}

bool HostCommand::writeReturnMessage(const std::string& text)
{
    const HostCommand* command = runningCommand;
    if (!command || ownWindowOpen)
        return false;
    writeHostReturnMessage(command->in_data_, command->out_data_, text);
    return true;
}

HostCommand::WindowOpen::WindowOpen() : outer_(ownWindowOpen)
{
    ownWindowOpen = true;
}

HostCommand::WindowOpen::~WindowOpen()
{
    // Restoring the outer value, not false, keeps nesting right: an inner WindowOpen ending while
    // an outer one lives leaves the flag true.
    ownWindowOpen = outer_;
}
