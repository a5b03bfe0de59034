// The log-in check of one device.
#include "session/login_check.h"

#include "core/cancel.h"
#include "core/protocol.h"

LogInCheck CheckDeviceLogIns(const wxString& host, const DeviceLogIn& logIn) {
    LogInCheck check;
    {
        DeviceFtpSession ftp(host, logIn.ftpUser, logIn.ftpPassword);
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
    check.shell = SessionLogIn(shell, DeviceAccess{host, {logIn.ftpUser, logIn.ftpPassword},
                                                   {logIn.sessionUser, logIn.sessionPassword}});
    return check;
}
