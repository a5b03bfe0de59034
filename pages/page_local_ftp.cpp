// Local FTP-server page.
#include "pages/page_local_ftp.h"

#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "files/ftp_tree_ctrl.h"
#include "images/page_background.h"

#include <wx/dcclient.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/utils.h>

namespace {

// Frames and captions painted under the controls, outer ones first.
BackgroundLayout PageLayout(const wxWindow* page, const wxWindow* selector,
                            const wxWindow* tree) {
    BackgroundLayout layout;
    layout.groups = {
        {wxRect(10, 10, 631, 600), wxTRANSLATE("Device selection")},
        {wxRect(24, 58, 603, 540), wxTRANSLATE("Directory")},
    };
    layout.labels = {
        LabelLeftOf(selector->GetRect(), wxTRANSLATE("Use user/password used by this device:"))};
    AddControlWells(layout, page, tree);
    return layout;
}

}  // namespace

wxBEGIN_EVENT_TABLE(NBpageLocalFTP, wxPanel)
    EVT_PAINT(NBpageLocalFTP::OnPaint)
    EVT_COMBOBOX(wxID_ANY, NBpageLocalFTP::OnDeviceSelected)
    EVT_COMMAND(wxID_ANY, EVT_FTP_TREE_PATH_CHANGED, NBpageLocalFTP::OnTreePathChanged)
wxEND_EVENT_TABLE()

NBpageLocalFTP::NBpageLocalFTP(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageBlue());

    deviceSelector_ = CreateDeviceSelector(this, wxPoint(269, 31));
    pathDisplay_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(103, 70),
                                  wxSize(484, 17),
                                  wxTE_READONLY | wxTE_WORDWRAP | wxBORDER_NONE,
                                  wxDefaultValidator, "text");
    tree_ = new FTPTreeCtrl(this, wxPoint(55, 103), wxSize(539, 478),
                            FTPTreeCtrl::ListingStyle::kLocalServer);

    background_ = DrawPageBackground(PageLayout(this, deviceSelector_, tree_));

    // The selector is filled when the page is first shown.
    ShowCurrentDevice();
}

void NBpageLocalFTP::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(background_, 0, 0, false);
}

void NBpageLocalFTP::UpdateView() {
    FillDeviceSelector();
    ShowCurrentDevice();
}

void NBpageLocalFTP::UseCredentialsOf(std::int32_t serial) {
    const DeviceInfo* device = devices.Find(serial);
    if (device == nullptr) return;  // keep what the tree had
    tree_->SetCredentials(device->iniFtpUser, device->iniFtpPassword);
}

void NBpageLocalFTP::FillDeviceSelector() {
    // Unlike the other pages this one never switches itself on or off.
    UseCredentialsOf(::FillDeviceSelector(deviceSelector_));
}

void NBpageLocalFTP::ShowPath(const wxString& text) {
    pathDisplay_->SetForegroundColour(*wxBLACK);
    pathDisplay_->SetValue(text);
}

void NBpageLocalFTP::ShowCurrentDevice() {
    wxBusyCursor busy;
    UseCredentialsOf(selectedSerial);
    if (!localFtpServerFound) {
        tree_->SetPath(wxEmptyString);
        pathDisplay_->Clear();
        return;
    }
    tree_->SetHost(localFtpServerAddress);
    if (tree_->SetPath("/")) {
        ShowPath("/");
    } else {
        pathDisplay_->SetForegroundColour(*wxRED);
        pathDisplay_->SetValue(_("LOG IN TO LOCAL FTP-SERVER FAILED!"));
    }
}

void NBpageLocalFTP::OnTreePathChanged(wxCommandEvent&) { UpdatePathDisplay(); }

void NBpageLocalFTP::UpdatePathDisplay() {
    const wxString& path = tree_->GetPath();
    ShowPath(path.empty() ? wxString("/") : path);
}

void NBpageLocalFTP::OnDeviceSelected(wxCommandEvent& event) {
    if (event.GetEventObject() != deviceSelector_) {
        event.Skip();
        return;
    }
    ReadDeviceSelection(deviceSelector_);
    ShowCurrentDevice();
}
