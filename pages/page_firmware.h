// Notebook page NBpageFirmware (being built).
#pragma once

#include <wx/panel.h>

class NBpageFirmware : public wxPanel {
public:
    explicit NBpageFirmware(wxWindow* notebook);
    void UpdateView();
};
