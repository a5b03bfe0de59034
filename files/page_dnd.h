// Notebook page NBpageDnD (being built).
#pragma once

#include <wx/panel.h>

class NBpageDnD : public wxPanel {
public:
    explicit NBpageDnD(wxWindow* notebook);
    void UpdateView();
};
