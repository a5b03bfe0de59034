// The log-in check of one device.
#include "session/login_check.h"

#include "core/cancel.h"
#include "core/protocol.h"

LogInCheck CheckDeviceLogIns(const DeviceAccess& access) {
    LogInCheck check;
    {
        DeviceFtpSession ftp(access.address, access.ftp.user, access.ftp.password);
        // A server that stops answering costs one session time-out, as in the
        // connection test, not the FTP client's own deadlines (a minute for a
        // whole file).
        ftp.SetTimeout(kSessionTimeoutSeconds);
        check.ftp = ftp.Open();
        ftp.Close();
    }
    if (CancelRequested()) {
        check.shell = SessionResult::Cancelled;
        return check;
    }
    ShellConnection shell;
    check.shell = SessionLogIn(shell, access);
    return check;
}
