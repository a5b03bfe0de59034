// The file exchange with one device's FTP server (or a workstation's): files
// and folders sent into a folder of it, its files and folders saved into a
// local folder, one file saved as a local file, and the folder commands
// (delete, make). Each call opens its own session from the device access,
// asks through a callback before anything is replaced, reports its progress
// through an observer, can be cancelled, and ends with a report that names
// what stopped it and what the device holds now. Nothing here shows a window
// or makes a word: the file tree asks and tells, and a second device (or the
// command line) runs the same calls.
#pragma once

#include "core/device_access.h"
#include "ftp/device_ftp_session.h"
#include "ftp/file_names.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_listing.h"
#include "ftp/safe_upload.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class CancelToken;

// Which server the folder is on: its listings and its names differ.
enum class FtpServerKind {
    kDevice,       // a device's server: names from a fixed column, FAT names
    kWorkstation,  // a workstation's server: listings parsed, case as it shows
};

// Where the exchange happens.
struct TransferPlace {
    // The remote folder the operation works in.
    wxString folder;
    FtpServerKind server = FtpServerKind::kDevice;
    // The device (its serial number): the folder where a file that could not
    // be put back on it is kept.
    std::int32_t serial = 0;
};

// A file as the replace question shows it: name (or local path), size in
// bytes (-1 unknown) and date as written ("Dec 13 12:36", may be empty).
struct FileFacts {
    wxString name;
    long long size = -1;
    wxString date;
};

struct ReplaceCase {
    wxString name;       // the name the file has where it would be replaced
    FileFacts existing;  // the file there now
    FileFacts incoming;  // the file that would replace it
};

enum class ReplaceAnswer {
    Yes = 0,
    YesToAll = 1,  // replace this one and every later one without asking
    No = 2,        // keep this one, go on with the next
    NoToAll = 3,   // keep this one and every later one without asking
    Cancel = 4,    // keep it and stop the whole operation
};

const char* ToString(ReplaceAnswer answer);

// What a transfer reports while it runs; every call may be left as it is.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // The session is open (the log-in's fixed pause is over).
    virtual void Connected() {}
    // A dropped entry (a local path) begins: false stops the drop.
    virtual bool EntryStarts(const wxString& /*localPath*/) { return true; }
    // A remote folder of a save is being read: false stops the save.
    virtual bool ReadingFolder(const wxString& /*remotePath*/) { return true; }
    // One file's bytes begin: its name (the local path of an upload), its
    // size in bytes, negative when not known.
    virtual void FileStarts(const wxString& /*name*/, long long /*total*/) {}
    // Bytes of the current file moved so far (by time, not per chunk).
    virtual void Moved(std::uint64_t /*done*/) {}
    // The user asked to stop.
    virtual bool Cancelled() { return false; }
};

// What the operation was doing when it stopped: the first words of its
// message.
enum class TransferStep {
    Drop = 0,          // the drop as a whole (its session)
    SendFile = 1,      // one file sent
    MakeFolder = 2,    // a folder made, entered or left during a drop
    SaveFile = 3,      // one file saved
    SaveFolder = 4,    // a folder saved
    DeleteFile = 5,
    DeleteFolder = 6,
    List = 7,          // the folder listed for the tree
};

const char* ToString(TransferStep step);

enum class TransferOutcome {
    Done = 0,
    Cancelled = 1,      // the user stopped it (a Cancel answer, the observer,
                        // the token, the window closing): nothing to tell
    NotConnected = 2,   // the session did not open or the folder could not be
                        // entered (`opened`, `failure`)
    NameRefused = 3,    // a name that cannot be sent or saved as it is
    WindowsName = 4,    // a name Windows keeps for a device: not saved
    KindClash = 5,      // a file where a folder is, or a folder where a file is
    FolderUnread = 6,   // the drop's folder could not be listed (`folder`,
                        // `changed`): nothing was sent into it
    LocalFailed = 7,    // a local file could not be read, made or a folder made
    Broken = 8,         // an FTP step failed (`failure`)
    UploadFailed = 9,   // a file was not stored (`upload`)
    PlaceFailed = 10,   // a whole download could not take its place (`local`)
    OverBudget = 11,    // a save reached FolderSaveLimits() (`entries`, `bytes`)
};

