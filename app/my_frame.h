// Main window: menus, banner and the notebook of pages.
#pragma once

#include "core/workbench.h"

#include <wx/frame.h>
#include <wx/notebook.h>

class NBpageDevices;
class NBpageDnD;
class NBpageDeviceOptions;
class NBpageFirmware;
class NBpageLocalFTP;

enum { ID_CHANGE_LANGUAGE = 5015, ID_SEARCH_ADDRESSES = 5016,
       ID_SAVE_REPORT = 5017, ID_REFRESH_PAGE = 5018, ID_VIEW_LOG = 5019,
       ID_SAVE_DIAGNOSTICS = 5020, ID_SETTINGS = 5021 };

class MyFrame : public wxFrame {
public:
    // `size` is the outer size at 100 % scaling, used where the settings hold
    // no place of an earlier run (shrunk to the screen when it is smaller).
    // The window works with its own copy of `site` (the log-ins the settings
    // hold), which every page and dialog shares.
    MyFrame(const wxString& title, const wxPoint& position, const wxSize& size,
            const Workbench& site);
    ~MyFrame() override;

    void ShowLocalFtpPage();
    void HideLocalFtpPage();

    wxNotebook* GetNotebook() const { return notebook_; }
    Workbench& GetWorkbench() { return workbench_; }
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
    void OnViewLog(wxCommandEvent& event);
    void OnSaveDiagnostics(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnDeviceListShown(wxCommandEvent& event);
    void OnRefreshPage(wxCommandEvent& event);
    void OnSizeOrMove(wxEvent& event);
    // The outer size that shows every page whole (as laid out for this
    // screen's scale and the language's texts), with the banner above them.
    wxSize SizeShowingPages() const;

    Workbench workbench_;
    wxNotebook* notebook_ = nullptr;
    NBpageDevices* devicesPage_ = nullptr;
    NBpageDnD* dndPage_ = nullptr;
    NBpageDeviceOptions* deviceOptionsPage_ = nullptr;
    NBpageFirmware* firmwarePage_ = nullptr;
    NBpageLocalFTP* localFtpPage_ = nullptr;
    // The last rectangle the window had while neither maximised nor
    // minimised: what the next start restores.
    wxRect normalRect_;
    wxWindow* banner_ = nullptr;
    // The size the window opened with where no earlier run's place was
    // taken (wxDefaultSize otherwise), while nobody has changed it.
    wxSize openedSize_ = wxDefaultSize;

    wxDECLARE_EVENT_TABLE();
};
