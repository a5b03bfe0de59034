// Both log-ins of a device - FTP and shell - tried with the log-ins of the
// access, as the connection test makes them but without anything else: what
// the settings dialog's "Test on the selected device" runs before the values
// are saved.
#pragma once

#include "core/device_access.h"
#include "ftp/device_ftp_session.h"
#include "session/session.h"

#include <wx/string.h>

struct LogInCheck {
    // Connected, NoServer, LogInRefused, TimedOut or Cancelled.
    DeviceFtpResult ftp = DeviceFtpResult::Cancelled;
    // Ok, LogInRefused, ProbeFailed (nothing answered), another failing step,
    // TimedOut or Cancelled.
    SessionResult shell = SessionResult::Cancelled;
};

// Runs under the calling thread's cancel token, if any (core/cancel.h); every
// step is bounded by the session's time-outs. The FTP session is closed with
// QUIT and the shell connection dropped before it returns. The shell is tried
// even when FTP failed: they are separate servers on the device.
LogInCheck CheckDeviceLogIns(const DeviceAccess& access);
