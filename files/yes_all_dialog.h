// YesAllDialog: the question whether to replace a file that exists on the
// device, with an answer for all further files of the drop.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>

class YesAllDialog : public wxDialog {
public:
    // Modal results besides wxNO, wxYES and wxCANCEL.
    enum { REPLACE_ALL = 99 };

    YesAllDialog(wxWindow* parent, const wxString& message, const wxString& caption);

    const wxString& GetMessage() const { return message_; }
    // The modal result a click on `source` ends the dialog with, wxID_NONE
    // for anything but the four buttons.
    int ResultFor(const wxObject* source) const;
    wxButton* GetNoButton() const { return noButton_; }
    wxButton* GetYesButton() const { return yesButton_; }
    wxButton* GetReplaceAllButton() const { return replaceAllButton_; }
    wxButton* GetCancelButton() const { return cancelButton_; }

private:
    void OnButton(wxCommandEvent& event);

    wxButton* noButton_ = nullptr;
    wxButton* yesButton_ = nullptr;
    wxButton* replaceAllButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    wxString message_;

    wxDECLARE_EVENT_TABLE();
};
