// Upload with the old file kept on the workstation until the new one is whole.
#include "ftp/safe_upload.h"

#include "ftp/ftp_client.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// A put-back that breaks off too is tried once more on another connection.
constexpr int kPutBackAttempts = 2;

// The copy of the old file; removed whichever way the upload ends.
class KeptCopy {
public:
    KeptCopy() {
        wxLogNull quiet;
        // Created owner-only: the device's files may hold passwords.
        path_ = wxFileName::CreateTempFileName("varimesh-kept-");
    }
    ~KeptCopy() {
        if (!path_.empty()) {
            wxLogNull quiet;
            wxRemoveFile(path_);
        }
    }
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;
    const wxString& path() const { return path_; }

private:
    wxString path_;
};

// Deletes whatever the failed upload left and, with a kept copy, stores that
// copy again; each attempt on a fresh connection, since the failed transfer
// has dropped the old one.
DeviceFileState Recover(const FtpReconnect& reconnect, const wxString& name,
                        const KeptCopy* kept, const TransferHooks& hooks) {
    TransferHooks uncancellable;
    uncancellable.update = hooks.update;
    for (int attempt = 0; attempt < kPutBackAttempts; ++attempt) {
        std::shared_ptr<FtpClient> ftp = reconnect ? reconnect() : nullptr;
        if (!ftp) continue;
        // Refused when the upload never created the file: that is fine, the
        // listing below tells.
        ftp->RmFile(name);
        if (kept == nullptr) {
            if (!ftp->IsUsable()) continue;
            const bool left = ftp->FileExists(name);
            if (ftp->IsUsable() && !left) {
                ftp->Close();
                return DeviceFileState::kRemoved;
            }
            continue;
        }
        wxLogNull quiet;
        wxFile copy;
        if (!copy.Open(kept->path(), wxFile::read)) return DeviceFileState::kMayBeDamaged;
        if (SendFile(*ftp, name, copy, uncancellable) == kTransferDone) {
            ftp->Close();
            return DeviceFileState::kPutBack;
        }
    }
    return DeviceFileState::kMayBeDamaged;
}

}  // namespace

SafeUploadResult SafeUpload(FtpClient& ftp, const FtpReconnect& reconnect, const wxString& name,
                            wxFile& in, bool replace, const TransferHooks& hooks) {
    SafeUploadResult result;
    std::unique_ptr<KeptCopy> kept;
    if (replace) {
        kept = std::make_unique<KeptCopy>();
        wxFile out;
        {
            wxLogNull quiet;
            if (kept->path().empty() || !out.Open(kept->path(), wxFile::write)) {
                result.oldNotKept = true;
                result.transfer = kTransferLocalFailed;
                return result;
            }
        }
        const int received = ReceiveFile(ftp, name, out, hooks);
        const bool written = out.Close();
        if (received != kTransferDone || !written) {
            result.oldNotKept = received != kTransferAborted;
            result.transfer = received == kTransferDone ? kTransferLocalFailed : received;
            return result;
        }
        if (!ftp.RmFile(name)) {
            result.deleteRefused = true;
            result.transfer = kTransferNoStream;
            return result;
        }
    }
    result.transfer = SendFile(ftp, name, in, hooks);
    if (result.transfer == kTransferDone) {
        result.device = DeviceFileState::kNew;
        return result;
    }
    // A STOR refused before anything was written leaves a new name absent,
    // but after a delete the old file is gone all the same: recover always.
    result.device = Recover(reconnect, name, kept.get(), hooks);
    return result;
}
