// Probe, pause, log-in and transfer mode of a device FTP session.
#include "ftp/device_ftp_session.h"

#include "core/cancel.h"
#include "core/network_operation.h"
#include "core/protocol.h"
#include "core/tcp_probe.h"
#include "platform/net.h"

#include <atomic>

namespace {

// Shared by every session made without a mode; atomic because the settings store it while sessions
// on any thread read it.
std::atomic<FtpTransferMode> preferredMode{FtpTransferMode::kPassive};

// Cancelled, or the window is closing: a wait that ended now did not end
// because of the server.
bool Stopping() { return CancelRequested() || NetworkOperation::ShutdownRequested(); }

}  // namespace

const char* ToString(DeviceFtpResult result) {
    switch (result) {
    case DeviceFtpResult::Connected: return "Connected";
    case DeviceFtpResult::NoServer: return "NoServer";
    case DeviceFtpResult::NoClient: return "NoClient";
    case DeviceFtpResult::LogInRefused: return "LogInRefused";
    case DeviceFtpResult::TimedOut: return "TimedOut";
    case DeviceFtpResult::Cancelled: return "Cancelled";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "unknown";
}

FtpTransferMode PreferredFtpTransferMode() { return preferredMode.load(); }

void SetPreferredFtpTransferMode(FtpTransferMode mode) { preferredMode.store(mode); }

// The mode is read once, here: changing the preference later does not alter a session already
// made.
DeviceFtpSession::DeviceFtpSession(const wxString& host, const wxString& user,
                                   const wxString& password)
    : DeviceFtpSession(host, user, password, PreferredFtpTransferMode()) {}

DeviceFtpSession::DeviceFtpSession(const wxString& host, const wxString& user,
                                   const wxString& password, FtpTransferMode mode)
    : host_(host), user_(user), password_(password), mode_(mode) {}

DeviceFtpSession::~DeviceFtpSession() = default;

bool DeviceFtpSession::Probe() {
    // Any probe answer other than ServerAnswered counts as no server; Open then tells a cancel
    // apart from it.
    if (ProbeTcpPort(host_, kFtpPort, kProbeSeconds) != ProbeResult::ServerAnswered) return false;
    // Without it the device's server sometimes loses its first reply.
    platform::SleepMs(kPauseBeforeLogInMs);
    return true;
}

bool DeviceFtpSession::LogIn() {
    // Each call makes a fresh client, so an earlier one is dropped first.
    client_ = std::make_unique<FtpClient>();
    if (timeoutSeconds_ > 0) client_->SetTimeout(timeoutSeconds_);
    client_->SetUser(user_);  // an empty one keeps the client's default
    client_->SetPassword(password_);
    // Cleared so Open never reads the failure of an earlier attempt after this one.
    logInFailure_ = FtpFailure::None;
    const FtpReplyResult connected = client_->Connect(host_, kFtpPort);
    if (!connected) {
        logInFailure_ = connected.failure;
        // Dropped on failure so IsOpen() turns false.
        client_.reset();
        return false;
    }
    // The client starts passive, so only active mode needs a call.
    if (mode_ == FtpTransferMode::kActive) client_->SetPassive(false);
    return true;
}

DeviceFtpResult DeviceFtpSession::Open() {
    // Dropped first so that a failed Open leaves the session closed.
    client_.reset();
    if (Stopping()) return DeviceFtpResult::Cancelled;
    if (!Probe()) return Stopping() ? DeviceFtpResult::Cancelled : DeviceFtpResult::NoServer;
    if (LogIn()) return DeviceFtpResult::Connected;
    // Refused, Broken, TooLong, NoConnectBack and any other failure of the log-in all end as
    // LogInRefused; only a timeout or a cancel keep their own result.
    switch (logInFailure_) {
    case FtpFailure::TimedOut: return DeviceFtpResult::TimedOut;
    case FtpFailure::Cancelled: return DeviceFtpResult::Cancelled;
    default: return DeviceFtpResult::LogInRefused;
    }
}

void DeviceFtpSession::Close() {
    // The client sends QUIT only while logged in; otherwise it just drops its sockets.
    if (client_) client_->Close();
    client_.reset();
}
