// What connection control asks of the application around it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "common/win32.h"

class Connection;

// Set by the main window while Windows is ending the session. A teardown then leaves the helper service alone.
inline std::atomic<bool> session_ending = false;

// A task dialog with an OK button and a check box.
struct ConnectionAlert {
    std::wstring title;
    std::wstring content;
    std::wstring verification;
    std::function<void(bool verified)> on_closed;  // must be called, also when the dialog could not be shown
};

// Called from any thread; no operation may wait for the main thread. This base is an application without windows.
class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;

    virtual HWND main_window() { return nullptr; }
    virtual void show_alert(ConnectionAlert alert) { alert.on_closed(false); }

    // The connection that now has this qualified id in one of the accounts, or null.
    virtual std::shared_ptr<Connection> find_connection(const std::wstring& /*qualified_id*/) { return nullptr; }

    virtual void send_crash_dumps(FILETIME /*newer_than*/) {}
};

// The host must outlive its use; null restores the base.
void set_connection_host(ConnectionHost* host);
ConnectionHost& connection_host();
