// Device file tree: listing over FTP or the command shell, change of
// directory, context-menu operations and drop uploads.
#include "files/ftp_tree_ctrl.h"

#include "core/device_info.h"
#include "core/network_operation.h"
#include "core/protocol.h"
#include "device/device_selector_ui.h"
#include "files/dnd_file.h"
#include "files/transfer_progress.h"
#include "files/yes_all_dialog.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_listing.h"
#include "ftp/ftp_transfer.h"
#include "ftp/kept_files.h"
#include "ftp/safe_upload.h"
#include "ftp/server_listing.h"
#include "images/tree_images.h"
#include "session/device_queries.h"
#include "ui/error_box.h"
#include "ui/operation_gate.h"

#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <algorithm>

wxDEFINE_EVENT(EVT_FTP_TREE_RELIST, wxCommandEvent);
wxDEFINE_EVENT(EVT_FTP_TREE_PATH_CHANGED, wxCommandEvent);

namespace {

constexpr int kAskEachFile = 0;
constexpr int kReplaceAll = 2;
constexpr int kSkipAll = 3;
constexpr int kProgressMaximum = 100;
constexpr int kDropProgress = 10;
// Folders a save left out as loops, named in its message; the rest as "...".
constexpr std::size_t kSkippedFoldersShown = 10;

void ShowError(wxWindow* parent, const wxString& text) { ShowErrorBox(parent, text); }

// Kept above all windows: shown while a progress dialog is still around.
void ShowTopMostError(wxWindow* parent, const wxString& text) {
    ShowErrorBox(parent, text, wxString(), ErrorBoxPlace::OnTop);
}

// Active mode (set for the site, or the server refused passive mode): the
// device connects back to us for every listing and transfer. When it never
// did, a firewall on this computer is the usual reason. Only such a failure
// (FtpFailure::NoConnectBack) gets this advice.
wxString ConnectBackAdvice() {
    return _("The device could not open a data connection to this computer. Allow incoming "
             "TCP connections from the devices' network.");
}

// The operation's own error text, with the advice when the device could not
// connect back or stopped answering.
wxString WithAdvice(const wxString& error, FtpFailure failure) {
    switch (failure) {
    case FtpFailure::NoConnectBack: return error + "\n\n" + ConnectBackAdvice();
    case FtpFailure::TimedOut: return error + "\n\n" + StoppedAnsweringAdvice();
    default: return error;
    }
}

// Why a session did not open, as the client's failure; after Connected, why
// the first step on it failed.
FtpFailure OpenFailure(DeviceFtpResult opened, DeviceFtpSession& session) {
    switch (opened) {
    case DeviceFtpResult::Connected:
        return session.IsOpen() ? session->LastFailure() : FtpFailure::None;
    case DeviceFtpResult::TimedOut: return FtpFailure::TimedOut;
    case DeviceFtpResult::Cancelled: return FtpFailure::Cancelled;
    case DeviceFtpResult::NoServer:
    case DeviceFtpResult::NoClient:
    case DeviceFtpResult::LogInRefused: break;
    }
    return FtpFailure::Broken;
}

// The size a transfer's progress counts towards: SIZE where the server
// answers it, else what the listing said; -1 when neither tells.
long long RemoteSize(FtpClient& ftp, const wxString& name, const ListingEntry* listed) {
    std::uint64_t size = 0;
    if (ftp.GetFileSize(name, &size)) return static_cast<long long>(size);
    return listed != nullptr ? listed->size : -1;
}

// A name a device listed that can be a file of this computer's folder as it
// is: no separator, not "." or ".."; on Windows no drive either.
bool IsPlainLocalName(const wxString& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (wxUniChar c : name) {
        if (c == '/' || c == '\\' || c == 0) return false;
#ifdef __WINDOWS__
        if (c == ':') return false;
#endif
    }
    return true;
}

// A name Windows refuses, from the device or chosen: not written here either.
wxString WindowsNameMessage(const wxString& name) {
    return wxString::Format(_("%s was not saved: Windows keeps this name for a device (CON, PRN, "
                              "AUX, NUL, COM1 to COM9, LPT1 to LPT9), or it ends in a dot or "
                              "blank, and such a file cannot be opened or deleted there. Save it "
                              "under another name."),
                            name);
}

// The download is whole but could not take its place.
wxString PlaceFailedMessage(const wxString& name, const wxString& local, bool replaceAgreed) {
    if (!replaceAgreed && (wxFileExists(local) || wxDirExists(local))) {
        return wxString::Format(_("Error saving file %s: a file of that name appeared in the "
                                  "folder meanwhile, and it was not replaced."),
                                name);
    }
    return wxString::Format(_("Error saving file %s."), name);
}

// A folder of a save, resolved as the server finds it: "." and ".." taken
// out, a link by the target its listing names.
wxString ResolvedFolderPath(const wxString& folder, const ListingEntry& entry, NameCase nameCase) {
    // An absolute target is a path of the server's own disk, not one of its
    // FTP paths: it says nothing here.
    if (entry.isLink && !entry.linkTarget.empty() && !entry.linkTarget.StartsWith("/"))
        return ResolvedFtpPath(folder + "/" + entry.linkTarget, nameCase);
    return ResolvedFtpPath(ChildFtpPath(folder, entry.name), nameCase);
}

wxString CopyingMessage(const wxString& what) {
    return wxString::Format(_("Copying file \"%s\" ..."), what);
}

// What the user is told when a dropped file did not arrive: above all, what
// the device holds under that name now, and where the previous version is
// when it may be the only copy left. Empty for an abort that changed nothing
// ("Aborted." follows).
wxString UploadFailureMessage(const wxString& name, const SafeUploadResult& result) {
    const bool aborted = result.transfer == TransferResult::Cancelled;
    if (result.deleteRefused) return wxString::Format(_("Error deleting file %s."), name);
    if (result.oldNotKept) {
        return wxString::Format(_("Error transfering file %s: the file on the device could not "
                                  "be copied to this computer first, so it was not replaced."),
                                name);
    }
    wxString message;
    switch (result.device) {
    case DeviceFileState::kPutBack:
        message = aborted ? wxString::Format(_("Copying %s was aborted; the previous version was "
                                               "put back."),
                                             name)
                          : wxString::Format(_("Error transfering file %s; the previous version "
                                               "was put back."),
                                             name);
        break;
    case DeviceFileState::kMayBeDamaged:
        if (result.deleteUnanswered) {
            message = wxString::Format(_("The device did not answer the deletion of %s and could "
                                         "not be reached again: it may no longer hold %s."),
                                       name, name);
        } else if (aborted) {
            message = wxString::Format(_("Copying %s was aborted and the previous version could "
                                         "not be put back: the device's copy of %s may be "
                                         "damaged."),
                                       name, name);
        } else {
            message = wxString::Format(_("Error transfering file %s and the previous version "
                                         "could not be put back: the device's copy of %s may be "
                                         "damaged."),
                                       name, name);
        }
        break;
    case DeviceFileState::kUnchanged:
        if (result.deleteUnanswered) return wxString::Format(_("Error deleting file %s."), name);
        return aborted ? wxString() : wxString::Format(_("Error transfering file %s."), name);
    default:
        return aborted ? wxString() : wxString::Format(_("Error transfering file %s."), name);
    }
    if (!result.keptPath.empty()) {
        message += "\n\n" + wxString::Format(_("The previous version is kept on this computer as "
                                               "%s. Copy it to the device again once the device "
                                               "can be reached."),
                                             result.keptPath);
    }
    return message;
}

}  // namespace

