// Notebook page NBpageDevices (being built).
#include "device/page_devices.h"

#include "images/page_background.h"

NBpageDevices::NBpageDevices(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageSand());
}

void NBpageDevices::UpdateView() {}
