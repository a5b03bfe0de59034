// The error box.
#include "ui/error_box.h"

#include "core/network_operation.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

// Once a window close has asked the network operations to stop, nothing is built or shown.
void ShowErrorBox(wxWindow* parent, const wxString& text, const wxString& caption,
                  ErrorBoxPlace place) {
    if (NetworkOperation::ShutdownRequested()) return;
    long style = wxOK | wxICON_ERROR;
    if (place == ErrorBoxPlace::OnTop) style |= wxSTAY_ON_TOP;
    // An empty caption falls back to the translated program name.
    wxMessageBox(text, caption.empty() ? wxString(_("Varimesh")) : caption, style, parent);
}
