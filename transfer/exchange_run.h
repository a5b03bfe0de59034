// What the file exchange's operations share: the session made from the
// device access, the hooks of a transfer, the replace question's "to all"
// answers, and the shape of a failure. For transfer/ only.
#pragma once

#include "core/cancel.h"
#include "ftp/ftp_transfer.h"
#include "transfer/file_exchange.h"

#include <memory>

namespace exchange {

// A session to the device with its FTP log-in, in the preferred mode.
DeviceFtpSession SessionFor(const DeviceAccess& access);
// Opens `session` unless the window is closing (Cancelled then).
DeviceFtpResult Open(DeviceFtpSession& session);
// Why a session did not open, as the client's failure (None for Connected).
FtpFailure OpenFailure(DeviceFtpResult opened);
// Enters `folder` on the session `opened` left: not ok, with the failure of
// the log-in or of CWD, when the operation cannot start there.
FtpReplyResult Enter(DeviceFtpSession& session, DeviceFtpResult opened, const wxString& folder);

// The operation's cancel token, made current for its sockets while it runs.
class CancelHold {
public:
    explicit CancelHold(CancelToken* token);
    CancelHold(const CancelHold&) = delete;
    CancelHold& operator=(const CancelHold&) = delete;

private:
    std::unique_ptr<CancelScope> scope_;
};

// The user asked to stop (observer or token).
bool StopAsked(const TransferCalls& calls);
// Hooks for ReceiveFile, SendFile and SafeUpload that report to the
// observer and stop on a cancel.
TransferHooks HooksFor(const TransferCalls& calls);
void FileStarts(const TransferCalls& calls, const wxString& name, long long total);

// A local file as the replace question shows it.
FileFacts LocalFacts(const wxString& path);

// The answers given "to all" during one operation.
class ReplacePolicy {
public:
    explicit ReplacePolicy(const TransferCalls& calls) : calls_(calls) {}
    // True to replace; `stop` is set for Cancel (or no one to ask).
    bool Replace(const ReplaceCase& question, bool* stop);

private:
    enum class Mode { kAsk, kReplaceAll, kSkipAll };
    const TransferCalls& calls_;
    Mode mode_ = Mode::kAsk;
};

TransferReport Failed(TransferOutcome outcome, TransferStep step, const wxString& name,
                      FtpFailure failure = FtpFailure::None);

// The size a transfer's progress counts towards: SIZE where the server
// answers it, else `listed`; -1 when neither tells.
long long RemoteSize(FtpClient& ftp, const wxString& name, long long listed);

}  // namespace exchange
