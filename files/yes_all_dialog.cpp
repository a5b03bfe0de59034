// Replace question of the drop uploads.
#include "files/yes_all_dialog.h"

#include <wx/artprov.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {
constexpr int kBorder = 5;
constexpr int kIconSize = 32;
}  // namespace

wxBEGIN_EVENT_TABLE(YesAllDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, YesAllDialog::OnButton)
wxEND_EVENT_TABLE()

YesAllDialog::YesAllDialog(wxWindow* parent, const wxString& message, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      message_(message) {
    const int flags = wxALIGN_CENTER | wxALL;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* question = new wxBoxSizer(wxHORIZONTAL);
    question->Add(new wxStaticBitmap(this, wxID_ANY,
                                     wxArtProvider::GetBitmap(wxART_QUESTION, wxART_OTHER,
                                                              wxSize(kIconSize, kIconSize)),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
                  0, flags, kBorder);
    question->Add(new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL, "staticText"),
                  0, flags, kBorder);
    column->Add(question, 0, 0, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto makeButton = [&](const wxString& label) {
        auto* button = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button");
        buttons->Add(button, 0, flags, kBorder);
        return button;
    };
    noButton_ = makeButton(_("&No"));
    yesButton_ = makeButton(_("&Yes"));
    replaceAllButton_ = makeButton(_("Yes, &replace all"));
    cancelButton_ = makeButton(_("&Cancel"));
    column->Add(buttons, 0, 0, 0);

    SetSizer(column);
    column->SetSizeHints(this);
    column->Fit(this);
}

int YesAllDialog::ResultFor(const wxObject* source) const {
    if (source == noButton_) return wxNO;
    if (source == yesButton_) return wxYES;
    if (source == replaceAllButton_) return REPLACE_ALL;
    if (source == cancelButton_) return wxCANCEL;
    return wxID_NONE;
}

void YesAllDialog::OnButton(wxCommandEvent& event) {
    const int result = ResultFor(event.GetEventObject());
    if (result == wxID_NONE) {
        event.Skip();
        return;
    }
    EndModal(result);
}
