// Drag and Drop page.
#include "pages/page_dnd.h"

#include "core/device_info.h"
#include "files/ftp_tree_ctrl.h"

#include <wx/intl.h>
#include <wx/utils.h>

namespace {

// Background of the button whose source the tree lists; MarkSource gives each of the other two
// drive buttons kOtherSource.
const wxColour kActiveSource(0, 255, 0);
const wxColour kOtherSource(255, 255, 255);
// Tree paths of a device's drive D (offered when hasDriveD is set, shown as the SD card) and drive
// B (hasDriveB, the USB storage).
const char kSdCardDrive[] = "/d:";
const char kUsbDrive[] = "/b:";

}  // namespace

// wxID_ANY catches every button event reaching the page, so OnPageButton filters by the event
// object.
wxBEGIN_EVENT_TABLE(NBpageDnD, FileTreePage)
    EVT_BUTTON(wxID_ANY, NBpageDnD::OnPageButton)
wxEND_EVENT_TABLE()

NBpageDnD::NBpageDnD(wxWindow* notebook, Workbench& bench)
    : FileTreePage(notebook, bench, wxPoint(166, 31), _("Active de&vice")) {
    // Created before the tree area so the tab order runs from the buttons down to the tree.
    CreateRefreshButton();
    sdCardButton_ = CreatePageButton(_("SD-card"), wxRect(166, 117, 74, 24),
                                     _("Show contents of the connected SD-card"));
    usbButton_ = CreatePageButton(_("USB"), wxRect(267, 117, 74, 24),
                                  _("Show contents of the connected USB-device"));
    ftpButton_ = CreatePageButton(_("FTP"), wxRect(370, 117, 74, 24),
                                  _("Show contents of the connected FTP-server"));
    CreateTreeArea(wxPoint(103, 170), wxRect(55, 203, 539, 378),
                   FTPTreeCtrl::ListingStyle::kDevice);
    // The tree gets the workbench's FTP and shell log-ins here, in the constructor.
    tree_->SetFtpLogIn(bench_.logIns.ftp);
    tree_->SetShellLogIn(bench_.logIns.shell);

    // The inner frames' top edges run behind the controls above them; their
    // captions sit left of the controls.
    AddGroup(wxRect(10, 10, 631, 600), wxTRANSLATE("Device selection"));
    // Frames are added outer first; these inner ones lie inside "Device selection".
    AddGroup(wxRect(24, 58, 474, 40), wxTRANSLATE("Device option"));
    AddGroup(wxRect(24, 108, 474, 42), wxTRANSLATE("Drag and Drop Sources"));
    AddGroup(wxRect(24, 158, 603, 440), wxTRANSLATE("Directory"));
    // Layout runs once every control and frame is placed; UpdateView then fills the selector and
    // shows the current device.
    LayOutPage();
    UpdateView();
}

void NBpageDnD::ShowCurrentDevice() {
    UpdateDriveButtons();
    SelectDrive();
}

// A disabled SD or USB button loses its mark, while an enabled one keeps it for SelectDrive to
// set. The FTP button is always reset, because SelectDrive, which follows in ShowCurrentDevice,
// marks only drive buttons.
void NBpageDnD::UpdateDriveButtons() {
    const DeviceInfo* device = bench_.CurrentDevice();
    const bool hasSdCard = device != nullptr && device->hasDriveD;
    const bool hasUsb = device != nullptr && device->hasDriveB;
    sdCardButton_->Enable(hasSdCard);
    if (!hasSdCard) sdCardButton_->SetBackgroundColour(kOtherSource);
    usbButton_->Enable(hasUsb);
    if (!hasUsb) usbButton_->SetBackgroundColour(kOtherSource);
    // FTP is offered only for a device whose FTP test passed; with no device every source button
    // is off.
    ftpButton_->Enable(device != nullptr && device->ftpTestOk);
    ftpButton_->SetBackgroundColour(kOtherSource);
}

void NBpageDnD::MarkSource(wxButton* active) {
    // With nullptr no button matches, so all three get kOtherSource.
    for (wxButton* button : {sdCardButton_, usbButton_, ftpButton_}) {
        button->SetBackgroundColour(button == active ? kActiveSource : kOtherSource);
    }
}

void NBpageDnD::ShowDrive(const wxString& drive, wxButton* active) {
    MarkSource(active);
    // The path field shows "/" only when the drive could be listed, else it stays empty.
    const bool listed = tree_->SetPath(drive);
    pathDisplay_->SetValue(listed ? "/" : "");
}

void NBpageDnD::SelectDrive() {
    wxBusyCursor busy;
    // Serial 0 means no device is selected: tree, path and marks are all cleared.
    if (bench_.selectedSerial == 0) {
        tree_->SetPath(wxEmptyString);
        pathDisplay_->SetValue(wxEmptyString);
        MarkSource(nullptr);
        return;
    }
    const DeviceInfo* found = bench_.CurrentDevice();
    // A selected serial missing from the registry leaves the tree as it was.
    if (found == nullptr) return;
    // Listings let other events run: work on a copy of the record.
    const DeviceInfo device = *found;
    tree_->SetDeviceSerial(device.serial);
    // A device the test did not reach (or left alone, as one sharing its
    // address with others) keeps no earlier device's address in the tree.
    tree_->SetAddress(device.ftpReachable && !device.ftpLoginFailed ? device.ipAddress
                                                                    : wxString());
    // SD card wins over USB: a device with both drives D and B shows "/d:". With neither, the
    // marks stay as UpdateDriveButtons left them.
    if (device.hasDriveD) {
        ShowDrive(kSdCardDrive, sdCardButton_);
    } else if (device.hasDriveB) {
        ShowDrive(kUsbDrive, usbButton_);
    } else {
        tree_->SetPath(wxEmptyString);
        pathDisplay_->SetValue(wxEmptyString);
    }
}

void NBpageDnD::OnPageButton(wxCommandEvent& event) {
    const wxObject* source = event.GetEventObject();
    if (source != refreshButton_ && source != sdCardButton_ && source != usbButton_ &&
        source != ftpButton_) {
        return;
    }
    // Socket waits run the event loop, so a second click can arrive during an operation;
    // GatedOperation drops it when the gate is already held.
    const GatedOperation operation(gate_);
    if (!operation.Entered()) return;
    if (source == refreshButton_) {
        RefreshDevices();
    } else if (source == sdCardButton_) {
        wxBusyCursor busy;
        ShowDrive(kSdCardDrive, sdCardButton_);
    } else if (source == usbButton_) {
        wxBusyCursor busy;
        ShowDrive(kUsbDrive, usbButton_);
    } else if (source == ftpButton_) {
        wxBusyCursor busy;
        MarkSource(ftpButton_);
        // The FTP button marks itself and leaves the listing to the tree's own session.
        tree_->ListViaSession();
    }
}
