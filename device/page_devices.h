// The "Devices" page: a Refresh button over the list of all found devices.
// It runs the program's first device search by itself.
#pragma once

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

class DeviceListCtrl;

// The first search has not run yet (cleared when the Devices page first idles).
extern bool firstRefreshPending;

class NBpageDevices : public wxPanel {
public:
    explicit NBpageDevices(wxWindow* notebook);

    // Search and test under the page's own progress dialog.
    void RefreshDevices();
    // Called when the page becomes the selected page: no network traffic.
    void UpdateView();
    void FillDeviceList();

    DeviceListCtrl* GetDeviceList() const { return list_; }
    wxButton* GetRefreshButton() const { return refresh_; }

protected:
    void OnInternalIdle() override;

private:
    void OnPageButton(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);

    wxButton* refresh_ = nullptr;
    DeviceListCtrl* list_ = nullptr;
    // Socket waits run the event loop: a refresh must not start inside another.
    bool refreshing_ = false;

    wxDECLARE_EVENT_TABLE();
};
