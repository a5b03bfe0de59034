// Notebook page NBpageLocalFTP (being built).
#pragma once

#include <wx/panel.h>

class NBpageLocalFTP : public wxPanel {
public:
    explicit NBpageLocalFTP(wxWindow* notebook);
    void UpdateView();
};