const char* ToString(TransferOutcome outcome);

struct TransferReport {
    TransferOutcome outcome = TransferOutcome::Done;
    TransferStep step = TransferStep::Drop;
    // The file or folder it is about (as the device lists it for a file that
    // was not stored).
    wxString name;
    // How the session opened: NoServer when nothing answered on port 21.
    DeviceFtpResult opened = DeviceFtpResult::Connected;
    FtpFailure failure = FtpFailure::None;
    // UploadFailed: what the device holds now and where the old file is kept.
    SafeUploadResult upload;
    // FolderUnread: the remote folder. OverBudget: the local folder saved into.
    wxString folder;
    // PlaceFailed: the local file, and whether the user agreed to replace it.
    wxString local;
    bool replaceAgreed = false;
    // A drop: something of it reached the server before it stopped.
    bool changed = false;
    // A drop stopped because the device could not connect back: a listing
    // would only wait for the same connection again.
    bool noConnectBack = false;
    // A drop: the listing of the folder afterwards, read on its own session.
    bool listed = false;
    std::vector<ListingEntry> listing;
    // A drop on a workstation's server: how its names compare, as learned.
    NameCase nameCase = NameCase::kIgnoredAscii;
    // OverBudget: entries and bytes saved by then.
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    // A save: folders left out because each leads back to one being saved.
    std::vector<wxString> skipped;
};

// How the operation asks and reports. Without an answer to the replace
// question nothing is replaced (as Cancel).
struct TransferCalls {
    std::function<ReplaceAnswer(const ReplaceCase&)> askReplace;
    TransferObserver* observer = nullptr;
    // Cancelling it stops the operation: a download's or a listing's sockets
    // are shut at once; a drop stops at the next chunk or step, so that the
    // old version of a file being replaced is still put back.
    CancelToken* cancel = nullptr;
};

// How a remote folder is listed on `server`: a workstation's listing parsed,
// a device's lines cut at their fixed column. Not ok when it failed; the
// failure is that of the last command (ReadServerListing).
FtpReplyResult ReadFolderListing(FtpClient& ftp, const wxString& path, FtpServerKind server,
                                 std::vector<ListingEntry>* entries);

// Lists place.folder on a session of its own: NotConnected, Broken (the
// folder could not be entered or listed) or Done. The observer hears
// Connected once the session is open.
TransferReport ListFolder(const DeviceAccess& access, const TransferPlace& place,
                          std::vector<ListingEntry>* entries, const TransferCalls& calls);

// Sends the local files and folders (with everything in them) into
// place.folder, on one session. A file there is replaced only when the
// question agreed, and never lost (SafeUpload). `listAfter` names the folder
// listed on the drop's session at the end (empty: place.folder); `nameCase`
// is the case rule known before (a workstation's server learns it anew).
TransferReport DropFiles(const DeviceAccess& access, const TransferPlace& place,
                         const wxArrayString& paths, const TransferCalls& calls,
                         const std::function<wxString()>& listAfter = {});

// Saves the remote file `name` of place.folder as `localPath`, through a new
// file beside it that replaces it only when whole. `listedSize`: what the
// listing said (-1 unknown), for the progress when SIZE is not answered.
TransferReport SaveFile(const DeviceAccess& access, const TransferPlace& place,
                        const wxString& name, long long listedSize, const wxString& localPath,
                        const TransferCalls& calls);

// Saves entries of place.folder (files, and folders with all in them) into the
// local `into`, asking before a local file is replaced. `shown` is the
// listing of place.folder (a link back to it is a loop); `nameCase` how the
// server's names compare.
TransferReport SaveEntriesInto(const DeviceAccess& access, const TransferPlace& place,
                               const std::vector<ListingEntry>& entries,
                               const std::vector<ListingEntry>& shown, NameCase nameCase,
                               const wxString& into, const TransferCalls& calls);

enum class FolderCommand { DeleteFile = 0, DeleteFolder = 1, MakeFolder = 2 };

const char* ToString(FolderCommand command);

// One command on `name` in place.folder.
TransferReport RunFolderCommand(const DeviceAccess& access, const TransferPlace& place,
                                FolderCommand command, const wxString& name);
