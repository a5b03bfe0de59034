// Firmware page.
#include "pages/page_firmware.h"

#include "core/device_info.h"
#include "device/reboot_wait_ui.h"
#include "files/ftp_tree_ctrl.h"

#include <wx/intl.h>
#include <wx/utils.h>

namespace {

const char kDriveA[] = "/a:";
// A device that was just sent new settings gets a moment before the reboot;
// nobody asks for it from this page, but the pauses belong to the variant.
const RebootPauses kFirmwarePauses{4000, 2000};

}  // namespace

wxBEGIN_EVENT_TABLE(NBpageFirmware, FileTreePage)
    EVT_BUTTON(wxID_ANY, NBpageFirmware::OnPageButton)
wxEND_EVENT_TABLE()

NBpageFirmware::NBpageFirmware(wxWindow* notebook)
    : FileTreePage(notebook, wxPoint(166, 31), _("Active de&vice")) {
    CreateRefreshButton();
    rebootButton_ = CreatePageButton(_("Reboot"), wxRect(267, 66, 74, 24),
                                     _("Reboot device and refresh device-list"));
    CreateTreeArea(wxPoint(103, 131), wxRect(55, 162, 539, 419),
                   FTPTreeCtrl::ListingStyle::kDevice);
    tree_->SetFtpLogIn(LogIn{ftpUser, ftpPassword});

    // The inner frames' top edges run behind the controls above them; their
    // captions sit left of the controls.
    AddGroup(wxRect(10, 10, 631, 600), wxTRANSLATE("Device selection"));
    AddGroup(wxRect(24, 58, 474, 40), wxTRANSLATE("Device option"));
    AddGroup(wxRect(24, 118, 603, 480), wxTRANSLATE("Directory"));
    LayOutPage();
    UpdateView();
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
    tree_->SetDeviceSerial(device.serial);
    if (device.ftpReachable && !device.ftpLoginFailed) {
        tree_->SetAddress(device.ipAddress);
        tree_->SetPath(kDriveA);
        pathDisplay_->SetValue("/");
    } else {
        tree_->SetAddress(wxEmptyString);
        tree_->SetPath(wxEmptyString);
        pathDisplay_->Clear();
    }
}

void NBpageFirmware::RebootAndWait(bool waitFirst) {
    RebootCurrentDevice(this, waitFirst, kFirmwarePauses,
                        [this](wxGenericProgressDialog* dialog) { RefreshDevices(dialog); });
}

void NBpageFirmware::OnPageButton(wxCommandEvent& event) {
    const wxObject* source = event.GetEventObject();
    if (source != refreshButton_ && source != rebootButton_) return;
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return;
    if (source == refreshButton_) {
        RefreshDevices();
    } else if (source == rebootButton_) {
        RebootAndWait(false);
    }
}
