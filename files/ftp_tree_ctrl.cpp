// Device file tree: listing over FTP or the command shell, change of
// directory, the context menu, and the questions and messages of the file
// exchange's operations (transfer/), which do the work.
#include "files/ftp_tree_ctrl.h"

#include "core/network_operation.h"
#include "files/dnd_file.h"
#include "files/transfer_messages.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_listing.h"
#include "ftp/server_listing.h"
#include "images/tree_images.h"
#include "session/device_queries.h"
#include "ui/error_box.h"
#include "ui/operation_gate.h"

#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <algorithm>

wxDEFINE_EVENT(EVT_FTP_TREE_RELIST, wxCommandEvent);
wxDEFINE_EVENT(EVT_FTP_TREE_PATH_CHANGED, wxCommandEvent);

namespace {

void ShowError(wxWindow* parent, const wxString& text) { ShowErrorBox(parent, text); }

// Kept above all windows: shown while a progress dialog is still around.
void ShowTopMostError(wxWindow* parent, const wxString& text) {
    ShowErrorBox(parent, text, wxString(), ErrorBoxPlace::OnTop);
}

// The control is hidden and disabled while a listing comes in over an open
// session.
class HiddenWhileListing : public TransferObserver {
public:
    explicit HiddenWhileListing(wxWindow& window) : window_(window) {}
    ~HiddenWhileListing() override {
        if (!hidden_) return;
        window_.Enable();
        window_.Show();
    }
    void Connected() override {
        window_.Hide();
        window_.Disable();
        hidden_ = true;
    }

private:
    wxWindow& window_;
    bool hidden_ = false;
};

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

NameCase FTPTreeCtrl::GetNameCase() const {
    return listing_ == ListingStyle::kLocalServer ? serverNameCase_ : NameCase::kIgnoredAscii;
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
    if (access_.address.empty() || path_.empty()) return;

    std::vector<ListingEntry> entries;
    TransferReport report;
    {
        HiddenWhileListing hidden(*this);
        TransferCalls calls;
        calls.observer = &hidden;
        report = ListFolder(access_, Place(), &entries, calls);
    }
    TellNoServer(report);
    if (report.outcome != TransferOutcome::Done) {
        AddRoot(_("Root"));
        // An empty tree alone would not say that the listing never came.
        if (report.failure == FtpFailure::NoConnectBack) ShowError(this, ConnectBackAdvice());
        return;
    }
    ShowListing(std::move(entries));
}

bool FTPTreeCtrl::SetAccess(const DeviceAccess& access) {
    access_ = access;
    return ListDirectory();
}

bool FTPTreeCtrl::SetAddress(const wxString& address) {
    access_.address = address;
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
    if (access_.address.empty()) return;

    Hide();
    Disable();
    wxArrayString lines;
    QueryFtpListing(lines, access_.address);  // a failed query leaves no lines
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
        if (readOnly_ || access_.address.empty() || path_.empty()) return nullptr;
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
    ConfirmAndDelete(IsDirectoryImage(GetItemImage(item)));
}

void FTPTreeCtrl::ConfirmAndDelete(bool directory) {
    const wxTreeItemId item = ActionItem();
    if (!item.IsOk()) return;
    const wxString label = GetItemText(item);
    if (!ConfirmDelete(this, label, directory)) return;
    if (directory) {
        DeleteRemoteDirectory(label);
    } else {
        DeleteRemoteFile(label);
    }
    // Whatever happened, show what the device really holds now.
    ListDirectory();
}

void FTPTreeCtrl::OnDeleteFile(wxCommandEvent&) { ConfirmAndDelete(false); }

void FTPTreeCtrl::OnDeleteDirectory(wxCommandEvent&) { ConfirmAndDelete(true); }

TransferPlace FTPTreeCtrl::Place() const {
    TransferPlace place;
    place.folder = path_;
    place.server = Server();
    place.serial = deviceSerial_;
    return place;
}

FtpServerKind FTPTreeCtrl::Server() const {
    return listing_ == ListingStyle::kLocalServer ? FtpServerKind::kWorkstation
                                                  : FtpServerKind::kDevice;
}

void FTPTreeCtrl::TellNoServer(const TransferReport& report) {
    if (report.opened == DeviceFtpResult::NoServer)
        ShowTopMostError(this, _("Error building FTP-connection to the device!"));
}

void FTPTreeCtrl::RemoteCommand(FolderCommand command, const wxString& name) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return;
    const TransferReport report = RunFolderCommand(access_, Place(), command, name);
    TellNoServer(report);
    if (report.outcome != TransferOutcome::Done) ShowError(this, TransferMessage(report, Server()));
}

void FTPTreeCtrl::DeleteRemoteFile(const wxString& name) {
    RemoteCommand(FolderCommand::DeleteFile, name);
}

void FTPTreeCtrl::DeleteRemoteDirectory(const wxString& name) {
    RemoteCommand(FolderCommand::DeleteFolder, name);
}

