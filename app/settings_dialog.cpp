// The settings dialog.
#include "app/settings_dialog.h"

#include "core/device_info.h"
#include "ftp/device_ftp_session.h"
#include "session/connection_check.h"
#include "settings/settings.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>

namespace {

// Wide enough for a user name or password of any device; the fields scroll
// beyond it.
constexpr int kFieldWidthDip = 200;
// The result lines wrap at the width of the log-in box, and at least here.
constexpr int kLeastResultWidthDip = 360;
constexpr int kGapDip = 6;

// The stored CSV separators in the order of the choice's entries.
const char* const kCsvSeparators[] = {"", ",", ";", "\t"};

wxString FtpLine(DeviceFtpResult result) {
    switch (result) {
    case DeviceFtpResult::Connected: return _("FTP: log-in accepted.");
    case DeviceFtpResult::LogInRefused:
        return _("FTP: log-in refused. Check the FTP user name and password.");
    case DeviceFtpResult::NoServer:
        return _("FTP: the device's FTP server does not answer (port 21).");
    case DeviceFtpResult::TimedOut: return _("FTP: the server stopped answering during the log-in.");
    case DeviceFtpResult::NoClient:
        return _("FTP: this computer could not open a connection. Close other programs and try "
                 "again.");
    case DeviceFtpResult::Cancelled: return _("FTP: cancelled.");
    }
    return wxEmptyString;
}

wxString ShellLine(SessionResult result) {
    switch (result) {
    case SessionResult::Ok: return _("Shell: log-in accepted.");
    case SessionResult::LogInRefused:
        return _("Shell: log-in refused. Check the shell user name and password.");
    case SessionResult::ProbeFailed:
    case SessionResult::ConnectFailed:
        return _("Shell: the device's shell does not answer (port 23).");
    case SessionResult::UserRefused:
        return _("Shell: the device did not take the user name; another user may be logged in. "
                 "Try again in a minute.");
    case SessionResult::TimedOut:
        return _("Shell: the device stopped answering during the log-in.");
    case SessionResult::Cancelled: return _("Shell: cancelled.");
    default: break;
    }
    // TRANSLATORS: %s names the step of the log-in that failed (not translated).
    return wxString::Format(_("Shell: the log-in did not complete (%s). Try again."),
                            ToString(result));
}

wxString DeviceText(const DeviceInfo& device) {
    return wxString::Format("%s (%s)", device.serialText, device.ipAddress);
}

}  // namespace

wxString LogInCheckText(const LogInCheck& check, const wxString& device) {
    const bool ftpOk = check.ftp == DeviceFtpResult::Connected;
    const bool shellOk = check.shell == SessionResult::Ok;
    const bool refused = check.ftp == DeviceFtpResult::LogInRefused ||
                         check.shell == SessionResult::LogInRefused;
    const bool ftpSilent = check.ftp == DeviceFtpResult::NoServer;
    const bool shellSilent =
        check.shell == SessionResult::ProbeFailed || check.shell == SessionResult::ConnectFailed;
    wxString first;
    if (ftpOk && shellOk) {
        first = wxString::Format(_("Both log-ins work on %s."), device);
    } else if (refused) {
        first = wxString::Format(_("Log-in refused by %s."), device);
    } else if (ftpSilent && shellSilent) {
        first = wxString::Format(_("%s is not reachable: check that it is switched on and "
                                   "connected, and search the devices again."),
                                 device);
    } else {
        first = wxString::Format(_("Log-in test of %s:"), device);
    }
    return first + "\n" + FtpLine(check.ftp) + "\n" + ShellLine(check.shell);
}

