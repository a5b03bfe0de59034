// The common part of the pages with a device file tree.
#include "pages/page_file_tree.h"

#include "device/device_selector_ui.h"
#include "ftp/ftp_listing.h"

#include <wx/intl.h>
#include <wx/stattext.h>

namespace {

// Where the pages were drawn (96 DPI): the selector's height as drawn (it
// grows upwards where the toolkit's is taller, not above kSelectorTop), the
// Refresh button below it, the path line's size.
constexpr int kSelectorWidth = 319;
constexpr int kSelectorHeight = 21;
constexpr int kSelectorTop = 18;
// Its left edge, 166, lines up under the selector that the Drag and Drop and Firmware pages place
// at x 166; its top, 66, leaves a 14-pixel gap below the selector's 31 + 21.
const wxRect kRefreshRect(166, 66, 74, 24);
const wxSize kPathSize(484, 17);

}  // namespace

// Every combo box event on the page reaches OnDeviceSelected, which passes on those not from the
// device selector.
wxBEGIN_EVENT_TABLE(FileTreePage, ScaledPage)
    EVT_COMBOBOX(wxID_ANY, FileTreePage::OnDeviceSelected)
    EVT_COMMAND(wxID_ANY, EVT_FTP_TREE_PATH_CHANGED, FileTreePage::OnTreePathChanged)
wxEND_EVENT_TABLE()

FileTreePage::FileTreePage(wxWindow* notebook, Workbench& bench, const wxPoint& selectorAt,
                           const wxString& selectorLabel)
    : ScaledPage(notebook, PageBlue()), bench_(bench) {
    // The label is created before the selector so that its mnemonic, which moves focus to the next
    // control in creation order, lands on the selector.
    wxStaticText* label = CreatePageLabel(this, selectorLabel);
    deviceSelector_ = CreateDeviceSelector(this, selectorAt);
    // The selector keeps its drawn bottom edge; a taller native control grows upwards, but never
    // above kSelectorTop.
    layout_.PlaceGrowingUp(deviceSelector_,
                           wxRect(selectorAt, wxSize(kSelectorWidth, kSelectorHeight)),
                           kSelectorTop, WellKind::Field);
    layout_.LabelLeft(label, deviceSelector_);
}

void FileTreePage::CreateRefreshButton() {
    // The global helper of the same name, hence the scope operator.
    refreshButton_ = ::CreateRefreshButton(this, kRefreshRect.GetPosition(),
                                           _("Reload device-list and directory"));
    layout_.Place(refreshButton_, kRefreshRect, WellKind::Button);
}

wxButton* FileTreePage::CreatePageButton(const wxString& label, const wxRect& where,
                                         const wxString& toolTip) {
    auto* button = new wxButton(this, wxID_ANY, label, where.GetPosition(), where.GetSize(), 0,
                                wxDefaultValidator, "button");
    button->SetToolTip(toolTip);
    layout_.Place(button, where, WellKind::Button);
    return button;
}

void FileTreePage::CreateTreeArea(const wxPoint& pathAt, const wxRect& treeRect,
                                  FTPTreeCtrl::ListingStyle listing) {
    pathDisplay_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, pathAt, kPathSize,
                                  wxBORDER_NONE | wxTE_READONLY | wxTE_WORDWRAP,
                                  wxDefaultValidator, "text");
    layout_.Place(pathDisplay_, wxRect(pathAt, kPathSize), WellKind::Field);
    tree_ = new FTPTreeCtrl(this, treeRect.GetPosition(), treeRect.GetSize(), listing);
    layout_.Place(tree_, treeRect, WellKind::TreePanel);
}

// Captions arrive untranslated, only marked with wxTRANSLATE, and are translated here at run time.
void FileTreePage::AddGroup(const wxRect& where, const char* caption) {
    layout_.Group(where, wxGetTranslation(caption));
}

void FileTreePage::UpdateView() {
    // The selector is filled before the current device is shown, and the page is laid out again if
    // the new entries made it wider.
    FillDeviceSelector();
    // The selector grows to its longest entry.
    LayOutIfOutgrown();
    ShowCurrentDevice();
}

void FileTreePage::FillDeviceSelector() {
    ::FillDeviceSelector(deviceSelector_, bench_);
    TellDeviceListShown(this);
}

void FileTreePage::RefreshDevices(wxGenericProgressDialog* progress) {
    // The first callback refills the selector after the search, and the second points the tree at
    // the device chosen after it; a null `progress` lets RunRefresh use a dialog of its own.
    RunRefresh(
        this, bench_, progress,
        [this] {
            FillDeviceSelector();
            LayOutIfOutgrown();
        },
        [this] { ShowCurrentDevice(); });
}

void FileTreePage::UpdatePathDisplay() {
    pathDisplay_->SetValue(PathBelowDrive(tree_->GetPath()));
}

void FileTreePage::OnTreePathChanged(wxCommandEvent&) { UpdatePathDisplay(); }

void FileTreePage::OnDeviceSelected(wxCommandEvent& event) {
    // Skip lets combo box events of other controls travel on.
    if (event.GetEventObject() != deviceSelector_) {
        event.Skip();
        return;
    }
    // The choice is stored in the workbench before the page shows it.
    ReadDeviceSelection(deviceSelector_, bench_);
    ShowCurrentDevice();
}
