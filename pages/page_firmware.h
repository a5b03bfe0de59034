// NBpageFirmware: the "Firmware" page. Drive A of the current device (where
// it keeps CHIP.INI) in a device file tree, and the device's reboot.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>

class FTPTreeCtrl;

class NBpageFirmware : public wxPanel {
public:
    explicit NBpageFirmware(wxWindow* notebook);

    void UpdateView();
    void FillDeviceSelector();
    // Enables Reboot for a device with a working shell and lists its drive A.
    void ShowCurrentDevice();
    // Search and connection test, in `progress` when given (the reboot's).
    void RefreshDevices(wxProgressDialog* progress);
    // Restarts the current device, waits for it and refreshes.
    void RebootAndWait(bool waitFirst);
    // Called by the tree after a change of directory.
    void UpdatePathDisplay();

    wxComboBox* GetDeviceSelector() const { return deviceSelector_; }
    wxButton* GetRefreshButton() const { return refreshButton_; }
    wxButton* GetRebootButton() const { return rebootButton_; }
    wxTextCtrl* GetPathDisplay() const { return pathDisplay_; }
    FTPTreeCtrl* GetTree() const { return tree_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnPageButton(wxCommandEvent& event);
    void OnDeviceSelected(wxCommandEvent& event);
    void OnTreePathChanged(wxCommandEvent& event);

    wxComboBox* deviceSelector_ = nullptr;
    wxButton* refreshButton_ = nullptr;
    wxButton* rebootButton_ = nullptr;
    wxTextCtrl* pathDisplay_ = nullptr;
    FTPTreeCtrl* tree_ = nullptr;
    wxBitmap background_;

    wxDECLARE_EVENT_TABLE();
};
