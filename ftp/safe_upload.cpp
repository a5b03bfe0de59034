// Upload with the old file kept on the workstation until the new one is whole.
#include "ftp/safe_upload.h"

#include "ftp/ftp_client.h"
#include "ftp/kept_files.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// Keeps the window of `hooks` painted during a transfer besides the one it
// counts: it is told no bytes have moved yet.
std::function<void(std::uint64_t)> StandingStill(const TransferHooks& hooks) {
    if (!hooks.update) return nullptr;
    const std::function<void(std::uint64_t)> update = hooks.update;
    return [update](std::uint64_t) { update(0); };
}

// A put-back that breaks off too is tried once more on another connection.
constexpr int kPutBackAttempts = 2;

// The copy of the old file; removed when the upload ends, unless it may be
// the last copy left (Keep).
class KeptCopy {
public:
    KeptCopy() {
        wxLogNull quiet;
        // Created owner-only: the device's files may hold passwords.
        path_ = wxFileName::CreateTempFileName("varimesh-kept-");
    }
    ~KeptCopy() {
        if (!path_.empty() && !kept_) {
            wxLogNull quiet;
            wxRemoveFile(path_);
        }
    }
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;
    const wxString& path() const { return path_; }

    // Moves the copy to `folder`; where that fails, it stays where it is.
    // Either way it is no longer removed. Returns where it is now.
    wxString Keep(const wxString& folder, const wxString& name) {
        kept_ = true;
        const wxString moved = KeepFileInFolder(path_, folder, name);
        if (!moved.empty()) path_ = moved;
        return path_;
    }

private:
    wxString path_;
    bool kept_ = false;
};

// What may be under the name when the recovery starts.
enum class LeftUnderName {
    kNothing,  // the old file was deleted and nothing was stored after it
    kMaybeCut, // a STOR was taken: a cut file may be there
    kMaybeOld, // the delete of the old file was never confirmed
};

// Deletes whatever the failed upload left and, with a kept copy, stores that
// copy again; each attempt on a fresh connection, since the failed transfer
// has dropped the old one. Only what this upload changed is deleted: a name
// the server never took a STOR for is left alone. With kMaybeOld the old
// file is looked for first and left alone when found.
DeviceFileState Recover(const FtpReconnect& reconnect, const SafeUploadTarget& target,
                        const KeptCopy* kept, LeftUnderName left, const TransferHooks& hooks) {
    TransferHooks uncancellable;
    uncancellable.update = StandingStill(hooks);
    for (int attempt = 0; attempt < kPutBackAttempts; ++attempt) {
        std::shared_ptr<FtpClient> ftp = reconnect ? reconnect() : nullptr;
        if (!ftp) continue;
        if (left == LeftUnderName::kMaybeOld) {
            const bool there = FindRemoteFile(*ftp, target.name, target.nameCase, nullptr);
            if (!ftp->IsUsable()) continue;
            if (there) {
                ftp->Close();
                return DeviceFileState::kUnchanged;
            }
        } else if (left == LeftUnderName::kMaybeCut) {
            // Refused when the upload never created the file: that is fine,
            // the listing below tells.
            ftp->RmFile(target.name);
        }
        if (kept == nullptr) {
            if (!ftp->IsUsable()) continue;
            const bool stays = FindRemoteFile(*ftp, target.name, target.nameCase, nullptr);
            if (ftp->IsUsable() && !stays) {
                ftp->Close();
                return DeviceFileState::kRemoved;
            }
            continue;
        }
        wxLogNull quiet;
        wxFile copy;
        if (!copy.Open(kept->path(), wxFile::read)) return DeviceFileState::kMayBeDamaged;
        if (SendFile(*ftp, target.name, copy, uncancellable).result == TransferResult::Done) {
            ftp->Close();
            return DeviceFileState::kPutBack;
        }
        // A put-back the server took may have left a cut file: a second
        // attempt deletes it first.
        left = ftp->TransferCommandTaken() ? LeftUnderName::kMaybeCut : LeftUnderName::kNothing;
    }
    return DeviceFileState::kMayBeDamaged;
}

}  // namespace

const char* ToString(DeviceFileState state) {
    switch (state) {
    case DeviceFileState::kUnchanged: return "Unchanged";
    case DeviceFileState::kNew: return "New";
    case DeviceFileState::kPutBack: return "PutBack";
    case DeviceFileState::kRemoved: return "Removed";
    case DeviceFileState::kMayBeDamaged: return "MayBeDamaged";
    }
    return "unknown";
}

SafeUploadResult SafeUpload(FtpClient& ftp, const FtpReconnect& reconnect,
                            const SafeUploadTarget& target, wxFile& in, bool replace,
                            const TransferHooks& hooks) {
    SafeUploadResult result;
    std::unique_ptr<KeptCopy> kept;
    if (replace) {
        kept = std::make_unique<KeptCopy>();
        wxFile out;
        {
            wxLogNull quiet;
            if (kept->path().empty() || !out.Open(kept->path(), wxFile::write)) {
                result.oldNotKept = true;
                result.transfer = TransferResult::LocalFailed;
                return result;
            }
        }
        // The copy of the old file is not the transfer the user watches:
        // the count of the new one stays at its start meanwhile.
        TransferHooks keeping = hooks;
        keeping.update = StandingStill(hooks);
        const FileTransferResult keptCopy = ReceiveFile(ftp, target.name, out, keeping);
        const TransferResult received = keptCopy.result;
        result.failure = keptCopy.failure;
        const bool written = out.Close();
        if (received != TransferResult::Done || !written) {
            result.oldNotKept = received != TransferResult::Cancelled;
            result.transfer =
                received == TransferResult::Done ? TransferResult::LocalFailed : received;
            return result;
        }
        const FtpReplyResult deleted = ftp.RmFile(target.name);
        result.failure = deleted.failure;
        if (!deleted) {
            result.transfer = TransferResult::NoStream;
            // A server that answered has refused: the old file is there. A
            // connection that dropped instead took the answer with it: the
            // file may be gone, so it is looked for and put back if need be.
            if (ftp.IsUsable()) {
                result.deleteRefused = true;
                return result;
            }
            result.deleteUnanswered = true;
            result.device = Recover(reconnect, target, kept.get(), LeftUnderName::kMaybeOld, hooks);
            if (result.device == DeviceFileState::kMayBeDamaged) {
                result.keptPath = kept->Keep(target.keepFolder, target.name);
            }
            return result;
        }
    }
    const FileTransferResult sent = SendFile(ftp, target.name, in, hooks);
    result.transfer = sent.result;
    result.failure = sent.failure;
    if (result.transfer == TransferResult::Done) {
        result.device = DeviceFileState::kNew;
        return result;
    }
    // A STOR the server refused, or never got (no data connection), changed
    // nothing under the name: for a new name nothing is to be undone, and
    // whatever is there (a file the listing did not show) is not ours to
    // delete. After our own delete the old file goes back all the same.
    const bool taken = ftp.TransferCommandTaken();
    if (!taken && !replace) return result;
    result.device = Recover(reconnect, target, kept.get(),
                            taken ? LeftUnderName::kMaybeCut : LeftUnderName::kNothing, hooks);
    if (kept && result.device == DeviceFileState::kMayBeDamaged) {
        result.keptPath = kept->Keep(target.keepFolder, target.name);
    }
    return result;
}
