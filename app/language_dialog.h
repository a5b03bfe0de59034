// The language question of the first start (and of Help > Change Language...).
#pragma once

#include <wx/choicdlg.h>

class wxListBox;

class LanguageDialog : public wxSingleChoiceDialog {
public:
    // The languages in the order the settings number them (1 German, 2 French,
    // 3 English), offered untranslated: the user may not read the current one.
    explicit LanguageDialog(wxWindow* parent);

    wxListBox* GetList() const;

private:
    void OnFirstIdle(wxIdleEvent& event);

    // A theme may round the first resize; a second look settles it.
    static constexpr int kMaxFitPasses = 3;
    int fitPasses_ = 0;
    int measuredHeight_ = -1;
};
