// Notebook page NBpageDeviceOptions (being built).
#pragma once

#include <wx/panel.h>

class NBpageDeviceOptions : public wxPanel {
public:
    explicit NBpageDeviceOptions(wxWindow* notebook);
    void UpdateView();
};
