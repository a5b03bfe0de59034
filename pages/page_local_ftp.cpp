// Local FTP-server page.
#include "pages/page_local_ftp.h"

#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "files/ftp_tree_ctrl.h"

#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/utils.h>

NBpageLocalFTP::NBpageLocalFTP(wxWindow* notebook)
    : FileTreePage(notebook, wxPoint(269, 31), _("&Use user/password used by this device:")) {
    CreateTreeArea(wxPoint(103, 70), wxRect(55, 103, 539, 478),
                   FTPTreeCtrl::ListingStyle::kLocalServer);
    AddGroup(wxRect(10, 10, 631, 600), wxTRANSLATE("Device selection"));
    AddGroup(wxRect(24, 58, 603, 540), wxTRANSLATE("Directory"));
    LayOutPage();
    // The selector is filled when the page is first shown.
    ShowCurrentDevice();
}

void NBpageLocalFTP::UseCredentialsOf(std::int32_t serial) {
    const DeviceInfo* device = devices.Find(serial);
    if (device == nullptr) return;  // keep what the tree had
    tree_->SetFtpLogIn(LogIn{device->iniFtpUser, device->iniFtpPassword});
}

void NBpageLocalFTP::FillDeviceSelector() {
    // ::FillDeviceSelector returns the serial it shows, and that device's FTP client user and
    // password go to the tree. TellDeviceListShown is not called.
    UseCredentialsOf(::FillDeviceSelector(deviceSelector_));
}

void NBpageLocalFTP::ShowPath(const wxString& text) {
    // Resets the colour so that a red failure line from an earlier attempt turns black once a
    // listing works.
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
    tree_->SetAddress(localFtpServerAddress);
    // SetPath returns false when the root cannot be listed, so the path field shows the red
    // failure line instead.
    if (tree_->SetPath("/")) {
        ShowPath("/");
    } else {
        pathDisplay_->SetForegroundColour(*wxRED);
        pathDisplay_->SetValue(_("LOG IN TO LOCAL FTP-SERVER FAILED!"));
    }
}

void NBpageLocalFTP::UpdatePathDisplay() {
    const wxString& path = tree_->GetPath();
    // An empty tree path is shown as "/", the server's root.
    ShowPath(path.empty() ? wxString("/") : path);
}