wxBEGIN_EVENT_TABLE(FTPTreeCtrl, wxTreeCtrl)
    EVT_TREE_ITEM_MENU(wxID_ANY, FTPTreeCtrl::OnItemMenu)
    EVT_TREE_ITEM_ACTIVATED(wxID_ANY, FTPTreeCtrl::OnItemActivated)
    EVT_MENU(FTPTreeCtrl::ID_DELETE_FILE, FTPTreeCtrl::OnDeleteFile)
    EVT_MENU(FTPTreeCtrl::ID_DELETE_DIRECTORY, FTPTreeCtrl::OnDeleteDirectory)
    EVT_MENU(FTPTreeCtrl::ID_CREATE_DIRECTORY, FTPTreeCtrl::OnCreateDirectory)
    EVT_MENU(FTPTreeCtrl::ID_SAVE_AS, FTPTreeCtrl::OnSaveAs)
    EVT_MENU(FTPTreeCtrl::ID_UPLOAD_FILES, FTPTreeCtrl::OnUploadFiles)
    EVT_TREE_KEY_DOWN(wxID_ANY, FTPTreeCtrl::OnKeyDown)
    EVT_COMMAND(0, EVT_FTP_TREE_RELIST, FTPTreeCtrl::OnRelist)
wxEND_EVENT_TABLE()

FTPTreeCtrl::FTPTreeCtrl(wxWindow* parent, const wxPoint& position, const wxSize& size,
                         ListingStyle listing)
    : wxTreeCtrl(parent, wxID_ANY, position, size,
                 // Several entries are chosen as in a file manager (Ctrl,
                 // Shift) and saved together.
                 wxTR_HIDE_ROOT | wxTR_HAS_VARIABLE_ROW_HEIGHT | wxTR_NO_LINES | wxTR_MULTIPLE,
                 wxDefaultValidator, "treeCtrl"),
      listing_(listing) {
    // The system's font: names are measured by the control, not sized for
    // 8 points.
    // A flat list: no room for levels or expander buttons on the left.
    SetIndent(0);
    SetSpacing(4);

    // ICON_FILE, ICON_FOLDER, ICON_FILE_MARKED, ICON_FOLDER_MARKED, each
    // drawn for the window's scale.
    SetImages(TreeIconBundles());

    SetDropTarget(new DnDFile(this));
}

bool FTPTreeCtrl::IsDirectoryImage(int image) {
    return image == ICON_FOLDER || image == ICON_FOLDER_MARKED;
}

void FTPTreeCtrl::SetCredentials(const wxString& user, const wxString& password) {
    user_ = user;
    password_ = password;
}

NameCase FTPTreeCtrl::GetNameCase() const {
    return listing_ == ListingStyle::kLocalServer ? serverNameCase_ : NameCase::kIgnoredAscii;
}

const ListingEntry* FTPTreeCtrl::FindDropEntry(const wxString& name, bool directory) {
    const ListingEntry* other = nullptr;
    for (const ListingEntry& entry : dropListing_) {
        if (SameFileName(entry.name, name, GetNameCase())) return &entry;
        if (other == nullptr && SameFileName(entry.name, name, NameCase::kIgnoredAscii))
            other = &entry;
    }
    // IIS and FileZilla Server find "A.TXT" when asked for "a.txt", and a
    // STOR of "a.txt" then overwrites it. Only a name listed in another case
    // needs the server's answer; once it found one, all names compare so.
    if (other == nullptr || GetNameCase() == NameCase::kIgnoredAscii) return nullptr;
    if (ProbeNameCase(*dropConnection_, dropPath_, name, directory) == NameCase::kExact)
        return nullptr;
    serverNameCase_ = NameCase::kIgnoredAscii;
    return other;
}

DeviceFtpSession FTPTreeCtrl::MakeSession() const {
    // Passive unless the settings ask for active mode: we open the data
    // connections, so a firewall here that takes no incoming ones is no bar.
    return DeviceFtpSession(host_, user_, password_);
}

DeviceFtpResult FTPTreeCtrl::ConnectFtp(DeviceFtpSession& session) {
    // The window is closing: no new connection for an operation nobody waits for.
    if (NetworkOperation::ShutdownRequested()) return DeviceFtpResult::Cancelled;
    const DeviceFtpResult result = session.Open();
    if (result == DeviceFtpResult::NoServer) {
        ShowTopMostError(this, _("Error building FTP-connection to the device!"));
    }
    return result;
}

void FTPTreeCtrl::AppendEntry(const wxTreeItemId& root, const wxString& name,
                              bool isDirectory) {
    const bool shortName = IsShortName(name);
    int image;
    if (isDirectory) {
        image = shortName ? ICON_FOLDER : ICON_FOLDER_MARKED;
    } else {
        image = shortName ? ICON_FILE : ICON_FILE_MARKED;
    }
    AppendItem(root, name, image, image);
}

bool FTPTreeCtrl::ListDirectory() {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) {
        pendingListing_ = PendingListing::kFtp;
        return false;
    }
    ListFtpNow();
    RunPendingListings();
    return listed_;
}

