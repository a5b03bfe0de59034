/*
 * Builds a masked field and a hidden plain twin at the same rectangle, then a check box whose
 * toggles call Switch to swap them; ChangeValue fills both, and Shown picks one by the box's
 * state.
 */
#include "ui/password_twin.h"

void PasswordTwin::Create(PageControls& place, const wxRect& field, const wxRect& show,
                          const wxString& showText, const wxString& showTip) {
    masked_ = place.Field(field, wxTE_PASSWORD);
    plain_ = place.Field(field, 0, wxString(), WellKind::None);
    plain_->Hide();
    show_ = place.Box(show, showText, showTip);
    show_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Switch(); });
}

wxTextCtrl* PasswordTwin::Shown() const { return show_->GetValue() ? plain_ : masked_; }

void PasswordTwin::ChangeValue(const wxString& value) {
    masked_->ChangeValue(value);
    plain_->ChangeValue(value);
}

void PasswordTwin::Switch() {
    const bool show = show_->GetValue();
    wxTextCtrl* from = show ? masked_ : plain_;
    wxTextCtrl* to = show ? plain_ : masked_;
    // Copies only from the field being hidden, so edits typed since the last switch carry over.
    to->ChangeValue(from->GetValue());
    to->Enable(from->IsEnabled());
    from->Hide();
    to->Show();
}
