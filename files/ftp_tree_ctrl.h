// FTPTreeCtrl: the files and directories of one remote directory as a flat,
// sorted list, with the file operations of its context menu and the uploads
// of files dropped on it.
#pragma once

#include "core/device_access.h"
#include "ftp/device_ftp_session.h"
#include "ftp/file_names.h"
#include "ftp/ftp_listing.h"
#include "ui/operation_gate.h"

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class FtpClient;
class TransferProgress;
class wxMenu;
class wxGenericProgressDialog;

// Posted by the tree to itself after a change of directory, so the new
// listing runs once the activation handler has returned.
wxDECLARE_EVENT(EVT_FTP_TREE_RELIST, wxCommandEvent);
// Sent up to the page that holds the tree as soon as the user changed the
// directory (before the new listing), so the page can show the new path.
// The event's string is the new path.
wxDECLARE_EVENT(EVT_FTP_TREE_PATH_CHANGED, wxCommandEvent);

class FTPTreeCtrl : public wxTreeCtrl {
public:
    // Image list indexes; the image is the entry's type.
    enum { ICON_FILE = 0, ICON_FOLDER = 1, ICON_FILE_MARKED = 2, ICON_FOLDER_MARKED = 3 };
    enum {
        ID_DELETE_FILE = 5999,
        ID_DELETE_DIRECTORY = 6000,
        ID_CREATE_DIRECTORY = 6001,
        ID_SAVE_AS = 6002,
        ID_NO_ACTION = 6003,
        ID_UPLOAD_FILES = 6004,
    };

    enum class ListingStyle {
        kDevice,       // a device's server: names from column 55
        kLocalServer,  // a workstation FTP server: listings parsed (MLSD, Unix
                       // or MS-DOS lines) and a ".." entry below "/"
    };

    FTPTreeCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size,
                ListingStyle listing = ListingStyle::kDevice);

    // Log-in for every connection; empty keeps the FTP client's anonymous log-in.
    void SetCredentials(const wxString& user, const wxString& password);
    // The shell log-in of the listing through the device's shell (the
    // factory one until set).
    void SetShellLogIn(const LogIn& shell) { shellLogIn_ = shell; }
    // The device the tree shows (its serial number), for the folder where a
    // file that could not be put back on it is kept.
    void SetDeviceSerial(std::int32_t serial) { deviceSerial_ = serial; }
    // A device's drives are FAT: names are the same whatever their case. A
    // workstation's FTP server keeps case unless it showed otherwise (SYST
    // names Windows, or it found a name under another case).
    NameCase GetNameCase() const;
    const wxString& GetUser() const { return user_; }

    // A session to `host` with the tree's credentials, in the preferred mode.
    DeviceFtpSession MakeSession() const;
    // Opens `session`; when nothing answers on port 21 the message has been
    // shown.
    DeviceFtpResult ConnectFtp(DeviceFtpSession& session);

    // Lists `path` on `host` over FTP; true when the tree shows the listing.
    bool ListDirectory();
    bool SetHost(const wxString& host);
    bool SetPath(const wxString& path);
    // Fills the tree read-only from the shell's listing of the FTP server the
    // device itself uses.
    void ListViaSession();

    const wxString& GetHost() const { return host_; }
    const wxString& GetPath() const { return path_; }
    bool IsReadOnly() const { return readOnly_; }
    static bool IsDirectoryImage(int image);

    // The context menu for an entry, or null where none is offered ("..").
    // Without an entry (an empty directory): the menu of the directory shown,
    // or null when the tree shows nothing or is read-only.
    std::unique_ptr<wxMenu> CreateItemMenu(const wxTreeItemId& item);

    // One command in `path`; failures are shown.
    void DeleteRemoteFile(const wxString& name);
    void DeleteRemoteDirectory(const wxString& name);
    void CreateRemoteDirectory(const wxString& name);
    // Downloads `name` to `localPath`: true when done or cancelled by the
    // user, false after an error (shown). The local file is replaced only by
    // a complete download.
    bool SaveRemoteFile(const wxString& name, const wxString& localPath);

    // Downloads the entries (files and whole directories) of the directory
    // shown into the local `folder`, on one connection, asking before a
    // local file is replaced. False after an error (shown).
    bool SaveEntriesInto(const std::vector<wxString>& names, const wxString& folder);

    // Uploads the dropped files and folders (with everything in them) into
    // `path`. False when the drop was refused or no connection could be made.
    bool DropFiles(const wxArrayString& paths);
    // One file of a drop, on the drop's connection: true to go on with the
    // next file, false to stop the drop.
    bool UploadFile(const wxString& localPath);

    // The entries chosen (several with Ctrl or Shift), ".." left out.
    std::vector<wxTreeItemId> SelectedEntries() const;
    // What the last listing said about an entry (size, date); null when it
    // is not in it.
    const ListingEntry* ListedEntry(const wxString& name) const;

