// NBpageDnD: the "Drag and Drop" page. Picks a device and one of its drives
// (SD card, USB storage) or the FTP server the device uses, and shows the
// files there in a device file tree.
#pragma once

#include "pages/page_file_tree.h"

#include <wx/button.h>

class NBpageDnD : public FileTreePage {
public:
    NBpageDnD(wxWindow* notebook, Workbench& bench);

    // The drive buttons, then the drive.
    void ShowCurrentDevice() override;
    // Enables the drive buttons the current device offers.
    void UpdateDriveButtons();
    // Shows the current device's SD card, else its USB storage, else nothing.
    void SelectDrive();

    wxButton* GetSdCardButton() const { return sdCardButton_; }
    wxButton* GetUsbButton() const { return usbButton_; }
    wxButton* GetFtpButton() const { return ftpButton_; }

private:
    void OnPageButton(wxCommandEvent& event);

    // Lists `drive` and marks `active` as the source shown.
    void ShowDrive(const wxString& drive, wxButton* active);
    void MarkSource(wxButton* active);

    wxButton* sdCardButton_ = nullptr;
    wxButton* usbButton_ = nullptr;
    wxButton* ftpButton_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
