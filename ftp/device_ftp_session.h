// One FTP session with a device's server, made the same way by every part of
// the program that talks FTP to a device: probe port 21, give the server its
// pause, log in with the credentials, pick the transfer mode.
//
// Callers differ only in which steps they take: the connection test probes
// first and tells a missing server apart from a refused log-in, the file tree
// probes before each operation, the CHIP.INI upload logs in straight away
// (the connection test has just found the server).
//
// Every session opens its data connections itself (passive) unless the user
// set active mode for a site that needs it; a server that refuses passive mode
// is asked to connect back for the rest of the session (ftp/ftp_client.h).
#pragma once

#include "core/result_name.h"
#include "ftp/ftp_client.h"

#include <wx/string.h>

#include <memory>

enum class FtpTransferMode {
    kPassive,  // the default: we open the data connections (PASV)
    kActive,   // the server connects back to us (PORT)
};

// The mode of every session made without one: passive unless the settings
// ask for active mode. Set at start-up from the settings; read by any thread.
FtpTransferMode PreferredFtpTransferMode();
void SetPreferredFtpTransferMode(FtpTransferMode mode);

// The numbers are the file tree's connection results.
enum class DeviceFtpResult {
    Connected = 0,
    NoServer = 1,       // nothing answered on port 21
    NoClient = 2,       // no client object could be made
    LogInRefused = 3,   // connection or log-in refused
    TimedOut = 4,       // the server stopped answering during the log-in
    Cancelled = 5,      // cancelled (core/cancel.h) or the window is closing
};

const char* ToString(DeviceFtpResult result);

class DeviceFtpSession {
public:
    // Empty user or password keep the FTP client's anonymous log-in. Without a
    // mode: PreferredFtpTransferMode() as it is now.
    DeviceFtpSession(const wxString& host, const wxString& user, const wxString& password);
    DeviceFtpSession(const wxString& host, const wxString& user, const wxString& password,
                     FtpTransferMode mode);
    // Sends QUIT when the session is still logged in.
    ~DeviceFtpSession();
    DeviceFtpSession(const DeviceFtpSession&) = delete;
    DeviceFtpSession& operator=(const DeviceFtpSession&) = delete;

    // Longest single wait of the FTP client, log-in included (default: the
    // deadlines of core/protocol.h; a longer value leaves them as they are).
    void SetTimeout(long seconds) { timeoutSeconds_ = seconds; }

    // Probes port 21 and, when a server answered, waits the pause the
    // devices need before a log-in. False when nothing answered.
    bool Probe();
    // Connects, logs in and sets the transfer mode; no probe. False when the
    // connection or the log-in failed (the client is gone then).
    bool LogIn();
    // Probe, then LogIn: Connected, NoServer, LogInRefused, or TimedOut or
    // Cancelled from either step.
    DeviceFtpResult Open();

    // The logged-in client; only after a successful LogIn or Open.
    FtpClient& Client() { return *client_; }
    FtpClient* operator->() { return client_.get(); }
    bool IsOpen() const { return client_ != nullptr; }
    // Hands the logged-in client over to the caller; the session is closed.
    std::unique_ptr<FtpClient> Release() { return std::move(client_); }
    // QUIT; the session is closed afterwards.
    void Close();

private:
    wxString host_;
    wxString user_;
    wxString password_;
    FtpTransferMode mode_;
    long timeoutSeconds_ = 0;  // 0: the client's default
    FtpFailure logInFailure_ = FtpFailure::None;  // why the last LogIn failed
    std::unique_ptr<FtpClient> client_;
};