SettingsDialog::SettingsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "settingsDialog") {
    const Settings::DeviceCredentials current = Settings::CurrentDeviceCredentials();
    shown_ = current;
    unread_ = Settings::CurrentUnreadPasswords();
    wxConfigBase* config = wxConfigBase::Get(false);
    const int gap = FromDIP(kGapDip);
    const wxString where =
        Settings::SystemSecretStore().IsAvailable()
            ? _("The passwords are kept in this computer's secret store (keyring).")
            : _("This computer offers no secret store: the passwords are kept in the settings "
                "file, readable by you only.");

    auto* top = new wxBoxSizer(wxVERTICAL);
    // A bold heading over each part, its controls indented below it (no
    // framed groups: GTK draws a frame's border a pixel larger than the
    // library reckons at some scales, and the parts would overlap).
    const auto addPart = [&](const wxString& heading) {
        auto* title = new wxStaticText(this, wxID_ANY, heading);
        title->SetFont(title->GetFont().Bold());
        top->Add(title, 0, wxLEFT | wxRIGHT | wxTOP, 2 * gap);
        auto* part = new wxBoxSizer(wxVERTICAL);
        top->Add(part, 0, wxEXPAND | wxLEFT, 4 * gap);
        return part;
    };

    // The devices' log-in.
    wxBoxSizer* logIn = addPart(_("Device log-in"));
    auto* grid = new wxFlexGridSizer(2, gap, 2 * gap);
    grid->AddGrowableCol(1, 1);
    const auto addField = [&](const wxString& label, const wxString& value, long style,
                              const char* name) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxDefaultSize,
                                     style, wxDefaultValidator, name);
        // At least one line of the field's font: with a larger text setting
        // the toolkit's own answer is a few pixels short.
        const int line = field->GetTextExtent("Xg").y + FromDIP(2);
        field->SetMinSize(
            wxSize(FromDIP(kFieldWidthDip), std::max(field->GetBestSize().y, line)));
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    // A password the secret store could not give is not shown as the factory
    // value that stands in for it: its field stays empty, and only what the
    // user types into it replaces the stored one.
    ftpUser_ = addField(_("&FTP user name:"), current.ftpUser, 0, "ftpUser");
    ftpPassword_ = addField(_("FTP pass&word:"), unread_.ftp ? wxString() : current.ftpPassword,
                            wxTE_PASSWORD, "ftpPassword");
    sessionUser_ = addField(_("S&hell user name:"), current.sessionUser, 0, "sessionUser");
    sessionPassword_ =
        addField(_("Shell passw&ord:"), unread_.session ? wxString() : current.sessionPassword,
                 wxTE_PASSWORD, "sessionPassword");
    logIn->Add(grid, 0, wxEXPAND | wxRIGHT | wxTOP, 2 * gap);
    wxString unreadText;
    if (unread_.ftp && unread_.session) {
        unreadText = _("The passwords kept in the secret store could not be read (the keyring may "
                       "be locked): their fields are empty. Leave them empty to keep the stored "
                       "passwords, or type new ones.");
    } else if (unread_.ftp) {
        unreadText = _("The FTP password kept in the secret store could not be read (the keyring "
                       "may be locked): its field is empty. Leave it empty to keep the stored "
                       "password, or type a new one.");
    } else if (unread_.session) {
        unreadText = _("The shell password kept in the secret store could not be read (the "
                       "keyring may be locked): its field is empty. Leave it empty to keep the "
                       "stored password, or type a new one.");
    }
    for (wxTextCtrl* field : {unread_.ftp ? ftpPassword_ : nullptr,
                              unread_.session ? sessionPassword_ : nullptr}) {
        // TRANSLATORS: shown in an empty password field whose stored value
        // could not be read.
        if (field != nullptr) field->SetHint(_("unknown (not read)"));
    }
    // Filled once the dialog's width is known, as the text below.
    unreadNote_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, 0, "unreadPasswordsNote");
    logIn->Add(unreadNote_, 0, wxTOP | wxBOTTOM, gap);
    unreadNote_->Show(!unreadText.empty());

    // Filled once the dialog's width is known: it wraps at that width.
    auto* whereText = new wxStaticText(this, wxID_ANY, wxEmptyString);
    logIn->Add(whereText, 0, wxTOP | wxBOTTOM, gap);
    // A store that could not be read (a locked keyring) no longer counts as
    // available in this run: the note above says what is the matter instead
    // of "no secret store".
    whereText->Show(!unread_.Any());

    auto* testRow = new wxBoxSizer(wxHORIZONTAL);
    test_ = new wxButton(this, wxID_ANY, _("&Test on the selected device"), wxDefaultPosition,
                         wxDefaultSize, 0, wxDefaultValidator, "testButton");
    testRow->Add(test_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * gap);
    const DeviceInfo* selected = FindCurrentDevice();
    device_ = new wxStaticText(
        this, wxID_ANY,
        selected ? wxString::Format(_("Selected device: %s"), DeviceText(*selected))
                 : _("No device selected: select one in the Devices list first."));
    testRow->Add(device_, 1, wxALIGN_CENTER_VERTICAL);
    test_->Enable(selected != nullptr);
    logIn->Add(testRow, 0, wxEXPAND | wxRIGHT, 2 * gap);
    result_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               0, "testResult");
    logIn->Add(result_, 0, wxEXPAND | wxTOP | wxRIGHT, gap);

    // Active FTP: off unless a site's servers cannot take passive data
    // connections, since a firewall (Windows' own, on a network it files as
    // Public) refuses the connections the servers open back to us.
    wxBoxSizer* ftp = addPart(_("FTP data connections"));
    shownActiveFtp_ = PreferredFtpTransferMode() == FtpTransferMode::kActive;
    activeFtp_ = new wxCheckBox(this, wxID_ANY,
                                _("&Active mode (the server connects back to this computer)"),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "activeFtp");
    activeFtp_->SetValue(shownActiveFtp_);
    ftp->Add(activeFtp_, 0, wxRIGHT | wxTOP, 2 * gap);
    const wxString activeText =
        _("Only for a site whose FTP servers need it. In active mode the devices and the "
          "workstation's FTP server open the data connections to this computer, which a firewall "
          "may block (Windows' own does on a Public network).");
    // Filled once the dialog's width is known, as the texts above.
    auto* activeNote = new wxStaticText(this, wxID_ANY, wxEmptyString);
    ftp->Add(activeNote, 0, wxTOP, gap);

    // The connection test.
    wxBoxSizer* tests = addPart(_("Connection test"));
    auto* testsRow = new wxBoxSizer(wxHORIZONTAL);
    testsRow->Add(new wxStaticText(this, wxID_ANY, _("&Devices tested at once:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    const unsigned stored = config ? Settings::ParallelDeviceTests(*config) : 0;
    shownParallel_ = static_cast<int>(std::min(stored, kMostParallelDeviceTests));
    parallel_ = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 0, static_cast<int>(kMostParallelDeviceTests),
                               shownParallel_, "parallelTests");
    testsRow->Add(parallel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    testsRow->Add(new wxStaticText(this, wxID_ANY, _("0: as many as this computer can")), 1,
                  wxALIGN_CENTER_VERTICAL);
    tests->Add(testsRow, 0, wxEXPAND | wxRIGHT | wxTOP, 2 * gap);

    // Saved reports.
    wxBoxSizer* reports = addPart(_("Reports"));
    auto* csvRow = new wxBoxSizer(wxHORIZONTAL);
    csvRow->Add(new wxStaticText(this, wxID_ANY, _("CSV s&eparator:")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    wxArrayString separators;
    // TRANSLATORS: the CSV separator follows the program's language (";" in
    // German and French, "," otherwise).
    separators.Add(_("By language"));
    separators.Add(_("Comma (,)"));
    separators.Add(_("Semicolon (;)"));
    separators.Add(_("Tab"));
    csvSeparator_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, separators, 0,
                                 wxDefaultValidator, "csvSeparator");
    const wxString csv = config ? Settings::CsvSeparator(*config) : wxString();
    int selection = 0;
    for (int i = 0; i < static_cast<int>(WXSIZEOF(kCsvSeparators)); ++i) {
        if (csv == kCsvSeparators[i]) selection = i;
    }
    csvSeparator_->SetSelection(selection);
    shownCsvSeparator_ = selection;
    csvRow->Add(csvSeparator_, 0, wxALIGN_CENTER_VERTICAL);
    reports->Add(csvRow, 0, wxEXPAND | wxRIGHT | wxTOP, 2 * gap);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 2 * gap);
    SetSizerAndFit(top);
    // The longer texts wrap at the width the rest gives the dialog (and at
    // least here) instead of widening it past the screen.
    resultWidth_ = std::max(FromDIP(kLeastResultWidthDip), grid->GetSize().x);
    whereText->SetLabel(where);
    whereText->Wrap(resultWidth_);
    unreadNote_->SetLabel(unreadText);
    unreadNote_->Wrap(resultWidth_);
    activeNote->SetLabel(activeText);
    activeNote->Wrap(resultWidth_);
    Fit();
    SetMinSize(GetSize());
    Centre();

    test_->Bind(wxEVT_BUTTON, &SettingsDialog::OnTest, this);
    Bind(wxEVT_BUTTON, &SettingsDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, &SettingsDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &SettingsDialog::OnClose, this);
    ftpUser_->SetFocus();
}

SettingsDialog::~SettingsDialog() { StopTest(); }

Settings::DeviceCredentials SettingsDialog::GetCredentials() const {
    Settings::DeviceCredentials typed{ftpUser_->GetValue(), ftpPassword_->GetValue(),
                                      sessionUser_->GetValue(), sessionPassword_->GetValue()};
    if (unread_.ftp && typed.ftpPassword.empty()) typed.ftpPassword = shown_.ftpPassword;
    if (unread_.session && typed.sessionPassword.empty())
        typed.sessionPassword = shown_.sessionPassword;
    return typed;
}

unsigned SettingsDialog::ChangedCredentialFields() const {
    unsigned fields = 0;
    if (ftpUser_->GetValue() != shown_.ftpUser) fields |= Settings::kFtpUserField;
    if (unread_.ftp ? !ftpPassword_->GetValue().empty()
                    : ftpPassword_->GetValue() != shown_.ftpPassword)
        fields |= Settings::kFtpPasswordField;
    if (sessionUser_->GetValue() != shown_.sessionUser) fields |= Settings::kSessionUserField;
    if (unread_.session ? !sessionPassword_->GetValue().empty()
                        : sessionPassword_->GetValue() != shown_.sessionPassword)
        fields |= Settings::kSessionPasswordField;
    return fields;
}

bool SettingsDialog::ActiveFtpChanged() const {
    return activeFtp_->GetValue() != shownActiveFtp_;
}

bool SettingsDialog::ParallelTestsChanged() const {
    return parallel_->GetValue() != shownParallel_;
}

bool SettingsDialog::CsvSeparatorChanged() const {
    return csvSeparator_->GetSelection() != shownCsvSeparator_;
}

unsigned SettingsDialog::GetParallelDeviceTests() const {
    return static_cast<unsigned>(std::max(0, parallel_->GetValue()));
}

wxString SettingsDialog::GetCsvSeparator() const {
    const int selection = csvSeparator_->GetSelection();
    if (selection < 0 || selection >= static_cast<int>(WXSIZEOF(kCsvSeparators))) return "";
    return kCsvSeparators[selection];
}

void SettingsDialog::StartLogInTest() {
    if (logInTest_.Running()) return;
    const DeviceInfo* selected = FindCurrentDevice();
    if (selected == nullptr) return;
    const Settings::DeviceCredentials typed = GetCredentials();
    const DeviceLogIn logIn{typed.ftpUser, typed.ftpPassword, typed.sessionUser,
                            typed.sessionPassword};
    const wxString host = selected->ipAddress;
    const wxString device = DeviceText(*selected);
    const bool started = logInTest_.Start([this, host, logIn, device] {
        const LogInCheck check = CheckDeviceLogIns(host, logIn);
        CallAfter([this, check, device] { OnTestDone(check, device); });
    });
    if (!started) {
        ShowResult(_("The test could not be started: this computer has no room for another "
                     "thread. Close other programs and try again."));
        return;
    }
    hasResult_ = false;
    test_->Disable();
    ShowResult(wxString::Format(_("Testing the log-in on %s ..."), device));
}

void SettingsDialog::OnTestDone(const LogInCheck& check, const wxString& device) {
    // A test that was stopped has already been joined; its result is void.
    if (!logInTest_.Running()) return;
    logInTest_.Join();
    lastCheck_ = check;
    hasResult_ = true;
    test_->Enable(FindCurrentDevice() != nullptr);
    ShowResult(LogInCheckText(check, device));
}

void SettingsDialog::StopTest() {
    // Shuts the worker's sockets: it returns within moments.
    logInTest_.Stop();
}

void SettingsDialog::ShowResult(const wxString& text) {
    result_->SetLabel(text);
    result_->Wrap(resultWidth_);
    // Grows (never shrinks) to show every line.
    Layout();
    wxSize size = GetSize();
    size.IncTo(GetBestSize());
    if (size != GetSize()) SetSize(size);
}

void SettingsDialog::OnTest(wxCommandEvent&) { StartLogInTest(); }

void SettingsDialog::OnOk(wxCommandEvent& event) {
    StopTest();
    event.Skip();
}

void SettingsDialog::OnCancel(wxCommandEvent& event) {
    StopTest();
    event.Skip();
}

void SettingsDialog::OnClose(wxCloseEvent& event) {
    StopTest();
    event.Skip();
}

bool EditSettings(wxWindow* parent) {
    SettingsDialog dialog(parent);
    if (dialog.ShowModal() != wxID_OK) return false;
    wxConfigBase* config = wxConfigBase::Get(false);
    // Only what the user changed is written: a field left alone keeps what
    // the file and the store hold, and a password the store could not give
    // (a locked keyring) is never replaced by the factory value standing in
    // for it, nor deleted along with it.
    const unsigned changed = dialog.ChangedCredentialFields();
    if (changed != 0) {
        const Settings::DeviceCredentials typed = dialog.GetCredentials();
        if (config != nullptr)
            Settings::SaveDeviceCredentials(*config, Settings::SystemSecretStore(), typed,
                                            changed);
        Settings::UseDeviceCredentials(typed);
        // A password typed now is known again.
        Settings::UnreadPasswords unread = Settings::CurrentUnreadPasswords();
        if (changed & Settings::kFtpPasswordField) unread.ftp = false;
        if (changed & Settings::kSessionPasswordField) unread.session = false;
        Settings::SetCurrentUnreadPasswords(unread);
    }
    if (dialog.ActiveFtpChanged()) {
        // Every FTP session made from now on takes it; one under way keeps
        // the mode it started with.
        const bool active = dialog.GetActiveFtp();
        SetPreferredFtpTransferMode(active ? FtpTransferMode::kActive
                                           : FtpTransferMode::kPassive);
        if (config != nullptr) Settings::SetActiveFtp(*config, active);
    }
    if (dialog.ParallelTestsChanged()) {
        const unsigned parallel = dialog.GetParallelDeviceTests();
        SetParallelDeviceTests(parallel);
        if (config != nullptr) Settings::SetParallelDeviceTests(*config, parallel);
    }
    if (dialog.CsvSeparatorChanged() && config != nullptr)
        Settings::SetCsvSeparator(*config, dialog.GetCsvSeparator());
    return true;
}
