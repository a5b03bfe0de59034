// NBpageLocalFTP: the "Local FTP-server" page. The root of the FTP server on
// the workstation as the current device would see it, logged in with the
// user and password of the device's own FTP client settings.
#pragma once

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <cstdint>

class FTPTreeCtrl;

class NBpageLocalFTP : public wxPanel {
public:
    explicit NBpageLocalFTP(wxWindow* notebook);

    void UpdateView();
    // Fills the selector and hands the shown device's credentials to the tree.
    void FillDeviceSelector();
    // Lists the local server's root; the path field turns into a red failure
    // line when that does not work.
    void ShowCurrentDevice();
    // Called by the tree after a change of directory.
    void UpdatePathDisplay();

    wxComboBox* GetDeviceSelector() const { return deviceSelector_; }
    wxTextCtrl* GetPathDisplay() const { return pathDisplay_; }
    FTPTreeCtrl* GetTree() const { return tree_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnDeviceSelected(wxCommandEvent& event);
    void OnTreePathChanged(wxCommandEvent& event);

    void ShowPath(const wxString& text);
    void UseCredentialsOf(std::int32_t serial);

    wxComboBox* deviceSelector_ = nullptr;
    wxTextCtrl* pathDisplay_ = nullptr;
    FTPTreeCtrl* tree_ = nullptr;
    wxBitmap background_;

    wxDECLARE_EVENT_TABLE();
};
