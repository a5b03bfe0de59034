// Storing a file over one of the same name without losing it.
//
// The devices' FTP server has no rename, so the old file has to be deleted
// before the new one is stored. A transfer that then breaks off or is
// aborted would leave the device a cut file under the real name and nothing
// else: for a boot program or a file of drive A, a machine that no longer
// starts. So the old file is first copied to the workstation, and when the
// new one does not arrive whole, the cut file is deleted on a fresh
// connection and the old one stored again. A file that did not exist before
// is just removed when its upload fails, and only when the server took the
// STOR: a refused one (or one never sent for want of a data connection)
// changed nothing, and a DELE then could only remove a file that was there.
// When the old one cannot be stored again (the device went away), the copy
// here is the last one: it moves to the user's data folder instead of being
// deleted.
#pragma once

#include "ftp/file_names.h"
#include "ftp/ftp_transfer.h"

#include <wx/file.h>
#include <wx/string.h>

#include <functional>
#include <memory>

class FtpClient;

// What the device holds under the name after SafeUpload.
enum class DeviceFileState {
    kUnchanged,     // nothing was changed (the old file could not be kept, the
                    // delete was refused, the user aborted while it was kept,
                    // or the server refused or never got the STOR of a new name)
    kNew,           // the new file, whole
    kPutBack,       // the upload failed; the previous version is back
    kRemoved,       // the upload of a new name failed; nothing is left of it
    kMayBeDamaged,  // the upload failed and neither the previous version could
                    // be put back nor the cut file removed; or the answer to
                    // the delete was lost and the device could not be asked
                    // again whether it still holds the previous version
};

const char* ToString(DeviceFileState state);

struct SafeUploadResult {
    DeviceFileState device = DeviceFileState::kUnchanged;
    // Outcome of the new file's transfer; for kUnchanged the step that
    // stopped it.
    TransferResult transfer = TransferResult::Done;
    // The client's failure of the last step on the upload's own connection
    // (None when no step on it failed or none was taken).
    FtpFailure failure = FtpFailure::None;
    bool oldNotKept = false;    // the old file could not be copied here
    bool deleteRefused = false; // the server refused to delete the old file
    bool deleteUnanswered = false;  // the answer to the delete never came
    // Where the copy of the previous version stays on this computer, when the
    // device may not hold it whole any more; "" otherwise.
    wxString keptPath;
};

// A new connection to the same server, logged in and in the directory of
// the upload; null when none can be made.
using FtpReconnect = std::function<std::shared_ptr<FtpClient>()>;

// Where SafeUpload stores and how the server names files.
struct SafeUploadTarget {
    // The file's name; when replacing, as the server lists it.
    wxString name;
    // How names compare on this server: whether what is left under the name
    // is looked for whatever its case.
    NameCase nameCase = NameCase::kExact;
    // Where the copy of the previous version goes when it may be the last
    // one (DeviceKeptFilesFolder); "" leaves it in the temporary folder.
    wxString keepFolder;
};

// Stores `in` as `target.name` in the connection's directory. `replace`: the
// name exists on the device (the caller has asked the user). Cancelling
// through `hooks` stops the transfer; putting the old file back is not
// cancellable. After any outcome but kNew the connection `ftp` may be closed.
SafeUploadResult SafeUpload(FtpClient& ftp, const FtpReconnect& reconnect,
                            const SafeUploadTarget& target, wxFile& in, bool replace,
                            const TransferHooks& hooks);