void FTPTreeCtrl::RunPendingListings() {
    while (pendingListing_ != PendingListing::kNone && !NetworkOperation::ShutdownRequested()) {
        const PendingListing next = pendingListing_;
        pendingListing_ = PendingListing::kNone;
        if (next == PendingListing::kFtp) {
            ListFtpNow();
        } else {
            ListSessionNow();
        }
    }
}

void FTPTreeCtrl::ListFtpNow() {
    readOnly_ = false;
    listed_ = false;
    DeleteAllItems();
    entries_.clear();
    if (host_.empty() || path_.empty()) return;
    const wxString path = path_;

    std::vector<ListingEntry> entries;
    bool ok = false;
    FtpFailure failure = FtpFailure::None;
    {
        DeviceFtpSession ftp = MakeSession();
        if (ConnectFtp(ftp) != DeviceFtpResult::Connected) {
            AddRoot(_("Root"));
            return;
        }
        Hide();
        Disable();
        // A workstation's server may be any server: its listing is parsed.
        // The devices' own lines keep their fixed column.
        ok = ftp->ChDir(path) && ReadListingOn(ftp.Client(), path, &entries);
        failure = ftp->LastFailure();
        ftp.Close();
    }
    Enable();
    Show();

    if (!ok) {
        AddRoot(_("Root"));
        // An empty tree alone would not say that the listing never came.
        if (failure == FtpFailure::NoConnectBack) ShowError(this, ConnectBackAdvice());
        return;
    }
    ShowListing(std::move(entries));
}

bool FTPTreeCtrl::SetHost(const wxString& host) {
    host_ = host;
    return ListDirectory();
}

bool FTPTreeCtrl::SetPath(const wxString& path) {
    path_ = path;
    return ListDirectory();
}

void FTPTreeCtrl::ListViaSession() {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) {
        pendingListing_ = PendingListing::kSession;
        return;
    }
    ListSessionNow();
    RunPendingListings();
}

void FTPTreeCtrl::ListSessionNow() {
    readOnly_ = true;
    listed_ = false;
    DeleteAllItems();
    entries_.clear();
    if (host_.empty()) return;

    Hide();
    Disable();
    wxArrayString lines;
    // A failed query leaves no lines.
    QueryFtpListing(lines, DeviceAccess{host_, LogIn{user_, password_}, shellLogIn_});
    Enable();
    Show();

    // Not translated here: this tree shows what the device reports.
    AddRoot("Root");
    std::vector<ListingEntry> entries;
    for (const wxString& line : lines) {
        ListingEntry entry;
        if (ParseListingLine(line, kLocalServerListingNameColumn, &entry)) entries.push_back(entry);
    }
    ShowEntries(std::move(entries));
}

void FTPTreeCtrl::TellPathChanged() {
    wxCommandEvent changed(EVT_FTP_TREE_PATH_CHANGED, GetId());
    changed.SetEventObject(this);
    changed.SetString(path_);
    // A command event: it travels up to the page at once.
    ProcessWindowEvent(changed);
}

void FTPTreeCtrl::OnItemActivated(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    if (readOnly_ || !item.IsOk() || !IsDirectoryImage(GetItemImage(item))) return;
    const wxString label = GetItemText(item);
    path_ = label == ".." ? ParentFtpPath(path_) : ChildFtpPath(path_, label);
    // Relisting here would delete the item this event is about.
    wxCommandEvent relist(EVT_FTP_TREE_RELIST, 0);
    GetEventHandler()->AddPendingEvent(relist);
    TellPathChanged();
    event.Skip();
}

void FTPTreeCtrl::OnRelist(wxCommandEvent&) { ListDirectory(); }

std::unique_ptr<wxMenu> FTPTreeCtrl::CreateItemMenu(const wxTreeItemId& item) {
    if (!item.IsOk()) {
        // An empty directory has no entry to open a menu on: what can be
        // done in the directory itself is offered there.
        if (readOnly_ || host_.empty() || path_.empty()) return nullptr;
        auto menu = std::make_unique<wxMenu>();
        menu->Append(ID_CREATE_DIRECTORY, _("Create directory ..."), wxEmptyString);
        menu->Append(ID_UPLOAD_FILES, _("Upload files ..."), wxEmptyString);
        return menu;
    }
    if (GetItemText(item) == "..") return nullptr;
    auto menu = std::make_unique<wxMenu>();
    if (readOnly_) {
        menu->Append(ID_NO_ACTION, _("No action possible"), wxEmptyString);
        return menu;
    }
    const bool directory = IsDirectoryImage(GetItemImage(item));
    // A directory is saved with everything in it, into a folder chosen.
    menu->Append(ID_SAVE_AS, _("Save as ..."), wxEmptyString);
    menu->Append(ID_CREATE_DIRECTORY, _("Create directory ..."), wxEmptyString);
    // The keyboard's way to what a drop does.
    menu->Append(ID_UPLOAD_FILES, _("Upload files ..."), wxEmptyString);
    menu->AppendSeparator();
    menu->Append(directory ? ID_DELETE_DIRECTORY : ID_DELETE_FILE, _("Delete"), wxEmptyString);
    return menu;
}

void FTPTreeCtrl::PopUpItemMenu(const wxTreeItemId& item, const wxPoint& at) {
    // As in a file manager: a click on a chosen entry keeps the choice, a
    // click elsewhere chooses that entry alone.
    if (item.IsOk()) {
        if (!IsSelected(item)) {
            UnselectAll();
            SelectItem(item);
        }
        SetFocusedItem(item);
    }
    std::unique_ptr<wxMenu> menu = CreateItemMenu(item);
    if (menu) PopupMenu(menu.get(), at);
}

void FTPTreeCtrl::OnItemMenu(wxTreeEvent& event) {
    // No entry under the mouse: the directory's own menu.
    PopUpItemMenu(event.GetItem(), event.GetPoint());
    event.Skip();
}

