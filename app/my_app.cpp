// Start-up in a fixed order: identity, settings, language, catalogue, window.
#include "app/my_app.h"

#include "app/language_dialog.h"
#include "app/my_frame.h"
#include "core/session_log.h"
#include "ftp/device_ftp_session.h"
#include "platform/user_data.h"
#include "session/connection_check.h"
#include "settings/device_credentials.h"
#include "settings/settings.h"
#include "settings/version.h"

#include <wx/choicdlg.h>
#include <wx/cmdline.h>
#include <wx/datetime.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <ctime>

namespace {

// Index = stored "Language" value.
const wxLanguage languageTable[] = {
    wxLANGUAGE_DEFAULT,
    wxLANGUAGE_GERMAN,
    wxLANGUAGE_FRENCH,
    wxLANGUAGE_ENGLISH,
};

}  // namespace

bool MyApp::OnInit() {
    if (!wxApp::OnInit()) return false;

    tzset();
    wxDateTime::SetCountry(wxDateTime::Germany);

    SetVendorName(VARIMESH_VENDOR);
    SetAppName(VARIMESH_APP_NAME);

    // Without a folder for it the log stays in memory (View > Log).
    session_log::OpenFile(platform::UserDataDirectory());
    session_log::WriteStart(wxString::Format("Varimesh %s starts", VARIMESH_VERSION));

    // Catalogues come from where the program itself lies, never from the
    // working directory: a catalogue is code of a kind (its texts become
    // format strings), and a folder a technician starts the program from (a
    // download folder, a USB stick) is nobody's to vouch for. The folder of
    // the executable: on Windows the installer puts de\Varimesh.mo and
    // fr\Varimesh.mo (and wxWidgets' own wxstd.mo for its dialogs) there, and
    // the build tree has <build>/<lang>/Varimesh.mo beside the program. The
    // installed place on Linux (<prefix>/share/locale, the prefix found from
    // the executable's path) the library adds after it. Added before the
    // locale starts, which loads wxstd at once.
    wxLocale::AddCatalogLookupPathPrefix(
        wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());

    wxFileConfig* config = Settings::Open();
    // What the window starts with; it keeps its own from then on.
    Workbench site;
    const Settings::PasswordPlace passwords = Settings::LoadDeviceCredentials(*config, site);
    Settings::LoadSearchAddresses(*config, site);
    SetParallelDeviceTests(Settings::ParallelDeviceTests(*config));
    SetPreferredFtpTransferMode(Settings::ActiveFtp(*config) ? FtpTransferMode::kActive
                                                             : FtpTransferMode::kPassive);

    wxString language = Settings::Language(*config);
    if (language.empty()) language = ChooseLanguage(config);

    long value = -1;
    if (!language.empty() && language.ToLong(&value) && value >= 0 && value <= 3) {
        // A language whose system locale is not installed must not stop the
        // program with a library error box; the texts then stay untranslated.
        wxLogNull noLibraryMessages;
        locale_.Init(languageTable[value], wxLOCALE_LOAD_DEFAULT);
    }
    {
        wxLogNull noLibraryMessages;
        locale_.AddCatalog(VARIMESH_APP_NAME);
    }

    const wxString title = wxString(_("Varimesh")) + " V" + VARIMESH_VERSION;
    auto* frame = new MyFrame(title, wxDefaultPosition, wxSize(670, 750), site);
    frame->Show(true);
    if (passwords == Settings::PasswordPlace::StoreUnreachable) {
        // Said once the window is there: the devices would otherwise refuse
        // the factory log-in with no word why.
        frame->CallAfter([frame] {
            wxMessageBox(_("The device passwords are kept in the system's secret store, which "
                           "cannot be reached now (the keyring may be locked). The factory log-in "
                           "is used until then.\n\nUnlock the keyring and start Varimesh again, "
                           "or enter the passwords in File > Settings."),
                         _("Varimesh"), wxOK | wxICON_WARNING, frame);
        });
    }
    return true;
}

bool MyApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (parser.Found("verbose")) session_log::SetStandardError(true);
    return wxApp::OnCmdLineParsed(parser);
}

wxString MyApp::ChooseLanguage(wxConfigBase* config) {
    LanguageDialog dialog(nullptr);
    const int index = dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
    const wxString text = wxString::Format("%d", index + 1);
    if (config != nullptr) Settings::SetLanguage(*config, text);
    return text;
}
