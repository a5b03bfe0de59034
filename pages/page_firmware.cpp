// Notebook page NBpageFirmware (being built).
#include "pages/page_firmware.h"

#include "images/page_background.h"

NBpageFirmware::NBpageFirmware(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageBlue());
}

void NBpageFirmware::UpdateView() {}
