// NBpageFirmware: the "Firmware" page. Drive A of the current device (where
// it keeps CHIP.INI) in a device file tree, and the device's reboot.
#pragma once

#include "pages/page_file_tree.h"

#include <wx/button.h>
#include <wx/progdlg.h>

class NBpageFirmware : public FileTreePage {
public:
    NBpageFirmware(wxWindow* notebook, Workbench& bench);

    // Enables Reboot for a device with a working shell and lists its drive A.
    void ShowCurrentDevice() override;
    // Restarts the current device, waits for it and refreshes.
    void RebootAndWait(bool waitFirst);

    wxButton* GetRebootButton() const { return rebootButton_; }

private:
    void OnPageButton(wxCommandEvent& event);

    wxButton* rebootButton_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
