// NBpageDnD: the "Drag and Drop" page. Picks a device and one of its drives
// (SD card, USB storage) or the FTP server the device uses, and shows the
// files there in a device file tree.
#pragma once

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

class FTPTreeCtrl;

class NBpageDnD : public wxPanel {
public:
    explicit NBpageDnD(wxWindow* notebook);

    // Rebuilds the page from the registry when the page becomes selected.
    void UpdateView();
    // Search and connection test under a progress dialog of its own.
    void RefreshDevices();
    void FillDeviceSelector();
    // Enables the drive buttons the current device offers.
    void UpdateDriveButtons();
    // Shows the current device's SD card, else its USB storage, else nothing.
    void SelectDrive();
    // Called by the tree after a change of directory.
    void UpdatePathDisplay();

    wxComboBox* GetDeviceSelector() const { return deviceSelector_; }
    wxButton* GetRefreshButton() const { return refreshButton_; }
    wxButton* GetSdCardButton() const { return sdCardButton_; }
    wxButton* GetUsbButton() const { return usbButton_; }
    wxButton* GetFtpButton() const { return ftpButton_; }
    wxTextCtrl* GetPathDisplay() const { return pathDisplay_; }
    FTPTreeCtrl* GetTree() const { return tree_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnPageButton(wxCommandEvent& event);
    void OnDeviceSelected(wxCommandEvent& event);
    void OnTreePathChanged(wxCommandEvent& event);

    // Lists `drive` and marks `active` as the source shown.
    void ShowDrive(const wxString& drive, wxButton* active);
    void MarkSource(wxButton* active);

    wxComboBox* deviceSelector_ = nullptr;
    wxButton* refreshButton_ = nullptr;
    wxButton* sdCardButton_ = nullptr;
    wxButton* usbButton_ = nullptr;
    wxButton* ftpButton_ = nullptr;
    wxTextCtrl* pathDisplay_ = nullptr;
    FTPTreeCtrl* tree_ = nullptr;
    wxBitmap background_;

    wxDECLARE_EVENT_TABLE();
};
