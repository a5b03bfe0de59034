// Firmware page.
#include "pages/page_firmware.h"

#include "app/my_frame.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "device/reboot_wait_ui.h"
#include "files/ftp_tree_ctrl.h"
#include "ftp/ftp_listing.h"
#include "images/page_background.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/utils.h>

namespace {

const char kDriveA[] = "/a:";
// A device that was just sent new settings gets a moment before the reboot;
// nobody asks for it from this page, but the pauses belong to the variant.
const RebootPauses kFirmwarePauses{4000, 2000};

// Frames and captions painted under the controls, outer ones first. The
// inner frames' top edges run behind the controls above them; their captions
// sit left of the controls.
BackgroundLayout PageLayout(const wxWindow* page, const wxWindow* selector,
                            const wxWindow* tree) {
    BackgroundLayout layout;
    layout.groups = {
        {wxRect(10, 10, 631, 600), wxTRANSLATE("Device selection")},
        {wxRect(24, 58, 474, 40), wxTRANSLATE("Device option")},
        {wxRect(24, 118, 603, 480), wxTRANSLATE("Directory")},
    };
    layout.labels = {LabelLeftOf(selector->GetRect(), wxTRANSLATE("Active device"))};
    AddControlWells(layout, page, tree);
    return layout;
}

}  // namespace

wxBEGIN_EVENT_TABLE(NBpageFirmware, wxPanel)
    EVT_PAINT(NBpageFirmware::OnPaint)
    EVT_BUTTON(wxID_ANY, NBpageFirmware::OnPageButton)
    EVT_COMBOBOX(wxID_ANY, NBpageFirmware::OnDeviceSelected)
    EVT_COMMAND(wxID_ANY, EVT_FTP_TREE_PATH_CHANGED, NBpageFirmware::OnTreePathChanged)
wxEND_EVENT_TABLE()

NBpageFirmware::NBpageFirmware(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageBlue());

    deviceSelector_ = CreateDeviceSelector(this, wxPoint(166, 31));
    refreshButton_ = CreateRefreshButton(this, wxPoint(166, 66),
                                         _("Reload device-list and directory"));
    rebootButton_ = new wxButton(this, wxID_ANY, _("Reboot"), wxPoint(267, 66), wxSize(74, 24),
                                 0, wxDefaultValidator, "button");
    rebootButton_->SetToolTip(_("Reboot device and refresh device-list"));
    pathDisplay_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(103, 131),
                                  wxSize(484, 17),
                                  wxTE_READONLY | wxTE_WORDWRAP | wxBORDER_NONE,
                                  wxDefaultValidator, "text");
    tree_ = new FTPTreeCtrl(this, wxPoint(55, 162), wxSize(539, 419));
    tree_->SetCredentials(ftpUser, ftpPassword);

    background_ = DrawPageBackground(PageLayout(this, deviceSelector_, tree_));

    FillDeviceSelector();
    ShowCurrentDevice();
}

void NBpageFirmware::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.DrawBitmap(background_, 0, 0, false);
}

void NBpageFirmware::UpdateView() {
    FillDeviceSelector();
    ShowCurrentDevice();
}

void NBpageFirmware::FillDeviceSelector() {
    ::FillDeviceSelector(deviceSelector_);
    SyncLocalFtpPage(this);
}

void NBpageFirmware::ShowCurrentDevice() {
    wxBusyCursor busy;
    if (selectedSerial == 0) {
        tree_->SetPath(wxEmptyString);
        pathDisplay_->Clear();
        return;
    }
    const DeviceInfo* found = FindCurrentDevice();
    if (found == nullptr) {
        rebootButton_->Disable();
        return;
    }
    // Listings let other events run: work on a copy of the record.
    const DeviceInfo device = *found;
    rebootButton_->Enable(!device.sessionFailed);
    if (device.ftpReachable && !device.ftpLoginFailed) {
        tree_->SetHost(device.ipAddress);
        tree_->SetPath(kDriveA);
        pathDisplay_->SetValue("/");
    } else {
        tree_->SetHost(wxEmptyString);
        tree_->SetPath(wxEmptyString);
        pathDisplay_->Clear();
    }
}

void NBpageFirmware::RefreshDevices(wxProgressDialog* progress) {
    RunRefresh(this, progress, [this] { FillDeviceSelector(); }, [this] { ShowCurrentDevice(); });
}

void NBpageFirmware::RebootAndWait(bool waitFirst) {
    RunRebootAndWait(this, waitFirst, kFirmwarePauses,
                     [this](wxProgressDialog* dialog) { RefreshDevices(dialog); });
}

void NBpageFirmware::OnTreePathChanged(wxCommandEvent&) { UpdatePathDisplay(); }

void NBpageFirmware::UpdatePathDisplay() {
    pathDisplay_->SetValue(PathBelowDrive(tree_->GetPath()));
}

void NBpageFirmware::OnPageButton(wxCommandEvent& event) {
    const wxObject* source = event.GetEventObject();
    if (source == refreshButton_) {
        RefreshDevices(nullptr);
    } else if (source == rebootButton_) {
        RebootAndWait(false);
    }
}

void NBpageFirmware::OnDeviceSelected(wxCommandEvent& event) {
    if (event.GetEventObject() != deviceSelector_) {
        event.Skip();
        return;
    }
    ReadDeviceSelection(deviceSelector_);
    ShowCurrentDevice();
}
