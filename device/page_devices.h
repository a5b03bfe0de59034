// Notebook page NBpageDevices (being built).
#pragma once

#include <wx/panel.h>

class NBpageDevices : public wxPanel {
public:
    explicit NBpageDevices(wxWindow* notebook);
    void UpdateView();
};
