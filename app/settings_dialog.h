// "Settings": the devices' FTP and shell log-in (with a test of the values as
// typed on the selected device), active FTP for a site that needs it, how many
// devices are tested at once, and the CSV separator.
//
// The test runs in a worker thread of its own under a cancel token: the
// dialog keeps painting, Cancel and OK end it at once (its sockets are shut
// down), and the worker hands its result back by CallAfter. The dialog joins
// the worker before it goes, so no result arrives at a dialog that is gone.
#pragma once

#include "session/login_check.h"
#include "settings/device_credentials.h"
#include "ui/background_work.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

class SettingsDialog : public wxDialog {
public:
    explicit SettingsDialog(wxWindow* parent);
    ~SettingsDialog() override;

    // The values as the dialog holds them. A password that could not be read
    // (a locked keyring) and whose field was left empty is the one in use.
    Settings::DeviceCredentials GetCredentials() const;
    // The log-in's fields the user changed (Settings::CredentialField bits):
    // only these are saved. An unread password counts as changed only once
    // something was typed into its field.
    unsigned ChangedCredentialFields() const;
    // Whether active FTP, the number of parallel tests or the CSV separator
    // was changed.
    bool ActiveFtpChanged() const;
    bool ParallelTestsChanged() const;
    bool CsvSeparatorChanged() const;
    bool GetActiveFtp() const { return activeFtp_->GetValue(); }
    unsigned GetParallelDeviceTests() const;
    // "", ",", ";" or "tab", as stored.
    wxString GetCsvSeparator() const;

    // Starts the log-in test of the selected device with the values typed;
    // nothing when no device is selected or a test runs.
    void StartLogInTest();
    bool IsTestRunning() const { return logInTest_.Running(); }
    // The last test's result; valid once a test has ended.
    const LogInCheck& GetLastCheck() const { return lastCheck_; }
    bool HasTestResult() const { return hasResult_; }

    // Puts `text` in the result's place, wrapped, the dialog grown to show it.
    void ShowResult(const wxString& text);

    wxTextCtrl* GetFtpUserField() const { return ftpUser_; }
    wxTextCtrl* GetFtpPasswordField() const { return ftpPassword_; }
    wxTextCtrl* GetSessionUserField() const { return sessionUser_; }
    wxTextCtrl* GetSessionPasswordField() const { return sessionPassword_; }
    wxButton* GetTestButton() const { return test_; }
    wxStaticText* GetTestResultText() const { return result_; }
    // The note on passwords that could not be read; hidden when all were.
    wxStaticText* GetUnreadNote() const { return unreadNote_; }
    wxCheckBox* GetActiveFtpBox() const { return activeFtp_; }
    wxSpinCtrl* GetParallelTestsControl() const { return parallel_; }
    wxChoice* GetCsvSeparatorChoice() const { return csvSeparator_; }

private:
    void OnTest(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTestDone(const LogInCheck& check, const wxString& device);
    void StopTest();

    wxTextCtrl* ftpUser_ = nullptr;
    wxTextCtrl* ftpPassword_ = nullptr;
    wxTextCtrl* sessionUser_ = nullptr;
    wxTextCtrl* sessionPassword_ = nullptr;
    wxButton* test_ = nullptr;
    wxStaticText* device_ = nullptr;
    wxStaticText* result_ = nullptr;
    wxStaticText* unreadNote_ = nullptr;
    wxCheckBox* activeFtp_ = nullptr;
    wxSpinCtrl* parallel_ = nullptr;
    wxChoice* csvSeparator_ = nullptr;
    int resultWidth_ = 0;
    // What the dialog showed at first, to tell what the user changed.
    Settings::DeviceCredentials shown_;
    Settings::UnreadPasswords unread_;
    bool shownActiveFtp_ = false;
    int shownParallel_ = 0;
    int shownCsvSeparator_ = 0;

    BackgroundWork logInTest_;
    LogInCheck lastCheck_;
    bool hasResult_ = false;
};

// The words of a log-in test's result: a first line about the device, then
// one line for FTP and one for the shell (translated).
wxString LogInCheckText(const LogInCheck& check, const wxString& device);

// Shows the dialog; on OK saves what changed and puts it to use (the log-in
// and the FTP mode for every later device operation, the number of parallel
// tests). Returns
// whether the user pressed OK.
bool EditSettings(wxWindow* parent);