void FTPTreeCtrl::OnKeyDown(wxTreeEvent& event) {
    const wxKeyEvent& key = event.GetKeyEvent();
    switch (key.GetKeyCode()) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        DeleteSelected();
        return;
    case WXK_MENU:
    case WXK_WINDOWS_MENU:
        // With an entry selected the control opens its menu by itself.
        if (!ActionItem().IsOk()) {
            PopUpItemMenu(wxTreeItemId(), wxPoint(0, 0));
            return;
        }
        break;
    case WXK_F10:
        if (key.GetModifiers() == wxMOD_SHIFT) {
            const wxTreeItemId item = ActionItem();
            wxRect rect;
            const bool shown = item.IsOk() && GetBoundingRect(item, rect, true);
            PopUpItemMenu(item, shown ? rect.GetBottomLeft() : wxPoint(0, 0));
            return;
        }
        break;
    default: break;
    }
    event.Skip();
}

void FTPTreeCtrl::DeleteSelected() {
    const wxTreeItemId item = ActionItem();
    if (readOnly_ || !item.IsOk() || GetItemText(item) == "..") return;
    if (IsDirectoryImage(GetItemImage(item))) {
        ConfirmAndDelete(_("Do you really want to delete directory %s?"), true);
    } else {
        ConfirmAndDelete(_("Do you really want to delete file %s?"), false);
    }
}

