// The "Devices" page: a Refresh button over the list of all found devices.
// It runs the program's first device search by itself. When a search worked
// and nobody answered, the list's place says so and names the usual causes.
#pragma once

#include "ui/operation_gate.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>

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
    wxButton* GetSearchAddressesButton() const { return searchAddresses_; }
    // Shown in the list's place after a search that nobody answered.
    wxStaticText* GetNobodyAnsweredText() const { return nobodyAnswered_; }
    // The size that shows the buttons and every column of the list without
    // scrolling sideways (the list's rows scroll; a few of them are counted).
    wxSize GetNeededSize() const;

protected:
    void OnInternalIdle() override;

private:
    void OnPageButton(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);

    wxButton* refresh_ = nullptr;
    wxButton* searchAddresses_ = nullptr;
    DeviceListCtrl* list_ = nullptr;
    wxStaticText* nobodyAnswered_ = nullptr;
    // Socket waits run the event loop: a refresh must not start inside another.
    OperationGate gate_;

    wxDECLARE_EVENT_TABLE();
};
