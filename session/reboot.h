// Reboot command over the shell.
#pragma once

#include "core/device_access.h"
#include "core/result_name.h"

#include <wx/string.h>


enum class RebootResult {
    Accepted = 0,
    LogInFailed,
    // The shell's echo of "reboot" was missing or different.
    CommandFailed,
    // The shell stopped answering in the middle of the log-in or the command.
    TimedOut,
    // Cancelled, or the window is closing.
    Cancelled,
};

const char* ToString(RebootResult result);

// Logs in at access.address with access.shell and sends "reboot".
RebootResult RebootDevice(const DeviceAccess& access);