void FTPTreeCtrl::ConfirmAndDelete(const wxString& question, bool directory) {
    const wxTreeItemId item = ActionItem();
    if (!item.IsOk()) return;
    const wxString label = GetItemText(item);
    if (wxMessageBox(wxString::Format(question, label), _("Varimesh"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES) {
        return;
    }
    if (directory) {
        DeleteRemoteDirectory(label);
    } else {
        DeleteRemoteFile(label);
    }
    // Whatever happened, show what the device really holds now.
    ListDirectory();
}

void FTPTreeCtrl::OnDeleteFile(wxCommandEvent&) {
    ConfirmAndDelete(_("Do you really want to delete file %s?"), false);
}

void FTPTreeCtrl::OnDeleteDirectory(wxCommandEvent&) {
    ConfirmAndDelete(_("Do you really want to delete directory %s?"), true);
}

void FTPTreeCtrl::RemoteCommand(const wxString& errorFormat, const wxString& name,
                                bool (FtpClient::*command)(const wxString&)) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return;
    const wxString error = wxString::Format(errorFormat, name);
    if (!IsSendableFtpName(name)) {
        ShowError(this, error);
        return;
    }
    bool ok = false;
    FtpFailure failure = FtpFailure::None;
    {
        DeviceFtpSession ftp = MakeSession();
        const DeviceFtpResult opened = ConnectFtp(ftp);
        if (opened == DeviceFtpResult::Connected)
            ok = ftp->ChDir(path_) && (ftp.Client().*command)(name);
        failure = OpenFailure(opened, ftp);
        ftp.Close();
    }
    if (!ok) ShowError(this, WithAdvice(error, failure));
}

void FTPTreeCtrl::DeleteRemoteFile(const wxString& name) {
    RemoteCommand(_("Error deleting file %s."), name, &FtpClient::RmFile);
}

void FTPTreeCtrl::DeleteRemoteDirectory(const wxString& name) {
    RemoteCommand(_("Error deleting directory %s."), name, &FtpClient::RmDir);
}

void FTPTreeCtrl::CreateRemoteDirectory(const wxString& name) {
    RemoteCommand(_("Error creating directory %s."), name, &FtpClient::MkDir);
}

void FTPTreeCtrl::OnCreateDirectory(wxCommandEvent&) {
    wxTextEntryDialog dialog(this, _("Please enter the directory name to create"),
                             _("Varimesh - create directory"), wxEmptyString,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK) return;
    wxString name = dialog.GetValue();
    name.Trim(true).Trim(false);
    CreateRemoteDirectory(name);
    ListDirectory();
}

void FTPTreeCtrl::OnSaveAs(wxCommandEvent&) {
    const std::vector<wxTreeItemId> chosen = SelectedEntries();
    if (chosen.empty()) return;
    const wxTreeItemId item = chosen.front();
    if (chosen.size() > 1 || IsDirectoryImage(GetItemImage(item))) {
        SaveChosenIntoFolder(chosen);
        return;
    }
    const wxString label = GetItemText(item);
    wxString target;
    {
        // Gone before the transfer starts: the chooser does not stand in
        // front of it, and its teardown is not the transfer's time.
        wxFileDialog dialog(this, wxString::Format(_("Save File %s"), label), wxEmptyString, label,
                            "*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK) return;
        target = dialog.GetPath();
    }
    wxBusyCursor busy;
    SaveRemoteFile(label, target);
}

void FTPTreeCtrl::OnUploadFiles(wxCommandEvent&) {
    if (readOnly_ || host_.empty() || path_.empty()) return;
    wxFileDialog dialog(this, wxString::Format(_("Upload files to %s"), path_), wxEmptyString,
                        wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST, wxDefaultPosition,
                        wxDefaultSize, "uploaddlg");
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    if (paths.empty()) return;
    // Exactly what a drop of these files does: the same questions, the same
    // safe replacement, the same messages.
    DropFiles(paths);
}

bool FTPTreeCtrl::SaveRemoteFile(const wxString& name, const wxString& localPath) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return false;
    if (host_.empty() || path_.empty()) return false;
    const wxString error = wxString::Format(_("Error saving file %s."), name);
    if (!IsSendableFtpName(name)) {
        ShowTopMostError(this, error);
        return false;
    }
    const wxString localName = wxFileName(localPath).GetFullName();
    if (IsNameWindowsRefuses(localName)) {
        ShowTopMostError(this, WindowsNameMessage(localName));
        return false;
    }
    // The file chooser asked before a file there is replaced; one that
    // appears while the download runs is not.
    const bool replaceAgreed = wxFileExists(localPath);
    // The download goes to a new file beside the target and replaces it only
    // when complete: a broken or cancelled transfer must not cost the user
    // the file of that name they already had.
    wxLogNull quiet;  // failures are shown as our own message, not the library's log
    wxString partial;
    wxFile out;
    if (!CreatePartialDownload(localPath, &out, &partial)) {
        ShowTopMostError(this, error);
        return false;
    }

    TransferResult result = TransferResult::Broken;
    bool connected = false;
    FtpFailure failure = FtpFailure::None;
    {
        DeviceFtpSession ftp = MakeSession();
        const DeviceFtpResult opened = ConnectFtp(ftp);
        if (opened == DeviceFtpResult::Connected && ftp->ChDir(path_)) {
            connected = true;
            // Not translated: the dialog's texts are fixed.
            TransferProgress meter(this, "Varimesh", "Transfering file.", kProgressMaximum,
                                   wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_SMOOTH);
            meter.Start(CopyingMessage(name), RemoteSize(ftp.Client(), name, ListedEntry(name)));
            result = ReceiveFile(ftp.Client(), name, out, meter.Hooks());
        }
        failure = OpenFailure(opened, ftp);
        ftp.Close();
    }
    const bool written = out.Close();

    const bool whole = connected && result == TransferResult::Done && written;
    if (whole && PlaceDownload(partial, localPath, replaceAgreed)) return true;
    wxRemoveFile(partial);
    if (whole) {
        ShowTopMostError(this, PlaceFailedMessage(name, localPath, replaceAgreed));
        return false;
    }
    if (connected && result == TransferResult::Cancelled) return true;
    if (connected) {
        ShowTopMostError(this, WithAdvice(error, failure));
    } else {
        ShowError(this, WithAdvice(error, failure));
    }
    return false;
}

bool FTPTreeCtrl::DropFiles(const wxArrayString& paths) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return false;
    if (host_.empty() || path_.empty() || readOnly_) return false;

    TransferProgress meter(this, _("Varimesh"), _("Transfering files."), kProgressMaximum,
                           wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
    bool aborted = false;
    bool relisted = false;
    meter.Say(kDropProgress, _("Opening connection"));
    {
        DeviceFtpSession ftp = MakeSession();
        // Without the target directory the files would land wherever the
        // log-in left us; treat it like a failed connection.
        const DeviceFtpResult opened = ConnectFtp(ftp);
        if (opened != DeviceFtpResult::Connected || !ftp->ChDir(path_)) {
            const FtpFailure failure = OpenFailure(opened, ftp);
            ftp.Close();
            ShowTopMostError(this, WithAdvice(_("Error transfering file(s)."), failure));
            return false;
        }
        replaceMode_ = kAskEachFile;
        dropNoConnectBack_ = false;
        dropChanged_ = false;
        // A server on Windows says so; its names ignore case. Learned anew
        // for every drop, as the server may have been changed meanwhile.
        serverNameCase_ = NameCase::kExact;
        wxString system;
        if (listing_ == ListingStyle::kLocalServer && ftp->GetSystem(&system) &&
            SystemIgnoresCase(system))
            serverNameCase_ = NameCase::kIgnoredAscii;
        dropConnection_ = &ftp.Client();
        // The fixed pause before the log-in is not the transfer's time.
        meter.RestartDelay();
        dropMeter_ = &meter;
        dropPath_ = path_;
        dropListingKnown_ = false;
        for (const wxString& path : paths) {
            if (!meter.Say(kDropProgress, CopyingMessage(path))) {
                aborted = true;
                break;
            }
            const bool went = wxDirExists(path) ? UploadFolder(path) : UploadFile(path);
            if (!went) {
                aborted = true;
                break;
            }
        }
        dropConnection_ = nullptr;
        dropMeter_ = nullptr;
        dropListing_.clear();
        // The new files are shown from a listing over the drop's own
        // connection while it is usable: no second log-in with its pause.
        relisted = !dropNoConnectBack_ && ftp->IsUsable() && RelistOn(ftp.Client());
        ftp.Close();
    }
    // The drop holds the gate: its own listing runs here, and so does one
    // asked for meanwhile.
    if (!dropNoConnectBack_ && !relisted) ListFtpNow();
    RunPendingListings();
    meter.Finish(_("Done."));
    if (aborted) ShowTopMostError(this, _("Aborted."));
    return true;
}

bool FTPTreeCtrl::UploadFile(const wxString& localPath) {
    if (dropConnection_ == nullptr || host_.empty() || path_.empty()) return false;
    FtpClient& ftp = *dropConnection_;
    if (wxDirExists(localPath)) return UploadFolder(localPath);
    const wxString name = wxFileName(localPath).GetFullName();
    const wxString error = wxString::Format(_("Error transfering file %s."), name);
    if (!IsSendableFtpName(name)) {
        ShowTopMostError(this, error);
        return false;
    }

    // The name the device lists: on a FAT drive "boot.bin" is the
    // "BOOT.BIN" there, and that file is what gets replaced.
    if (!KnowDropDirectory()) {
        TellFolderUnread();
        return false;
    }
    const ListingEntry* there = FindDropEntry(name, false);
    const bool exists = there != nullptr;
    const wxString listed = exists ? there->name : name;
    if (!ftp.IsUsable()) {
        // The connection broke (no connect-back, a limit, a time-out):
        // nothing more goes over it.
        dropNoConnectBack_ = ftp.LastFailure() == FtpFailure::NoConnectBack;
        ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
        return false;
    }
    bool replace = false;
    if (exists) {
        if (there->isDirectory) {
            ShowTopMostError(this, error);
            return false;
        }
        wxLogNull quiet;
        const wxDateTime localDate = wxFileName(localPath).GetModificationTime();
        const wxString incoming = YesAllDialog::Describe(
            localPath, static_cast<long long>(wxFileName::GetSize(localPath).GetValue()),
            localDate.IsValid() ? localDate.Format("%b %d %H:%M") : wxString());
        bool stop = false;
        if (!AskReplace(listed, YesAllDialog::Describe(listed, there->size, there->modified),
                        incoming, &stop))
            return !stop;
        replace = true;
    }

    // Opened before STOR so an unreadable file does not leave an empty one on
    // the device.
    wxFile in;
    bool opened;
    {
        wxLogNull quiet;  // shown as our own message instead
        opened = wxFileExists(localPath) && in.Open(localPath, wxFile::read);
    }
    if (!opened) {
        ShowTopMostError(this, error);
        return false;
    }
    TransferHooks hooks;
    if (dropMeter_ != nullptr) {
        dropMeter_->Start(CopyingMessage(localPath), static_cast<long long>(in.Length()));
        hooks = dropMeter_->Hooks();
    }
    // The server cannot rename: the old file has to go before the new one is
    // stored, so it is kept here until the new one is whole.
    // A device that went away is told once, in the upload's own message.
    const FtpReconnect reconnect = [this]() -> std::shared_ptr<FtpClient> {
        if (NetworkOperation::ShutdownRequested()) return nullptr;
        DeviceFtpSession fresh = MakeSession();
        if (fresh.Open() != DeviceFtpResult::Connected || !fresh->ChDir(dropPath_)) return nullptr;
        return std::shared_ptr<FtpClient>(fresh.Release());
    };
    SafeUploadTarget target;
    target.name = replace ? listed : name;
    target.nameCase = GetNameCase();
    target.keepFolder = listing_ == ListingStyle::kLocalServer
                            ? LocalServerKeptFilesFolder()
                            : DeviceKeptFilesFolder(deviceSerial_);
    const SafeUploadResult result = SafeUpload(ftp, reconnect, target, in, replace, hooks);
    if (result.device == DeviceFileState::kNew) {
        dropChanged_ = true;
        if (!exists) {
            ListingEntry stored;
            stored.name = name;
            stored.size = static_cast<long long>(in.Length());
            dropListing_.push_back(stored);
        }
        return true;
    }
    // What stopped the drop's own connection (the fresh ones only put back).
    const FtpFailure failure = ftp.LastFailure();
    dropNoConnectBack_ = failure == FtpFailure::NoConnectBack;
    wxString message = UploadFailureMessage(target.name, result);
    // Said where nothing at all was changed: the user need not look.
    if (result.device == DeviceFileState::kUnchanged && !result.deleteUnanswered &&
        !message.empty())
        message += ' ' + NothingChanged();
    // A delete whose answer never came is told as such already.
    if (!message.empty())
        ShowTopMostError(this,
                         WithAdvice(message, result.deleteUnanswered ? FtpFailure::None : failure));
    return false;
}

// ---------------------------------------------------------------------------
// Listings shown in one pass, several entries chosen, folders and "to all"

bool FTPTreeCtrl::ReadListingOn(FtpClient& ftp, const wxString& remotePath,
                                std::vector<ListingEntry>* entries) {
    entries->clear();
    // A workstation's server may be any server: its listing is parsed. The
    // devices' own lines keep their fixed column, cut from the bytes as they
    // came.
    if (listing_ == ListingStyle::kLocalServer) return ReadServerListing(ftp, remotePath, entries);
    std::string text;
    if (!ftp.GetListBytes(text, wxEmptyString, true)) return false;
    ParseColumnListing(text, kDeviceListingNameColumn, entries);
    return true;
}

void FTPTreeCtrl::ShowEntries(std::vector<ListingEntry> entries) {
    // Sorted here, in the control's own order, and appended in that order
    // with the control frozen: no relayout per entry, no sort of the items.
    std::stable_sort(entries.begin(), entries.end(), ListingNameLess);
    const wxTreeItemId root = GetRootItem();
    Freeze();
    for (const ListingEntry& entry : entries) AppendEntry(root, entry.name, entry.isDirectory);
    Thaw();
    entries_ = std::move(entries);
}

const ListingEntry* FTPTreeCtrl::ListedEntry(const wxString& name) const {
    ListingEntry key;
    key.name = name;
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, ListingNameLess);
    return found != entries_.end() && found->name == name ? &*found : nullptr;
}

