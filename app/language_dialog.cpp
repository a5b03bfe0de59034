// Language dialog: the small fixed size the program always had, grown just
// enough where the system's font and theme would otherwise cut an entry off.
// GTK draws list rows taller than the fixed size allows for, so "English" was
// half hidden and the list's scroll bar got less room than it needs (GTK then
// logs an assertion from its box layout).
#include "app/language_dialog.h"

#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

// The dialog is never smaller than this, so the question and the three
// names keep room around them even with a small font.
const wxSize kLeastSize(200, 150);

wxArrayString LanguageNames() {
    wxArrayString names;
    names.Add("German");
    names.Add("French");
    names.Add("English");
    return names;
}

}  // namespace

LanguageDialog::LanguageDialog(wxWindow* parent)
    : wxSingleChoiceDialog(parent, "Please choose the language:", "Language for Varimesh",
                           LanguageNames()) {
    // The real rows are known only once the list is on the screen. Start from a
    // guess of a row (the library's own guess is too small for GTK's rows) and
    // one row to spare: GTK lays out the list's scroll bar even when it is not
    // needed, and a list shorter than the bar's own minimum makes GTK complain.
    // Then the idle time measures the rows and grows the dialog where one is
    // still cut off.
    wxListBox* list = GetList();
    const int rowGuess = (list->GetCharHeight() * 5 + 3) / 4 + 2;
    list->SetMinSize(wxSize(list->GetBestSize().x,
                            std::max(list->GetBestSize().y,
                                     rowGuess * (static_cast<int>(list->GetCount()) + 1))));
    SetSize(kLeastSize);
    GetSizer()->SetSizeHints(this);
    wxSize size = GetSize();
    size.IncTo(kLeastSize);
    SetSize(size);
    Centre();
    Bind(wxEVT_IDLE, &LanguageDialog::OnFirstIdle, this);
}

void LanguageDialog::OnFirstIdle(wxIdleEvent& event) {
    event.Skip();
    wxListBox* list = GetList();
    const int shown = list->GetCountPerPage();
    const int count = static_cast<int>(list->GetCount());
    if (shown >= count || fitPasses_ >= kMaxFitPasses) {
        Unbind(wxEVT_IDLE, &LanguageDialog::OnFirstIdle, this);
        return;
    }
    // Not laid out yet, or the last resize not yet applied: look again later.
    const int height = list->GetClientSize().y;
    if (shown <= 0 || height == measuredHeight_) return;
    measuredHeight_ = height;
    // Rows on the screen are as tall as the list's height over the rows it
    // shows (rounded up, so a half row left over counts as room to spare).
    const int row = (height + shown - 1) / shown;
    ++fitPasses_;
    SetSize(GetSize() + wxSize(0, (count - shown) * row));
    Layout();
}

wxListBox* LanguageDialog::GetList() const { return static_cast<wxListBox*>(m_listbox); }
