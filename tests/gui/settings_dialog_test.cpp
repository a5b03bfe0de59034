// The settings dialog against two simulated devices: one whose site has its
// own log-in, and one that answers on neither port (until a test gives it a
// shell that sends a byte a second). The Devices page points at the dialog while a device
// refuses the log-in; the dialog's test tells refused, accepted and not
// reachable apart with the values as typed; Cancel ends a running test at
// once; OK puts the log-in to use and keeps it (here, without a secret store,
// in the owner-only settings file).
#include "app/my_frame.h"
#include "app/settings_dialog.h"
#include "core/device_info.h"
#include "device/device_list_ctrl.h"
#include "ftp/device_ftp_session.h"
#include "pages/page_devices.h"
#include "session/connection_check.h"
#include "settings/device_credentials.h"
#include "settings/settings.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"
#include "tests/support/stopwatch.h"

#include <wx/config.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>

namespace {

constexpr int kSiteRow = 0;     // serial 1
constexpr int kOffRow = 1;      // serial 2
// A test of a device that answers ends well within the session's time-outs.
constexpr int kTestEndsMs = 30000;

// The settings dialog, answered by a function that works it as a user would.
class ExpectSettings : public wxExpectModalBase<SettingsDialog, ExpectSettings> {
public:
    explicit ExpectSettings(std::function<int(SettingsDialog*)> work) : work_(std::move(work)) {}

protected:
    int OnInvoked(SettingsDialog* dialog) const override { return work_(dialog); }

private:
    std::function<int(SettingsDialog*)> work_;
};

wxString SettingsFileText() {
    wxFFile file(wxGetHomeDir() + "/.Varimesh", "r");
    wxString text;
    if (file.IsOpened()) file.ReadAll(&text);
    return text;
}

// Types the log-in into the dialog's fields, as a user would.
void Type(SettingsDialog* dialog, const Settings::DeviceCredentials& logIn) {
    dialog->GetFtpUserField()->SetValue(logIn.ftpUser);
    dialog->GetFtpPasswordField()->SetValue(logIn.ftpPassword);
    dialog->GetSessionUserField()->SetValue(logIn.sessionUser);
    dialog->GetSessionPasswordField()->SetValue(logIn.sessionPassword);
}

// Clicks the test button and waits for its result (which a refused port
// gives before the click has been handled to its end).
bool RunTest(SettingsDialog* dialog) {
    Click(dialog->GetTestButton());
    return WaitFor([dialog] { return !dialog->IsTestRunning() && dialog->HasTestResult(); },
                   kTestEndsMs);
}

const Settings::DeviceCredentials kSiteLogIn{"site", "f-geheim", "site", "s-geheim"};

class SettingsDialogTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() { OpenAfterFirstRefresh(0); }

    static NBpageDevices* Page() { return frame_->GetDevicesPage(); }

    static void Select(int row) {
        Page()->GetDeviceList()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        PumpEvents();
    }

    static void Refresh() {
        progress_.clear();
        Click(Page()->GetRefreshButton());
        ASSERT_TRUE(Done(progress_));
    }
};

}  // namespace