std::vector<wxTreeItemId> FTPTreeCtrl::SelectedEntries() const {
    wxArrayTreeItemIds ids;
    GetSelections(ids);
    std::vector<wxTreeItemId> chosen;
    for (const wxTreeItemId id : ids) {
        if (id.IsOk() && id != GetRootItem() && GetItemText(id) != "..") chosen.push_back(id);
    }
    return chosen;
}

wxTreeItemId FTPTreeCtrl::ActionItem() const {
    const wxTreeItemId focused = GetFocusedItem();
    if (focused.IsOk() && IsSelected(focused)) return focused;
    const std::vector<wxTreeItemId> chosen = SelectedEntries();
    return chosen.empty() ? wxTreeItemId() : chosen.front();
}

bool FTPTreeCtrl::AskReplace(const wxString& name, const wxString& existing,
                             const wxString& incoming, bool* stop) {
    *stop = false;
    if (replaceMode_ == kReplaceAll) return true;
    if (replaceMode_ == kSkipAll) return false;
    // TRANSLATORS: the two versions of a file, each as "name, size, date"
    const wxString details = wxString::Format(_("Now: %s\nNew: %s"), existing, incoming);
    YesAllDialog question(nullptr, wxString::Format(_("Do you really want to replace file %s?"), name),
                          _("Varimesh"), details);
    switch (question.ShowModal()) {
    case wxYES: return true;
    case YesAllDialog::REPLACE_ALL: replaceMode_ = kReplaceAll; return true;
    case wxNO: return false;
    case YesAllDialog::SKIP_ALL: replaceMode_ = kSkipAll; return false;
    default:
        // Cancel, and also Escape or the close box: leaving the question
        // must never replace the file.
        *stop = true;
        return false;
    }
}

bool FTPTreeCtrl::KnowDropDirectory() {
    if (dropListingKnown_) return true;
    FtpClient& ftp = *dropConnection_;
    std::vector<ListingEntry> entries;
    // A listing that failed (refused, no data connection, a time-out) tells
    // nothing: any file may be there. Taking the folder for empty would
    // store over a file without the question and without keeping it, and
    // the server's own STOR overwrites without a word. Without the listing
    // nothing is sent into the folder.
    if (!ReadListingOn(ftp, dropPath_, &entries)) return false;
    dropListing_ = std::move(entries);
    dropListingKnown_ = true;
    return true;
}

void FTPTreeCtrl::TellFolderUnread() {
    FtpClient& ftp = *dropConnection_;
    dropNoConnectBack_ = ftp.LastFailure() == FtpFailure::NoConnectBack;
    // TRANSLATORS: %s is the folder on the device or server
    wxString message = wxString::Format(_("The folder %s could not be read, so it is not known "
                                          "which files in it would be replaced."),
                                        dropPath_);
    message += ' ';
    message += dropChanged_ ? _("Nothing was sent into it; what was copied before stays.")
                            : NothingChanged();
    ShowTopMostError(this, WithAdvice(message, ftp.LastFailure()));
}

wxString FTPTreeCtrl::NothingChanged() const {
    return listing_ == ListingStyle::kLocalServer ? _("Nothing was changed on the FTP server.")
                                                  : _("Nothing was changed on the device.");
}

