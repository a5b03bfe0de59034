// YesAllDialog: the question whether to replace a file that exists, with an
// answer for all further files of the same transfer, and the name, size and
// date of both versions so the technician can tell which one to keep.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>

class YesAllDialog : public wxDialog {
public:
    // Modal results besides wxYES, wxNO and wxCANCEL.
    enum { REPLACE_ALL = 99, SKIP_ALL = 98 };

    // `details` (may be empty) is shown under the question: the two versions.
    YesAllDialog(wxWindow* parent, const wxString& message, const wxString& caption,
                 const wxString& details = wxString());

    const wxString& GetMessage() const { return message_; }
    const wxString& GetDetails() const { return details_; }
    // The modal result a click on `source` ends the dialog with, wxID_NONE
    // for anything but the five buttons.
    int ResultFor(const wxObject* source) const;
    wxButton* GetYesButton() const { return yesButton_; }
    wxButton* GetReplaceAllButton() const { return replaceAllButton_; }
    wxButton* GetNoButton() const { return noButton_; }
    wxButton* GetSkipAllButton() const { return skipAllButton_; }
    wxButton* GetCancelButton() const { return cancelButton_; }

    // One version's line of the details: "BOOT.BIN, 1.2 MiB, Dec 13 12:36";
    // an unknown size (negative) or date is left out.
    static wxString Describe(const wxString& name, long long size, const wxString& date);

private:
    void OnButton(wxCommandEvent& event);

    wxButton* yesButton_ = nullptr;
    wxButton* replaceAllButton_ = nullptr;
    wxButton* noButton_ = nullptr;
    wxButton* skipAllButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
    wxString message_;
    wxString details_;

    wxDECLARE_EVENT_TABLE();
};
