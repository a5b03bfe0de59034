// Storing a file over one of the same name without losing it.
//
// The devices' FTP server has no rename, so the old file has to be deleted
// before the new one is stored. A transfer that then breaks off or is
// aborted would leave the device a cut file under the real name and nothing
// else: for a boot program or a file of drive A, a machine that no longer
// starts. So the old file is first copied to the workstation, and when the
// new one does not arrive whole, the cut file is deleted on a fresh
// connection and the old one stored again. A file that did not exist before
// is just removed when its upload fails.
#pragma once

#include "ftp/ftp_transfer.h"

#include <wx/file.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class FtpClient;

// What the device holds under the name after SafeUpload.
enum class DeviceFileState {
    kUnchanged,     // nothing was changed (the old file could not be kept, the
                    // delete was refused, or the user aborted while it was kept)
    kNew,           // the new file, whole
    kPutBack,       // the upload failed; the previous version is back
    kRemoved,       // the upload of a new name failed; nothing is left of it
    kMayBeDamaged,  // the upload failed and neither the previous version could
                    // be put back nor the cut file removed
};

struct SafeUploadResult {
    DeviceFileState device = DeviceFileState::kUnchanged;
    // Outcome of the new file's transfer (TransferResult); for kUnchanged the
    // step that stopped it.
    int transfer = kTransferDone;
    bool oldNotKept = false;    // the old file could not be copied here
    bool deleteRefused = false; // the server refused to delete the old file
};

// A new connection to the same server, logged in and in the directory of
// the upload; null when none can be made.
using FtpReconnect = std::function<std::shared_ptr<FtpClient>()>;

// Stores `in` as `name` in the connection's directory. `replace`: the name
// exists on the device (the caller has asked the user). Cancelling through
// `hooks` stops the transfer; putting the old file back is not cancellable.
// After any outcome but kNew the connection `ftp` may be closed.
SafeUploadResult SafeUpload(FtpClient& ftp, const FtpReconnect& reconnect, const wxString& name,
                            wxFile& in, bool replace, const TransferHooks& hooks);
