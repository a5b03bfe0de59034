// Main window: menus, banner and the notebook of pages.
#pragma once

#include <wx/frame.h>
#include <wx/notebook.h>

class NBpageDevices;
class NBpageDnD;
class NBpageDeviceOptions;
class NBpageFirmware;
class NBpageLocalFTP;

enum { ID_CHANGE_LANGUAGE = 5015, ID_SEARCH_ADDRESSES = 5016,
       ID_SAVE_REPORT = 5017 };

class MyFrame : public wxFrame {
public:
    MyFrame(const wxString& title, const wxPoint& position, const wxSize& size);
    ~MyFrame() override;

    void ShowLocalFtpPage();
    void HideLocalFtpPage();

    wxNotebook* GetNotebook() const { return notebook_; }
    NBpageDevices* GetDevicesPage() const { return devicesPage_; }
    NBpageDnD* GetDnDPage() const { return dndPage_; }
    NBpageDeviceOptions* GetDeviceOptionsPage() const { return deviceOptionsPage_; }
    NBpageFirmware* GetFirmwarePage() const { return firmwarePage_; }
    NBpageLocalFTP* GetLocalFtpPage() const { return localFtpPage_; }

private:
    void OnClose(wxCloseEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnChangeLanguage(wxCommandEvent& event);
    void OnSearchAddresses(wxCommandEvent& event);
    void OnSaveReport(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnDeviceListShown(wxCommandEvent& event);

    wxNotebook* notebook_ = nullptr;
    NBpageDevices* devicesPage_ = nullptr;
    NBpageDnD* dndPage_ = nullptr;
    NBpageDeviceOptions* deviceOptionsPage_ = nullptr;
    NBpageFirmware* firmwarePage_ = nullptr;
    NBpageLocalFTP* localFtpPage_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
