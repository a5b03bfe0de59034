// The one error box of the program's windows. While the window closes, the
// operations that were running give up, and what failed because of that is
// not news: no modal box then, it would hold the close up for nothing.
#pragma once

#include <wx/string.h>

class wxWindow;

enum class ErrorBoxPlace {
    OverParent,
    // Kept above all windows: for a box shown while a progress dialog is
    // still around.
    OnTop,
};

// An error icon and one OK button; caption "Varimesh" unless given.
void ShowErrorBox(wxWindow* parent, const wxString& text,
                  const wxString& caption = wxString(),
                  ErrorBoxPlace place = ErrorBoxPlace::OverParent);
