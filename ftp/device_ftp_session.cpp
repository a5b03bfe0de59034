// Probe, pause, log-in and transfer mode of a device FTP session.
#include "ftp/device_ftp_session.h"

#include "core/protocol.h"
#include "core/tcp_probe.h"
#include "platform/net.h"

DeviceFtpSession::DeviceFtpSession(const wxString& host, const wxString& user,
                                   const wxString& password, FtpTransferMode mode)
    : host_(host), user_(user), password_(password), mode_(mode) {}

DeviceFtpSession::~DeviceFtpSession() = default;

bool DeviceFtpSession::Probe() {
    if (ProbeTcpPort(host_, kFtpPort, kProbeSeconds) != ProbeResult::ServerAnswered) return false;
    // Without it the device's server sometimes loses its first reply.
    platform::SleepMs(kPauseBeforeLogInMs);
    return true;
}

bool DeviceFtpSession::LogIn() {
    client_ = std::make_unique<FtpClient>();
    if (timeoutSeconds_ > 0) client_->SetTimeout(timeoutSeconds_);
    client_->SetUser(user_);  // an empty one keeps the library's default
    client_->SetPassword(password_);
    if (!client_->Connect(host_, kFtpPort)) {
        client_.reset();
        return false;
    }
    if (mode_ == FtpTransferMode::kActive) client_->SetPassive(false);
    return true;
}

DeviceFtpResult DeviceFtpSession::Open() {
    client_.reset();
    if (!Probe()) return DeviceFtpResult::kNoServer;
    return LogIn() ? DeviceFtpResult::kConnected : DeviceFtpResult::kLogInRefused;
}

void DeviceFtpSession::Close() {
    if (client_) client_->Close();
    client_.reset();
}