private:
    void OnItemMenu(wxTreeEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnDeleteFile(wxCommandEvent& event);
    void OnDeleteDirectory(wxCommandEvent& event);
    void OnCreateDirectory(wxCommandEvent& event);
    void OnSaveAs(wxCommandEvent& event);
    void OnUploadFiles(wxCommandEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnRelist(wxCommandEvent& event);

    void AppendEntry(const wxTreeItemId& root, const wxString& name, bool isDirectory);
    // The tree filled with a listing of `path` (".." added where it is
    // walked up by it).
    void ShowListing(std::vector<ListingEntry> entries);
    // Lists `path` over an open connection; false (tree untouched) when
    // that failed.
    bool RelistOn(FtpClient& ftp);
    // Sorts the entries and shows them, the control frozen meanwhile.
    void ShowEntries(std::vector<ListingEntry> entries);
    // The item the context menu acts on: the focused one, else the first
    // chosen.
    wxTreeItemId ActionItem() const;
    // The replace question of a transfer: true to replace. Follows and sets
    // the drop's "to all" answers; `stop` is set for Cancel.
    bool AskReplace(const wxString& name, const wxString& existing, const wxString& incoming,
                    bool* stop);
    // The listed entry a dropped `name` would replace, or null. On a
    // workstation server whose case rule is not known yet, a name listed
    // only in another case is asked about (ProbeNameCase).
    const ListingEntry* FindDropEntry(const wxString& name, bool directory);
    // A dropped folder: made (MKD) or found in the current remote directory,
    // entered, filled, and left again.
    bool UploadFolder(const wxString& localFolder);
    // The current remote directory's entries for the drop's questions, read
    // once per directory; false when the listing failed.
    bool KnowDropDirectory();
    // The drop's directory could not be listed: told, with what was changed.
    void TellFolderUnread();
    // "Nothing was changed on the device." (or on the server).
    wxString NothingChanged() const;
    // One save of entries into a local folder, as far as it has gone: a
    // server that lists a folder inside itself (a link to "." or to a
    // parent) must not make it go round for ever.
    struct FolderSave {
        // Folders entered, by resolved path (ResolvedFtpPath).
        std::set<wxString> visited;
        // Listings (ListingFingerprint) of the folders being saved, from
        // the one the tree shows inwards.
        std::vector<wxString> chain;
        // Entries and bytes so far, against FolderSaveLimits().
        std::size_t entries = 0;
        std::uint64_t bytes = 0;
        // Folders left out because they lead back (remote paths).
        std::vector<wxString> skipped;
        // The local folder chosen for the save.
        wxString into;
    };
    // One remote entry (a file, or a directory with all in it) into `folder`
    // on the open connection in `remotePath`.
    bool SaveEntryInto(FtpClient& ftp, const wxString& remotePath, const ListingEntry& entry,
                       const wxString& folder, TransferProgress& progress, FolderSave& save,
                       bool* stop);
    // Counts an entry of a save; false (told) when the save is over its budget.
    bool CountEntry(FolderSave& save, const ListingEntry& entry);
    static wxString SkippedFoldersMessage(const FolderSave& save);
    void SaveChosenIntoFolder(const std::vector<wxTreeItemId>& chosen);
    bool ReadListingOn(FtpClient& ftp, const wxString& remotePath,
                       std::vector<ListingEntry>* entries);
    void ConfirmAndDelete(const wxString& question, bool directory);
    // The context menu's Delete for the selected entry (the Del key).
    void DeleteSelected();
    void PopUpItemMenu(const wxTreeItemId& item, const wxPoint& at);
    void RemoteCommand(const wxString& errorFormat, const wxString& name,
                       bool (FtpClient::*command)(const wxString&));
    void TellPathChanged();
    // The listings themselves, run by the one holding the gate.
    void ListFtpNow();
    void ListSessionNow();
    void RunPendingListings();

    wxString host_;
    wxString path_;
    wxString user_;
    wxString password_;
    LogIn shellLogIn_ = FactoryLogIns().shell;
    ListingStyle listing_;
    // How the workstation server's names compare, as far as it has shown
    // during the drop.
    NameCase serverNameCase_ = NameCase::kExact;
    std::int32_t deviceSerial_ = 0;
    // Answer state for files that already exist during one drop or save: 0
    // ask, 2 replace without asking, 3 skip without asking.
    int replaceMode_ = 0;
    // The last listing's entries, sorted as shown: sizes and dates.
    std::vector<ListingEntry> entries_;
    // The drop's current remote directory and what is known to be in it.
    wxString dropPath_;
    bool dropListingKnown_ = false;
    std::vector<ListingEntry> dropListing_;
    TransferProgress* dropMeter_ = nullptr;
    // Folders entered by the transfer of a whole folder (kFolderMaxDepth).
    int folderDepth_ = 0;
    bool readOnly_ = false;
    // One network operation at a time: socket waits let other events run. A
    // listing asked for meanwhile (a change of directory or device) runs once
    // the operation has ended, with the host and path of then, so the tree
    // ends with the newest one.
    OperationGate gate_;
    enum class PendingListing { kNone, kFtp, kSession };
    PendingListing pendingListing_ = PendingListing::kNone;
    bool listed_ = false;
    // The connection and progress dialog of the drop in progress.
    FtpClient* dropConnection_ = nullptr;
    // The drop stopped because the device could not connect back: a
    // relisting would only wait for the same connection again.
    bool dropNoConnectBack_ = false;
    // Something of this drop reached the server (a file, a directory).
    bool dropChanged_ = false;

    wxDECLARE_EVENT_TABLE();
};
