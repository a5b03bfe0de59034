// File transfers over FtpClient.
#include "ftp/ftp_transfer.h"

#include "ftp/ftp_client.h"

#include <wx/filename.h>
#include <wx/stopwatch.h>

#include <vector>

namespace {

// Large reads keep a transfer near the speed of the network; nothing the user
// sees depends on the size.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr long kUpdateIntervalMs = 100;

class Throttle {
public:
    explicit Throttle(const TransferHooks& hooks) : hooks_(hooks) {}
    // False when the user cancelled.
    bool Step() {
        if (hooks_.update && (first_ || watch_.Time() >= kUpdateIntervalMs)) {
            first_ = false;
            watch_.Start();
            hooks_.update();
        }
        return !(hooks_.cancelled && hooks_.cancelled());
    }

private:
    const TransferHooks& hooks_;
    wxStopWatch watch_;
    bool first_ = true;
};

}  // namespace

int ReceiveFile(FtpClient& ftp, const wxString& name, wxFile& out,
                const TransferHooks& hooks) {
    if (!ftp.BeginDownload(name)) return kTransferNoStream;
    Throttle throttle(hooks);
    std::vector<char> buffer(kChunkBytes);
    for (;;) {
        if (!throttle.Step()) {
            ftp.AbortTransfer();
            return kTransferAborted;
        }
        const long got = ftp.Read(buffer.data(), buffer.size());
        if (got < 0) {
            ftp.AbortTransfer();
            return kTransferBroken;
        }
        if (got == 0) return ftp.FinishTransfer() ? kTransferDone : kTransferBroken;
        if (out.Write(buffer.data(), static_cast<std::size_t>(got)) !=
            static_cast<std::size_t>(got)) {
            ftp.AbortTransfer();
            return kTransferLocalFailed;
        }
    }
}

int SendFile(FtpClient& ftp, const wxString& name, wxFile& in, const TransferHooks& hooks) {
    if (!ftp.BeginUpload(name)) return kTransferNoStream;
    Throttle throttle(hooks);
    std::vector<char> buffer(kChunkBytes);
    for (;;) {
        if (!throttle.Step()) {
            ftp.AbortTransfer();
            return kTransferAborted;
        }
        const ssize_t got = in.Read(buffer.data(), buffer.size());
        if (got == wxInvalidOffset) {
            ftp.AbortTransfer();
            return kTransferLocalFailed;
        }
        if (got == 0) return ftp.FinishTransfer() ? kTransferDone : kTransferBroken;
        if (!ftp.Write(buffer.data(), static_cast<std::size_t>(got))) {
            ftp.AbortTransfer();
            return kTransferBroken;
        }
    }
}

wxString PartialDownloadPath(const wxString& target) {
    const wxFileName name(target);
    return wxFileName(name.GetPath(), "." + name.GetFullName() + ".part").GetFullPath();
}