void FTPTreeCtrl::CreateRemoteDirectory(const wxString& name) {
    RemoteCommand(FolderCommand::MakeFolder, name);
}

void FTPTreeCtrl::OnCreateDirectory(wxCommandEvent&) {
    wxString name;
    if (!AskFolderName(this, &name)) return;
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
    const wxString target = ChooseSaveFile(this, label);
    if (target.empty()) return;
    wxBusyCursor busy;
    SaveRemoteFile(label, target);
}

void FTPTreeCtrl::OnUploadFiles(wxCommandEvent&) {
    if (readOnly_ || access_.address.empty() || path_.empty()) return;
    const wxArrayString paths = ChooseUploadFiles(this, path_);
    if (paths.empty()) return;
    // Exactly what a drop of these files does: the same questions, the same
    // safe replacement, the same messages.
    DropFiles(paths);
}

bool FTPTreeCtrl::SaveRemoteFile(const wxString& name, const wxString& localPath) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return false;
    if (access_.address.empty() || path_.empty()) return false;
    TransferMeter meter(TransferDialog(this, TransferDialogKind::kOneFile));
    TransferCalls calls;
    calls.observer = &meter;
    const ListingEntry* listed = ListedEntry(name);
    const TransferReport report =
        SaveFile(access_, Place(), name, listed != nullptr ? listed->size : -1, localPath, calls);
    meter.Close();
    TellNoServer(report);
    switch (report.outcome) {
    case TransferOutcome::Done:
    case TransferOutcome::Cancelled: return true;
    case TransferOutcome::NotConnected: ShowError(this, TransferMessage(report, Server())); break;
    default: ShowTopMostError(this, TransferMessage(report, Server())); break;
    }
    return false;
}

bool FTPTreeCtrl::DropFiles(const wxArrayString& paths) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return false;
    if (access_.address.empty() || path_.empty() || readOnly_) return false;

    TransferProgress progress(this, _("Varimesh"), _("Transfering files."), kProgressMaximum,
                              wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
    progress.Say(kDropProgress, _("Opening connection"));
    TransferMeter meter(progress);
    TransferCalls calls;
    calls.askReplace = AskReplace;
    calls.observer = &meter;
    // The new files are shown from a listing over the drop's own connection:
    // of the folder shown by then.
    const TransferReport report =
        ::DropFiles(access_, Place(), paths, calls, [this] { return path_; });
    TellNoServer(report);
    if (report.outcome == TransferOutcome::NotConnected && report.step == TransferStep::Drop) {
        ShowTopMostError(this, TransferMessage(report, Server()));
        return false;
    }
    // As far as the drop has learned how the server's names compare.
    serverNameCase_ = report.nameCase;
    const wxString told = TransferMessage(report, Server());
    if (!told.empty()) ShowTopMostError(this, told);
    // The drop holds the gate: its own listing runs here, and so does one
    // asked for meanwhile.
    if (report.listed) {
        ShowListing(report.listing);
    } else if (!report.noConnectBack) {
        ListFtpNow();
    }
    RunPendingListings();
    progress.Finish(_("Done."));
    if (report.outcome != TransferOutcome::Done) ShowTopMostError(this, _("Aborted."));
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

void FTPTreeCtrl::SaveChosenIntoFolder(const std::vector<wxTreeItemId>& chosen) {
    std::vector<wxString> names;
    for (const wxTreeItemId& item : chosen) names.push_back(GetItemText(item));
    const wxString folder = ChooseSaveFolder(this, names);
    if (folder.empty()) return;
    wxBusyCursor busy;
    SaveEntriesInto(names, folder);
}

bool FTPTreeCtrl::SaveEntriesInto(const std::vector<wxString>& names, const wxString& folder) {
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return false;
    if (access_.address.empty() || path_.empty() || names.empty()) return false;
    std::vector<ListingEntry> entries;
    for (const wxString& name : names) {
        ListingEntry entry;
        if (const ListingEntry* listed = ListedEntry(name)) entry = *listed;
        entry.name = name;
        entries.push_back(entry);
    }
    TransferMeter meter(TransferDialog(this, TransferDialogKind::kSave));
    TransferCalls calls;
    calls.askReplace = AskReplace;
    calls.observer = &meter;
    const TransferReport report =
        ::SaveEntriesInto(access_, Place(), entries, entries_, GetNameCase(), folder, calls);
    TellNoServer(report);
    if (report.outcome == TransferOutcome::NotConnected) {
        ShowError(this, TransferMessage(report, Server()));
        return false;
    }
    // A cancel is the user's own: no message.
    const bool cancelled = report.outcome == TransferOutcome::Cancelled || meter.Cancelled();
    // Told while the transfer dialog is still there, as it stopped.
    const wxString told = TransferMessage(report, Server());
    if (!told.empty()) ShowTopMostError(this, told);
    meter.Close();
    if (report.outcome != TransferOutcome::Done && !cancelled) return false;
    if (!cancelled && !report.skipped.empty())
        ShowTopMostError(this, SkippedFoldersMessage(report.skipped));
    return true;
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