TEST_F(SettingsDialogTest, RefusedLogInLeadsToTheDialogWhoseTestTellsEachOutcome) {
    ASSERT_EQ(Page()->GetDeviceList()->GetItemCount(), 2);
    const DeviceInfo* site = devices.Find(1);
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->ftpLoginFailed);
    EXPECT_TRUE(site->sessionLogInRefused) << "the shell said no, not the network";
    EXPECT_FALSE(devices.Find(2)->sessionLogInRefused) << "a closed port refuses nothing";
    ASSERT_TRUE(Page()->GetLogInRefusedText()->IsShownOnScreen());
    if (ScreenshotLanguage() == "en") {
        EXPECT_TRUE(Page()->GetLogInRefusedText()->GetLabel().Contains("File > Settings"))
            << Page()->GetLogInRefusedText()->GetLabel();
    }
    EXPECT_TRUE(Page()->GetLogInRefusedText()->GetLabel().StartsWith("1 "))
        << Page()->GetLogInRefusedText()->GetLabel();
    SaveScreenshotFor("devices_log_in_refused");

    Select(kSiteRow);
    wxTEST_DIALOG(
        Click(Page()->GetLogInSettingsButton()), ExpectSettings([](SettingsDialog* dialog) {
            EXPECT_EQ(dialog->GetCredentials().ftpUser, kFactoryFtpUser) << "what is in use";
            EXPECT_TRUE(dialog->GetTestButton()->IsEnabled());

            // The factory log-in, refused by both servers.
            EXPECT_TRUE(RunTest(dialog));
            EXPECT_EQ(dialog->GetLastCheck().ftp, DeviceFtpResult::LogInRefused);
            EXPECT_EQ(dialog->GetLastCheck().shell, SessionResult::LogInRefused);
            const wxString refused = dialog->GetTestResultText()->GetLabel();
            EXPECT_TRUE(refused.Contains(_("FTP: log-in refused. Check the FTP user name and "
                                           "password.")))
                << refused;
            EXPECT_TRUE(refused.Contains(_("Shell: log-in refused. Check the shell user name and "
                                           "password.")))
                << refused;

            // Only the shell's password wrong: FTP is told apart from the shell.
            Type(dialog, {"site", "f-geheim", "site", "falsch"});
            EXPECT_TRUE(RunTest(dialog));
            EXPECT_EQ(dialog->GetLastCheck().ftp, DeviceFtpResult::Connected);
            EXPECT_EQ(dialog->GetLastCheck().shell, SessionResult::LogInRefused);

            // The site's log-in, as typed and not saved yet, works.
            Type(dialog, kSiteLogIn);
            EXPECT_TRUE(RunTest(dialog));
            EXPECT_EQ(dialog->GetLastCheck().ftp, DeviceFtpResult::Connected);
            EXPECT_EQ(dialog->GetLastCheck().shell, SessionResult::Ok);
            EXPECT_TRUE(dialog->GetTestResultText()->GetLabel().StartsWith(
                wxString(_("Both log-ins work on %s.")).BeforeFirst('%')))
                << dialog->GetTestResultText()->GetLabel();
            EXPECT_FALSE(dialog->GetTestResultText()->GetLabel().Contains("geheim"))
                << "no password is shown";
            EXPECT_EQ(ftpUser, kFactoryFtpUser) << "nothing used before OK";
            dialog->GetParallelTestsControl()->SetValue(4);
            dialog->GetCsvSeparatorChoice()->SetSelection(3);
            return wxID_OK;
        }));
    EXPECT_EQ(Settings::CurrentDeviceCredentials().ftpPassword, kSiteLogIn.ftpPassword);
    EXPECT_EQ(Settings::CurrentDeviceCredentials().sessionPassword, kSiteLogIn.sessionPassword);
    EXPECT_EQ(ParallelDeviceTests(), 4u);
    const wxString file = SettingsFileText();
    EXPECT_TRUE(file.Contains("FtpUser=site")) << file;
    EXPECT_TRUE(file.Contains("SessionPassword=s-geheim")) << "no store here: the file" << file;
    EXPECT_TRUE(file.Contains("ParallelDeviceTests=4")) << file;
    EXPECT_TRUE(file.Contains("CsvSeparator=tab")) << file;
    struct stat st {};
    ASSERT_EQ(stat((wxGetHomeDir() + "/.Varimesh").utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The next connection test logs in with it: nobody refuses any more.
    Refresh();
    EXPECT_FALSE(devices.Find(1)->ftpLoginFailed);
    EXPECT_FALSE(devices.Find(1)->sessionFailed);
    EXPECT_FALSE(Page()->GetLogInRefusedText()->IsShownOnScreen());

    // A device that answers on neither port is not reachable, whatever the
    // log-in; Cancel keeps what is in use.
    Select(kOffRow);
    wxCommandEvent fromMenu(wxEVT_MENU, ID_SETTINGS);
    wxTEST_DIALOG(frame_->ProcessWindowEvent(fromMenu), ExpectSettings([](SettingsDialog* dialog) {
                      EXPECT_EQ(dialog->GetCredentials().ftpPassword, kSiteLogIn.ftpPassword);
                      EXPECT_EQ(dialog->GetCsvSeparator(), "\t");
                      EXPECT_TRUE(RunTest(dialog));
                      EXPECT_EQ(dialog->GetLastCheck().ftp, DeviceFtpResult::NoServer);
                      EXPECT_EQ(dialog->GetLastCheck().shell, SessionResult::ProbeFailed);
                      EXPECT_TRUE(dialog->GetTestResultText()->GetLabel().Contains(
                          _("FTP: the device's FTP server does not answer (port 21).")))
                          << dialog->GetTestResultText()->GetLabel();
                      Type(dialog, Settings::FactoryDeviceCredentials());
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(ftpPassword, kSiteLogIn.ftpPassword);
}

// A shell that sends a byte a second holds the log-in for its whole time-out;
// Cancel ends the test at once and the dialog goes.
TEST_F(SettingsDialogTest, CancelEndsARunningTestAtOnce) {
    const vmlan::ScopedDeviceConfig slow("Off", {{"shell", "\"on\""},
                                                 {"shell_byte_delay_ms", "1000"}});
    ASSERT_TRUE(slow.ok());
    const std::size_t from = vmlan::LogSize("Off");
    Select(kOffRow);
    SettingsDialog dialog(frame_);
    dialog.Show();
    Click(dialog.GetTestButton());
    ASSERT_TRUE(dialog.IsTestRunning());
    EXPECT_FALSE(dialog.GetTestButton()->IsEnabled()) << "one test at a time";
    // The probe's connection and then the log-in's: the log-in is under way,
    // and its greeting alone takes the shell half a minute.
    const auto shellConnections = [from] {
        int count = 0;
        for (const std::string& line : vmlan::LogEvents("Off", "tcp_accept", from)) {
            if (vmlan::JsonLiteral(line, "port") == "23") ++count;
        }
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return shellConnections() >= 2; }, 15000))
        << "the log-in never connected";
    ASSERT_TRUE(dialog.IsTestRunning());
    Stopwatch watch;
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(dialog.FindWindow(wxID_CANCEL));
    dialog.ProcessWindowEvent(cancel);
    EXPECT_FALSE(dialog.IsTestRunning());
    EXPECT_LT(watch.Seconds(), 3.0) << "the worker's sockets were shut at once";
    PumpEvents();
    EXPECT_FALSE(dialog.HasTestResult()) << "a cancelled test tells nothing";
    EXPECT_TRUE(vmlan::WaitConnectionsClosed("Off", from)) << "no connection is left open";
}

// The shell password lives in a secret store this run cannot read (a locked
// keyring; here there is no store at all): the dialog shows its field empty
// with a note, never the factory value standing in for it, and a change of
// another field writes that field alone. The stored password and the note
// that it is in the store stay; typing a new one replaces it.
TEST_F(SettingsDialogTest, APasswordThatCouldNotBeReadIsLeftAloneWhenAnotherFieldChanges) {
    wxConfigBase* config = wxConfigBase::Get(false);
    ASSERT_NE(config, nullptr);
    const Settings::DeviceCredentials before = Settings::CurrentDeviceCredentials();
    config->DeleteEntry("/Device/SessionPassword");
    config->Write("/Device/SecretStoreHoldsSession", true);
    config->Flush();
    Settings::LoadDeviceCredentials(*config);
    ASSERT_TRUE(Settings::CurrentUnreadPasswords().session);
    ASSERT_FALSE(Settings::CurrentUnreadPasswords().ftp);
    const wxString standIn = sessionPassword;

    wxCommandEvent fromMenu(wxEVT_MENU, ID_SETTINGS);
    wxTEST_DIALOG(frame_->ProcessWindowEvent(fromMenu),
                  ExpectSettings([](SettingsDialog* dialog) {
                      EXPECT_EQ(dialog->GetSessionPasswordField()->GetValue(), "")
                          << "no stand-in shown";
                      EXPECT_NE(dialog->GetFtpPasswordField()->GetValue(), "");
                      EXPECT_TRUE(dialog->GetUnreadNote()->IsShown());
                      if (ScreenshotLanguage() == "en") {
                          EXPECT_TRUE(dialog->GetUnreadNote()->GetLabel().Contains("shell"))
                              << dialog->GetUnreadNote()->GetLabel();
                      }
                      dialog->GetFtpUserField()->SetValue("site2");
                      return wxID_OK;
                  }));
    wxString file = SettingsFileText();
    EXPECT_TRUE(file.Contains("FtpUser=site2")) << file;
    EXPECT_TRUE(file.Contains("SecretStoreHoldsSession=1")) << file;
    EXPECT_FALSE(file.Contains("SessionPassword=")) << file;
    EXPECT_EQ(file.Contains("FtpPassword=" + before.ftpPassword),
              before.ftpPassword != kFactoryFtpPassword)
        << "untouched: " << file;
    EXPECT_EQ(sessionPassword, standIn);
    EXPECT_TRUE(Settings::CurrentUnreadPasswords().session);

    // A new one typed: it is written, and known from now on.
    wxTEST_DIALOG(frame_->ProcessWindowEvent(fromMenu),
                  ExpectSettings([](SettingsDialog* dialog) {
                      EXPECT_EQ(dialog->GetSessionPasswordField()->GetValue(), "");
                      dialog->GetSessionPasswordField()->SetValue("s-neu");
                      return wxID_OK;
                  }));
    file = SettingsFileText();
    EXPECT_TRUE(file.Contains("SessionPassword=s-neu")) << "no store here: the file" << file;
    EXPECT_FALSE(file.Contains("SecretStoreHoldsSession")) << file;
    EXPECT_EQ(sessionPassword, "s-neu");
    EXPECT_FALSE(Settings::CurrentUnreadPasswords().session);

    // Back to the log-in the other cases use.
    Settings::SaveDeviceCredentials(*config, Settings::SystemSecretStore(), before);
    Settings::LoadDeviceCredentials(*config);
}

// Active FTP for a site that needs it: ticked, it is kept and the next FTP
// session asks the device to connect back (PORT) without a restart; unticked,
// the key goes and sessions are passive again.
TEST_F(SettingsDialogTest, ActiveFtpTickedIsKeptAndUsedByTheNextSession) {
    ASSERT_EQ(PreferredFtpTransferMode(), FtpTransferMode::kPassive);
    const auto listingSends = [](const char* command) {
        const std::size_t mark = vmlan::LogSize("Site");
        DeviceFtpSession ftp("198.18.0.10", kSiteLogIn.ftpUser, kSiteLogIn.ftpPassword);
        EXPECT_EQ(ftp.Open(), DeviceFtpResult::Connected);
        wxArrayString lines;
        if (ftp.IsOpen()) {
            EXPECT_TRUE(ftp->GetList(lines));
        }
        ftp.Close();
        return vmlan::CountFtpCommands("Site", mark, command) > 0;
    };
    wxCommandEvent fromMenu(wxEVT_MENU, ID_SETTINGS);
    wxTEST_DIALOG(frame_->ProcessWindowEvent(fromMenu), ExpectSettings([](SettingsDialog* dialog) {
                      EXPECT_FALSE(dialog->GetActiveFtpBox()->GetValue());
                      dialog->GetActiveFtpBox()->SetValue(true);
                      return wxID_OK;
                  }));
    EXPECT_TRUE(SettingsFileText().Contains("ActiveFtp=1")) << SettingsFileText();
    EXPECT_EQ(PreferredFtpTransferMode(), FtpTransferMode::kActive);
    EXPECT_TRUE(listingSends("PORT"));

    wxTEST_DIALOG(frame_->ProcessWindowEvent(fromMenu), ExpectSettings([](SettingsDialog* dialog) {
                      EXPECT_TRUE(dialog->GetActiveFtpBox()->GetValue()) << "shows the setting";
                      dialog->GetActiveFtpBox()->SetValue(false);
                      return wxID_OK;
                  }));
    EXPECT_FALSE(SettingsFileText().Contains("ActiveFtp")) << SettingsFileText();
    EXPECT_EQ(PreferredFtpTransferMode(), FtpTransferMode::kPassive);
    EXPECT_TRUE(listingSends("PASV"));
    EXPECT_FALSE(listingSends("PORT"));
}
