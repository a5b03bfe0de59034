// The "Devices" page: a Refresh button over the list of all found devices.
// It runs the program's first device search by itself. When a search worked
// and nobody answered, the list's place says so and names the usual causes.
#pragma once

#include "core/workbench.h"
#include "ui/operation_gate.h"

#include <cstdint>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

class DeviceListCtrl;

// Sent up to the main window by the page's "Log-in settings ..." button: open
// the settings dialog (the page does not know the window's dialogs).
wxDECLARE_EVENT(EVT_OPEN_LOG_IN_SETTINGS, wxCommandEvent);

// How many devices of `registry` turned a log-in down (FTP or shell) in
// their last connection test.
int DevicesRefusingLogIn(DeviceSet& registry);

class NBpageDevices : public wxPanel {
public:
    // `bench` is the window's, and outlives the page.
    NBpageDevices(wxWindow* notebook, Workbench& bench);

    // Search and test under the page's own progress dialog.
    void RefreshDevices();
    // Called when the page becomes the selected page: no network traffic.
    void UpdateView();
    void FillDeviceList();

    DeviceListCtrl* GetDeviceList() const { return list_; }
    wxButton* GetRefreshButton() const { return refresh_; }
    wxButton* GetSearchAddressesButton() const { return searchAddresses_; }
    // Shown in the list's place after a search that nobody answered.
    wxStaticText* GetNobodyAnsweredText() const { return nobodyAnswered_; }
    // Shown under the list while a device refuses the log-in: says so and
    // leads to the settings.
    wxStaticText* GetLogInRefusedText() const { return logInRefused_; }
    wxButton* GetLogInSettingsButton() const { return logInSettings_; }

    // Below the list while devices are outside this computer's networks or
    // share one address: which, and what to do.
    wxStaticText* GetOutsideNotice() const { return outsideNotice_; }
    // Its words before they were wrapped to the page's width.
    const wxString& GetOutsideNoticeText() const { return outsideNoticeText_; }

    // The context menu of a device's row: "Give it an address in my network
    // ..." (enabled for a device outside this computer's networks or sharing
    // its address with others). Its
    // command reaches the page as a menu event with kMoveIntoMyNetworkId.
    enum { kMoveIntoMyNetworkId = wxID_HIGHEST + 300 };
    wxMenu* CreateDeviceMenu(std::int32_t serial) const;
    // Runs the menu's command for the device (the page's Refresh gate held).
    void MoveIntoMyNetwork(std::int32_t serial);

    // The size that shows the buttons and every column of the list without
    // scrolling sideways (the list's rows scroll; a few of them are counted).
    wxSize GetNeededSize() const;

protected:
    void OnInternalIdle() override;

private:
    void OnPageButton(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnSize(wxSizeEvent& event);
    void WrapLogInText();
    void OnItemRightClick(wxListEvent& event);
    // Breaks the notice's lines at the page's width (a long adapter list, a
    // larger font, a longer language).
    void WrapOutsideNotice();
    void OnDeviceMenu(wxCommandEvent& event);

    wxButton* refresh_ = nullptr;
    wxButton* searchAddresses_ = nullptr;
    DeviceListCtrl* list_ = nullptr;
    wxStaticText* nobodyAnswered_ = nullptr;
    wxStaticText* logInRefused_ = nullptr;
    wxButton* logInSettings_ = nullptr;
    wxBoxSizer* logInRow_ = nullptr;
    wxString logInText_;
    wxStaticText* outsideNotice_ = nullptr;
    wxString outsideNoticeText_;
    // The device whose row the context menu was opened on.
    std::int32_t menuSerial_ = 0;
    Workbench& bench_;
    // Socket waits run the event loop: a refresh must not start inside another.
    OperationGate gate_;

    wxDECLARE_EVENT_TABLE();
};
