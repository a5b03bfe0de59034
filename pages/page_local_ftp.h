// NBpageLocalFTP: the "Local FTP-server" page. The root of the FTP server on
// the workstation as the current device would see it, logged in with the
// user and password of the device's own FTP client settings.
#pragma once

#include "pages/page_file_tree.h"

#include <cstdint>

class NBpageLocalFTP : public FileTreePage {
public:
    NBpageLocalFTP(wxWindow* notebook, Workbench& bench);

    // Fills the selector and hands the shown device's credentials to the tree.
    // Unlike the other pages this one never switches itself on or off.
    void FillDeviceSelector() override;
    // Lists the local server's root; the path field turns into a red failure
    // line when that does not work.
    void ShowCurrentDevice() override;
    // The whole path: the server has no drives.
    void UpdatePathDisplay() override;

private:
    void ShowPath(const wxString& text);
    void UseCredentialsOf(std::int32_t serial);
};