bool FTPTreeCtrl::UploadFolder(const wxString& localFolder) {
    if (dropConnection_ == nullptr) return false;
    FtpClient& ftp = *dropConnection_;
    wxFileName folderName = wxFileName::DirName(localFolder);
    const wxString name = folderName.GetDirs().empty() ? wxString() : folderName.GetDirs().Last();
    const wxString error = wxString::Format(_("Error creating directory %s."), name);
    if (name.empty() || !IsSendableFtpName(name) || folderDepth_ >= kFolderMaxDepth) {
        ShowTopMostError(this, error);
        return false;
    }
    if (!KnowDropDirectory()) {
        TellFolderUnread();
        return false;
    }
    // On a FAT drive "data" is the "DATA" that is there: that one is filled.
    wxString remoteName = name;
    bool exists = false;
    if (const ListingEntry* entry = FindDropEntry(name, true)) {
        if (!entry->isDirectory) {
            ShowTopMostError(this, error);
            return false;
        }
        remoteName = entry->name;
        exists = true;
    }
    if (!ftp.IsUsable()) {
        ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
        return false;
    }
    if (!exists) {
        if (!ftp.MkDir(name)) {
            ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
            return false;
        }
        dropChanged_ = true;
        ListingEntry made;
        made.name = name;
        made.isDirectory = true;
        dropListing_.push_back(made);
    }
    const wxString parent = dropPath_;
    const wxString inside = ChildFtpPath(parent, remoteName);
    if (!ftp.ChDir(inside)) {
        ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
        return false;
    }
    // The parent's entries wait while the folder is filled.
    std::vector<ListingEntry> parentListing = std::move(dropListing_);
    dropPath_ = inside;
    dropListing_.clear();
    // A directory made just now is empty: no listing needed.
    dropListingKnown_ = !exists;

    wxArrayString children;
    {
        wxLogNull quiet;
        wxDir dir(localFolder);
        wxString child;
        if (dir.IsOpened()) {
            for (bool more = dir.GetFirst(&child, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
                 more; more = dir.GetNext(&child)) {
                children.Add(wxFileName(localFolder, child).GetFullPath());
            }
        }
    }
    children.Sort();
    bool went = true;
    ++folderDepth_;
    for (const wxString& child : children) {
        if ((dropMeter_ != nullptr && dropMeter_->Cancelled()) ||
            !(wxDirExists(child) ? UploadFolder(child) : UploadFile(child))) {
            went = false;
            break;
        }
    }
    --folderDepth_;
    dropPath_ = parent;
    dropListing_ = std::move(parentListing);
    dropListingKnown_ = true;
    // Back where the rest of the drop goes; a connection that broke has
    // been told about already.
    if (went && !ftp.ChDir(parent)) {
        ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
        return false;
    }
    return went;
}

void FTPTreeCtrl::SaveChosenIntoFolder(const std::vector<wxTreeItemId>& chosen) {
    std::vector<wxString> names;
    for (const wxTreeItemId& item : chosen) names.push_back(GetItemText(item));
    wxString folder;
    {
        const wxString message =
            names.size() == 1
                ? wxString::Format(_("Save %s into the folder"), names.front())
                : wxString::Format(_("Save %u entries into the folder"),
                                   static_cast<unsigned>(names.size()));
        wxDirDialog dialog(this, message, wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return;
        folder = dialog.GetPath();
    }
    wxBusyCursor busy;
    SaveEntriesInto(names, folder);
}

bool FTPTreeCtrl::SaveEntriesInto(const std::vector<wxString>& names, const wxString& folder) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return false;
    if (host_.empty() || path_.empty() || names.empty()) return false;
    const wxString error = wxString::Format(_("Error saving file %s."), names.front());
    bool ok = false;
    bool connected = false;
    bool cancelled = false;
    FtpFailure failure = FtpFailure::None;
    FolderSave save;
    {
        DeviceFtpSession ftp = MakeSession();
        const DeviceFtpResult opened = ConnectFtp(ftp);
        if (opened == DeviceFtpResult::Connected && ftp->ChDir(path_)) {
            connected = true;
            TransferProgress meter(this, _("Varimesh"), _("Transfering files."), kProgressMaximum,
                                   wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_SMOOTH);
            // The fixed pause before the log-in is not the transfer's time.
            meter.RestartDelay();
            replaceMode_ = kAskEachFile;
            // The folder shown is being saved from: a link back to it is a loop.
            save.into = folder;
            save.visited.insert(ResolvedFtpPath(path_, GetNameCase()));
            save.chain.push_back(ListingFingerprint(entries_));
            ok = true;
            bool stop = false;
            for (const wxString& name : names) {
                ListingEntry entry;
                if (const ListingEntry* listed = ListedEntry(name)) entry = *listed;
                entry.name = name;
                if (!SaveEntryInto(ftp.Client(), path_, entry, folder, meter, save, &stop)) {
                    ok = false;
                    break;
                }
                if (stop) break;
            }
            // A cancel is the user's own: no message.
            cancelled = stop || meter.Cancelled();
            if (cancelled) ok = true;
            failure = ftp->LastFailure();
        } else {
            failure = OpenFailure(opened, ftp);
        }
        ftp.Close();
    }
    if (ok) {
        if (!cancelled && !save.skipped.empty())
            ShowTopMostError(this, SkippedFoldersMessage(save));
        return true;
    }
    // An error of one entry has been told already.
    if (!connected) ShowError(this, WithAdvice(error, failure));
    return false;
}

wxString FTPTreeCtrl::SkippedFoldersMessage(const FolderSave& save) {
    wxString list;
    for (std::size_t i = 0; i < save.skipped.size() && i < kSkippedFoldersShown; ++i)
        list += "\n" + save.skipped[i];
    if (save.skipped.size() > kSkippedFoldersShown) list += "\n...";
    return _("These folders were not saved: each leads back to a folder that is saved already "
             "(a link to it), and following it would never end.") +
           "\n" + list;
}

bool FTPTreeCtrl::CountEntry(FolderSave& save, const ListingEntry& entry) {
    const FolderSaveBudget& budget = FolderSaveLimits();
    const std::uint64_t size = !entry.isDirectory && entry.size > 0
                                   ? static_cast<std::uint64_t>(entry.size)
                                   : 0;
    if (save.entries < budget.entries && save.bytes + size <= budget.bytes) {
        ++save.entries;
        save.bytes += size;
        return true;
    }
    ShowTopMostError(
        this, wxString::Format(_("The download stopped after %s entries (%s): there is more "
                                 "than one download saves at once, or links lead round in a "
                                 "circle. What was saved so far stays in %s."),
                               wxString::Format("%zu", save.entries),
                               wxFileName::GetHumanReadableSize(wxULongLong(save.bytes), "0 B", 1,
                                                                wxSIZE_CONV_IEC),
                               save.into));
    return false;
}

bool FTPTreeCtrl::SaveEntryInto(FtpClient& ftp, const wxString& remotePath,
                                const ListingEntry& entry, const wxString& folder,
                                TransferProgress& progress, FolderSave& save, bool* stop) {
    if (progress.Cancelled()) {
        *stop = true;
        return true;
    }
    // The name comes from the device: it must name a file inside `folder`,
    // never a path that leads out of it.
    if (!IsPlainLocalName(entry.name)) {
        ShowTopMostError(this, wxString::Format(_("Error saving file %s."), entry.name));
        return false;
    }
    // Refused on every system: a file saved here goes on to Windows
    // computers (a stick, a share), where such a name cannot be opened.
    if (IsNameWindowsRefuses(entry.name)) {
        ShowTopMostError(this, WindowsNameMessage(entry.name));
        return false;
    }
    if (!CountEntry(save, entry)) return false;
    const wxString local = wxFileName(folder, entry.name).GetFullPath();
    wxLogNull quiet;  // failures are shown as our own message, not the library's log
    if (entry.isDirectory) {
        const wxString error = wxString::Format(_("Error saving directory %s."), entry.name);
        const wxString inside = ChildFtpPath(remotePath, entry.name);
        if (!IsSendableFtpName(entry.name) || folderDepth_ >= kFolderMaxDepth) {
            ShowTopMostError(this, error);
            return false;
        }
        // A folder reached a second time (".", a parent, a link whose target
        // the listing names) is saved once.
        if (!save.visited.insert(ResolvedFolderPath(remotePath, entry, GetNameCase())).second) {
            save.skipped.push_back(inside);
            return true;
        }
        // Shown from the first folder on, with Cancel: listing a deep tree
        // takes its time before any file is found.
        if (!progress.Pulse(wxString::Format(_("Reading folder %s ..."), inside))) {
            *stop = true;
            return true;
        }
        std::vector<ListingEntry> children;
        if (!ftp.ChDir(inside) || !ReadListingOn(ftp, inside, &children)) {
            ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
            return false;
        }
        if (progress.Cancelled()) {
            *stop = true;
            return true;
        }
        // A link the listing does not show as one (a server that follows
        // links) lists the very folder it leads back to: the same entries,
        // sizes and dates as a folder this one is inside.
        const wxString print = ListingFingerprint(children);
        const bool hasFolders = std::any_of(children.begin(), children.end(),
                                            [](const ListingEntry& child) {
                                                return child.isDirectory && child.name != "..";
                                            });
        if (hasFolders &&
            std::find(save.chain.begin(), save.chain.end(), print) != save.chain.end()) {
            save.skipped.push_back(inside);
            if (!ftp.ChDir(remotePath)) {
                ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
                return false;
            }
            return true;
        }
        if (!wxDirExists(local) && !wxFileName::Mkdir(local, wxS_DIR_DEFAULT)) {
            ShowTopMostError(this, error);
            return false;
        }
        save.chain.push_back(print);
        ++folderDepth_;
        bool went = true;
        for (const ListingEntry& child : children) {
            if (child.name == "..") continue;
            if (!SaveEntryInto(ftp, inside, child, local, progress, save, stop)) {
                went = false;
                break;
            }
            if (*stop) break;
        }
        --folderDepth_;
        save.chain.pop_back();
        if (!went) return false;
        if (*stop) return true;
        if (!ftp.ChDir(remotePath)) {
            ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
            return false;
        }
        return true;
    }
    const wxString error = wxString::Format(_("Error saving file %s."), entry.name);
    if (!IsSendableFtpName(entry.name)) {
        ShowTopMostError(this, error);
        return false;
    }
    bool replaceAgreed = false;
    if (wxFileExists(local)) {
        const wxDateTime date = wxFileName(local).GetModificationTime();
        const wxString existing = YesAllDialog::Describe(
            local, static_cast<long long>(wxFileName::GetSize(local).GetValue()),
            date.IsValid() ? date.Format("%b %d %H:%M") : wxString());
        if (!AskReplace(entry.name, existing,
                        YesAllDialog::Describe(entry.name, entry.size, entry.modified), stop))
            return true;
        replaceAgreed = true;
    }
    // Into a new file beside the target, which replaces it only when complete.
    wxString partial;
    wxFile out;
    if (!CreatePartialDownload(local, &out, &partial)) {
        ShowTopMostError(this, error);
        return false;
    }
    progress.Start(CopyingMessage(entry.name), RemoteSize(ftp, entry.name, &entry));
    const TransferResult result = ReceiveFile(ftp, entry.name, out, progress.Hooks());
    const bool written = out.Close();
    const bool whole = result == TransferResult::Done && written;
    if (whole && PlaceDownload(partial, local, replaceAgreed)) return true;
    wxRemoveFile(partial);
    if (whole) {
        ShowTopMostError(this, PlaceFailedMessage(entry.name, local, replaceAgreed));
        return false;
    }
    if (result == TransferResult::Cancelled) {
        *stop = true;
        return true;
    }
    ShowTopMostError(this, WithAdvice(error, ftp.LastFailure()));
    return false;
}

void FTPTreeCtrl::ShowListing(std::vector<ListingEntry> entries) {
    readOnly_ = false;
    DeleteAllItems();
    AddRoot(_("Root"));
    // A workstation's server is walked up by "..", below its root.
    if (listing_ == ListingStyle::kLocalServer && path_ != "/") {
        ListingEntry up;
        up.name = "..";
        up.isDirectory = true;
        entries.push_back(up);
    }
    ShowEntries(std::move(entries));
    listed_ = true;
}

bool FTPTreeCtrl::RelistOn(FtpClient& ftp) {
    std::vector<ListingEntry> entries;
    if (!ftp.ChDir(path_) || !ReadListingOn(ftp, path_, &entries)) return false;
    ShowListing(std::move(entries));
    return true;
}
