// Notebook page NBpageLocalFTP (being built).
#include "pages/page_local_ftp.h"

#include "images/page_background.h"

NBpageLocalFTP::NBpageLocalFTP(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    ApplyPageLook(this, PageBlue());
}

void NBpageLocalFTP::UpdateView() {}
