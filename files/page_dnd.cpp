// Notebook page NBpageDnD (being built).
#include "files/page_dnd.h"

#include "images/page_background.h"

NBpageDnD::NBpageDnD(wxWindow* notebook)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {
    // Only the page's look is set here, so every control pointer is still null.
    ApplyPageLook(this, PageBlue());
}

void NBpageDnD::UpdateView() {}
