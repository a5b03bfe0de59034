// The common part of the pages with a device file tree.
#include "files/page_file_tree.h"

#include "device/device_selector_ui.h"
#include "ftp/ftp_listing.h"

#include <wx/dcclient.h>
#include <wx/intl.h>

#include <utility>

namespace {

// Where the refresh button sits in page coordinates, the same on every page built on this class.
const wxPoint kRefreshAt(166, 66);

}  // namespace

// Path-change events from the tree are command events, so they travel up to this page; combo box
// events of any id arrive here too.
wxBEGIN_EVENT_TABLE(FileTreePage, wxPanel)
    EVT_PAINT(FileTreePage::OnPaint)
    EVT_COMBOBOX(wxID_ANY, FileTreePage::OnDeviceSelected)
    EVT_COMMAND(wxID_ANY, EVT_FTP_TREE_PATH_CHANGED, FileTreePage::OnTreePathChanged)
wxEND_EVENT_TABLE()

FileTreePage::FileTreePage(wxWindow* notebook, const wxPoint& selectorAt)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxBORDER_NONE, "panel") {
    ApplyPageLook(this, PageBlue());
    // Made in the constructor so that CreateBackground can later read its rectangle for the
    // selector's label.
    deviceSelector_ = CreateDeviceSelector(this, selectorAt);
}

void FileTreePage::CreateRefreshButton() {
    refreshButton_ =
        ::CreateRefreshButton(this, kRefreshAt, _("Reload device-list and directory"));
}

// Must run before CreateBackground, which draws a well around tree_ and would otherwise get a null
// tree.
void FileTreePage::CreateTreeArea(const wxPoint& pathAt, const wxRect& treeRect,
                                  FTPTreeCtrl::ListingStyle listing) {
    pathDisplay_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, pathAt, wxSize(484, 17),
                                  wxBORDER_NONE | wxTE_READONLY | wxTE_WORDWRAP,
                                  wxDefaultValidator, "text");
    tree_ = new FTPTreeCtrl(this, treeRect.GetPosition(), treeRect.GetSize(), listing);
}

void FileTreePage::CreateBackground(std::vector<BackgroundGroup> groups,
                                    const char* selectorLabel) {
    BackgroundLayout layout;
    layout.groups = std::move(groups);
    layout.labels = {LabelLeftOf(deviceSelector_->GetRect(), selectorLabel)};
    AddControlWells(layout, this, tree_);
    background_ = DrawPageBackground(layout);
}

// The whole look comes from the bitmap drawn once in CreateBackground; nothing is drawn per
// control.
void FileTreePage::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(background_, 0, 0, false);
}

void FileTreePage::UpdateView() {
    FillDeviceSelector();
    ShowCurrentDevice();
}

void FileTreePage::FillDeviceSelector() {
    ::FillDeviceSelector(deviceSelector_);
    TellDeviceListShown(this);
}

void FileTreePage::RefreshDevices(wxProgressDialog* progress) {
    // The same two steps as UpdateView, handed to RunRefresh as callbacks so they run with the
    // progress dialog.
    RunRefresh(this, progress, [this] { FillDeviceSelector(); }, [this] { ShowCurrentDevice(); });
}

void FileTreePage::UpdatePathDisplay() {
    pathDisplay_->SetValue(PathBelowDrive(tree_->GetPath()));
}

// The tree sends this before its new listing runs, so the path is shown first.
void FileTreePage::OnTreePathChanged(wxCommandEvent&) { UpdatePathDisplay(); }

void FileTreePage::OnDeviceSelected(wxCommandEvent& event) {
    // Other combo boxes on a derived page reach this handler too; their events are passed on
    // untouched.
    if (event.GetEventObject() != deviceSelector_) {
        event.Skip();
        return;
    }
    // The selection is read first so that ShowCurrentDevice shows the newly chosen device.
    ReadDeviceSelection(deviceSelector_);
    ShowCurrentDevice();
}
