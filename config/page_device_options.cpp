// Notebook page NBpageDeviceOptions (being built).
#include "config/page_device_options.h"

#include "images/page_background.h"

NBpageDeviceOptions::NBpageDeviceOptions(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageBlue());
}

void NBpageDeviceOptions::UpdateView() {}
