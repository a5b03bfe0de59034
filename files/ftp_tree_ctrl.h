// FTPTreeCtrl: the files and directories of one remote directory as a flat,
// sorted list, with the file operations of its context menu and the uploads
// of files dropped on it. The operations themselves are the file exchange's
// (transfer/); the tree asks their questions and tells their reports.
#pragma once

#include "core/device_access.h"
#include "ftp/device_ftp_session.h"
#include "ftp/file_names.h"
#include "ftp/ftp_listing.h"
#include "transfer/file_exchange.h"
#include "ui/operation_gate.h"

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <memory>
#include <vector>

class FtpClient;
class wxMenu;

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

    // The device the tree shows: its address and FTP log-in (an empty log-in
    // keeps the FTP client's anonymous one). Lists `path` there.
    bool SetAccess(const DeviceAccess& access);
    // The same log-in at another address (empty: none); lists `path` there.
    bool SetAddress(const wxString& address);
    // The log-in of every connection from now on; nothing is listed.
    void SetFtpLogIn(const LogIn& logIn) { access_.ftp = logIn; }
    const DeviceAccess& GetAccess() const { return access_; }
    // The device the tree shows (its serial number), for the folder where a
    // file that could not be put back on it is kept.
    void SetDeviceSerial(std::int32_t serial) { deviceSerial_ = serial; }
    // A device's drives are FAT: names are the same whatever their case. A
    // workstation's FTP server keeps case unless it showed otherwise (SYST
    // names Windows, or it found a name under another case).
    NameCase GetNameCase() const;
    const wxString& GetUser() const { return access_.ftp.user; }

    // Lists `path` on `host` over FTP; true when the tree shows the listing.
    bool ListDirectory();
    bool SetPath(const wxString& path);
    // Fills the tree read-only from the shell's listing of the FTP server the
    // device itself uses.
    void ListViaSession();

    const wxString& GetHost() const { return access_.address; }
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
    // Sorts the entries and shows them, the control frozen meanwhile.
    void ShowEntries(std::vector<ListingEntry> entries);
    // The item the context menu acts on: the focused one, else the first
    // chosen.
    wxTreeItemId ActionItem() const;
    // Where the file exchange works: the folder shown on this server.
    TransferPlace Place() const;
    FtpServerKind Server() const;
    // Nothing answered on port 21: told before the operation's own message.
    void TellNoServer(const TransferReport& report);
    void SaveChosenIntoFolder(const std::vector<wxTreeItemId>& chosen);
    void ConfirmAndDelete(bool directory);
    // The context menu's Delete for the selected entry (the Del key).
    void DeleteSelected();
    void PopUpItemMenu(const wxTreeItemId& item, const wxPoint& at);
    void RemoteCommand(FolderCommand command, const wxString& name);
    void TellPathChanged();
    // The listings themselves, run by the one holding the gate.
    void ListFtpNow();
    void ListSessionNow();
    void RunPendingListings();

    DeviceAccess access_;
    wxString path_;
    ListingStyle listing_;
    // How the workstation server's names compare, as far as it has shown
    // during the drop.
    NameCase serverNameCase_ = NameCase::kExact;
    std::int32_t deviceSerial_ = 0;
    // The last listing's entries, sorted as shown: sizes and dates.
    std::vector<ListingEntry> entries_;
    bool readOnly_ = false;
    // One network operation at a time: socket waits let other events run. A
    // listing asked for meanwhile (a change of directory or device) runs once
    // the operation has ended, with the host and path of then, so the tree
    // ends with the newest one.
    OperationGate gate_;
    enum class PendingListing { kNone, kFtp, kSession };
    PendingListing pendingListing_ = PendingListing::kNone;
    bool listed_ = false;

    wxDECLARE_EVENT_TABLE();
};
