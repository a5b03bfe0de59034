// Replace question of the drop uploads and of saving into a folder.
#include "files/yes_all_dialog.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {
// kBorder is the margin in pixels around each control, and kIconSize is the side of the square
// question icon.
constexpr int kBorder = 5;
constexpr int kIconSize = 32;
}  // namespace

wxBEGIN_EVENT_TABLE(YesAllDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, YesAllDialog::OnButton)
wxEND_EVENT_TABLE()

YesAllDialog::YesAllDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                           const wxString& details)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog"),
      message_(message),
      details_(details) {
    // The icon, the question and each button are centred with a border on all sides. The details
    // line takes only the border, so it keeps its own left-aligned layout.
    const int flags = wxALIGN_CENTER | wxALL;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* question = new wxBoxSizer(wxHORIZONTAL);
    question->Add(new wxStaticBitmap(this, wxID_ANY,
                                     wxArtProvider::GetBitmap(wxART_QUESTION, wxART_OTHER,
                                                              wxSize(kIconSize, kIconSize)),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
                  0, flags, kBorder);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL, "staticText"),
               0, flags, kBorder);
    // With no details, the question stands alone beside the icon.
    if (!details.empty()) {
        texts->Add(new wxStaticText(this, wxID_ANY, details, wxDefaultPosition, wxDefaultSize, 0,
                                    "staticText"),
                   0, wxALL, kBorder);
    }
    question->Add(texts, 0, wxALIGN_CENTER, 0);
    column->Add(question, 0, 0, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Buttons are placed left to right in the order they are made: Yes, Yes to all, No, No to all,
    // Cancel.
    auto makeButton = [&](const wxString& label) {
        auto* button = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button");
        buttons->Add(button, 0, flags, kBorder);
        return button;
    };
    yesButton_ = makeButton(_("&Yes"));
    replaceAllButton_ = makeButton(_("Yes to &all"));
    noButton_ = makeButton(_("&No"));
    skipAllButton_ = makeButton(_("No to a&ll"));
    cancelButton_ = makeButton(_("&Cancel"));
    // Enter must never replace a file: the safe answer is the default.
    noButton_->SetDefault();
    column->Add(buttons, 0, 0, 0);

    // The sizer sets the dialog's minimum size from its contents, and Fit sizes the dialog to
    // that.
    SetSizer(column);
    column->SetSizeHints(this);
    column->Fit(this);
}

int YesAllDialog::ResultFor(const wxObject* source) const {
    if (source == noButton_) return wxNO;
    if (source == yesButton_) return wxYES;
    if (source == replaceAllButton_) return REPLACE_ALL;
    if (source == skipAllButton_) return SKIP_ALL;
    if (source == cancelButton_) return wxCANCEL;
    return wxID_NONE;
}

void YesAllDialog::OnButton(wxCommandEvent& event) {
    const int result = ResultFor(event.GetEventObject());
    // A click from any other control is skipped so it can be handled further, and the dialog stays
    // open.
    if (result == wxID_NONE) {
        event.Skip();
        return;
    }
    EndModal(result);
}

wxString YesAllDialog::Describe(const wxString& name, long long size, const wxString& date) {
    wxString text = name;
    // A negative size means the size is unknown, so it is left out. Example: 1258291 bytes give
    // "BOOT.BIN, 1.2 MiB (1258291 B)".
    if (size >= 0) {
        text += ", " + wxFileName::GetHumanReadableSize(wxULongLong(static_cast<unsigned long long>(size)),
                                                       "0 B", 1, wxSIZE_CONV_IEC);
        // The exact count as well: two versions of a program often differ by
        // a few bytes.
        text += wxString::Format(" (%lld B)", size);
    }
    // An empty date adds nothing, not even the comma.
    if (!date.empty()) text += ", " + date;
    return text;
}
