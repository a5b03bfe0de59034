// A masked password field that can be shown on request. GTK cannot unmask a
// field, so a plain twin takes its place while "Show" is set: it sits where
// the masked one does, and the value moves across at each switch.
#pragma once

#include "ui/page_controls.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

class PasswordTwin {
public:
    // Creates the masked field at `field`, its hidden plain twin and the
    // "Show" box at `show`, in that tab order (after the label the page made
    // for them).
    void Create(PageControls& place, const wxRect& field, const wxRect& show,
                const wxString& showText, const wxString& showTip);

    wxTextCtrl* Masked() const { return masked_; }
    wxTextCtrl* Plain() const { return plain_; }
    wxCheckBox* ShowBox() const { return show_; }
    // The field the user sees now.
    wxTextCtrl* Shown() const;
    // Into both fields.
    void ChangeValue(const wxString& value);

private:
    void Switch();

    wxTextCtrl* masked_ = nullptr;
    wxTextCtrl* plain_ = nullptr;
    wxCheckBox* show_ = nullptr;
};
