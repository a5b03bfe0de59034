// Settings file access.
#include "settings/settings.h"

#include "core/device_info.h"
#include "core/search_addresses.h"
#include "settings/device_credentials.h"
#include "settings/version.h"

#include <wx/convauto.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace Settings {
namespace {

const char kSearchAddressesKey[] = "/SearchAddresses";
const char kWindowX[] = "/Window/X";
const char kWindowY[] = "/Window/Y";
const char kWindowWidth[] = "/Window/Width";
const char kWindowHeight[] = "/Window/Height";
const char kWindowMaximized[] = "/Window/Maximized";
// A hand-edited or damaged file must not make a window of a million pixels.
constexpr long kLargestWindowSide = 32767;
const char kParallelDeviceTestsKey[] = "/ParallelDeviceTests";
const char kActiveFtpKey[] = "/Device/ActiveFtp";
const char kCsvSeparatorKey[] = "/CsvSeparator";
// A tab is blank in a text file: it is stored as a word a person can read.
const char kStoredTab[] = "tab";

// The umask covers a file the library creates; a file that already exists
// keeps its mode through the library's save, so the mode is set after every
// write as well.
void KeepOwnerOnly() {
    const wxString path = SettingsFilePath();
    if (!wxFileExists(path)) return;
    wxLogNull quiet;  // a failure leaves the file as it was; nothing to tell the user
    wxFileName(path).SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE);
}

}  // namespace

void SaveFile(wxConfigBase& config) {
    config.Flush(false);
    KeepOwnerOnly();
}

wxString SettingsFilePath() {
    return wxFileConfig::GetLocalFileName(VARIMESH_APP_NAME);
}

wxFileConfig* Open() {
    auto* config = new wxFileConfig(VARIMESH_APP_NAME, wxEmptyString, wxEmptyString,
                                    wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE,
                                    wxConvAuto());
    // The file may hold device passwords: readable by its owner only.
    config->SetUmask(0077);
    KeepOwnerOnly();
    wxConfigBase::Set(config);
    return config;
}

wxString Language(wxConfigBase& config) {
    return config.Read("/Language", wxEmptyString);
}

void SetLanguage(wxConfigBase& config, const wxString& value) {
    config.Write("/Language", value);
    SaveFile(config);
}

PasswordPlace LoadDeviceCredentials(wxConfigBase& config, Workbench& bench) {
    return LoadDeviceCredentials(config, SystemSecretStore(), bench);
}

PasswordPlace LoadDeviceCredentials(wxConfigBase& config, SecretStore& store, Workbench& bench) {
    PasswordPlace place = PasswordPlace::SettingsFile;
    UnreadPasswords unread;
    UseDeviceCredentials(bench, ReadDeviceCredentials(config, store, &place, &unread));
    SetUnreadPasswords(bench, unread);
    return place;
}

wxArrayString SearchAddresses(wxConfigBase& config) {
    wxArrayString entries;
    wxStringTokenizer words(config.Read(kSearchAddressesKey, wxEmptyString), " \t,;",
                            wxTOKEN_STRTOK);
    while (words.HasMoreTokens()) {
        const wxString entry = words.GetNextToken();
        if (ParseSearchAddress(entry, nullptr) == SearchAddressCheck::Usable &&
            entries.Index(entry) == wxNOT_FOUND)
            entries.Add(entry);
    }
    return entries;
}

void SetSearchAddresses(wxConfigBase& config, const wxArrayString& entries) {
    wxString line;
    for (const wxString& entry : entries) {
        if (!line.empty()) line += ' ';
        line += entry;
    }
    config.Write(kSearchAddressesKey, line);
    SaveFile(config);
}

void LoadSearchAddresses(wxConfigBase& config, Workbench& bench) {
    bench.searchAddresses = SearchAddresses(config);
}

bool ActiveFtp(wxConfigBase& config) {
    wxString text = config.Read(kActiveFtpKey, wxEmptyString);
    text.Trim(true).Trim(false);
    // A hand-edited file may say it in words; passive stays unless it
    // clearly says active.
    return text == "1" || text.IsSameAs("true", false) || text.IsSameAs("yes", false) ||
           text.IsSameAs("on", false);
}

void SetActiveFtp(wxConfigBase& config, bool active) {
    // Passive is no key: the default stays the program's.
    if (active) {
        config.Write(kActiveFtpKey, 1L);
    } else {
        config.DeleteEntry(kActiveFtpKey, true);
    }
    SaveFile(config);
}

WindowPlacement MainWindowPlacement(wxConfigBase& config) {
    WindowPlacement placement;
    long x = 0, y = 0, width = 0, height = 0;
    if (!config.Read(kWindowX, &x) || !config.Read(kWindowY, &y) ||
        !config.Read(kWindowWidth, &width) || !config.Read(kWindowHeight, &height)) {
        return placement;
    }
    if (width <= 0 || height <= 0 || width > kLargestWindowSide || height > kLargestWindowSide ||
        x < -kLargestWindowSide || x > kLargestWindowSide || y < -kLargestWindowSide ||
        y > kLargestWindowSide) {
        return placement;
    }
    placement.valid = true;
    placement.x = static_cast<int>(x);
    placement.y = static_cast<int>(y);
    placement.width = static_cast<int>(width);
    placement.height = static_cast<int>(height);
    placement.maximized = config.ReadBool(kWindowMaximized, false);
    return placement;
}

void SetMainWindowPlacement(wxConfigBase& config, const WindowPlacement& placement) {
    if (!placement.valid) return;
    config.Write(kWindowX, static_cast<long>(placement.x));
    config.Write(kWindowY, static_cast<long>(placement.y));
    config.Write(kWindowWidth, static_cast<long>(placement.width));
    config.Write(kWindowHeight, static_cast<long>(placement.height));
    config.Write(kWindowMaximized, placement.maximized);
    SaveFile(config);
}

unsigned ParallelDeviceTests(wxConfigBase& config) {
    wxString text = config.Read(kParallelDeviceTestsKey, wxEmptyString);
    text.Trim(true).Trim(false);
    long value = 0;
    if (!text.ToLong(&value, 10) || value <= 0) return 0;
    // The program's own bound is far below this; it only keeps the number
    // an unsigned.
    constexpr long kMostAccepted = 1L << 20;
    return static_cast<unsigned>(value > kMostAccepted ? kMostAccepted : value);
}

void SetParallelDeviceTests(wxConfigBase& config, unsigned count) {
    // No limit of the user's is no key: a later program may know better.
    if (count == 0) {
        config.DeleteEntry(kParallelDeviceTestsKey, true);
    } else {
        config.Write(kParallelDeviceTestsKey, static_cast<long>(count));
    }
    SaveFile(config);
}

wxString CsvSeparator(wxConfigBase& config) {
    wxString stored = config.Read(kCsvSeparatorKey, wxEmptyString);
    stored.Trim(true).Trim(false);
    if (stored.IsSameAs(kStoredTab, false)) return "\t";
    if (stored == "," || stored == ";") return stored;
    return wxEmptyString;  // none, or nothing we write: the language's default
}

void SetCsvSeparator(wxConfigBase& config, const wxString& value) {
    if (value == "\t" || value.IsSameAs(kStoredTab, false)) {
        config.Write(kCsvSeparatorKey, wxString(kStoredTab));
    } else if (value == "," || value == ";") {
        config.Write(kCsvSeparatorKey, value);
    } else {
        config.DeleteEntry(kCsvSeparatorKey);
    }
    SaveFile(config);
}

bool IsGermanOrFrench(const wxString& language) {
    if (language == "1" || language == "2") return true;
    if (!language.empty() && language != "0") return false;
    const int system = wxLocale::GetSystemLanguage();
    wxString name;
    if (system != wxLANGUAGE_UNKNOWN && system != wxLANGUAGE_DEFAULT) {
        name = wxLocale::GetLanguageCanonicalName(system);
    } else {
        // The library knows only the locales the system has installed; the
        // language asked for is still the user's (de_AT without its locale).
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (wxGetEnv(variable, &name) && !name.empty()) break;
        }
    }
    // de_AT, fr_CH, ...: every country's German and French.
    return name.StartsWith("de") || name.StartsWith("fr");
}

char CsvSeparatorFor(const wxString& choice, const wxString& language) {
    if (choice == "," || choice == ";") return static_cast<char>(choice[0].GetValue());
    if (choice == "\t" || choice.IsSameAs(kStoredTab, false)) return '\t';
    // Those spreadsheet programs take ',' as the decimal mark and split on ';'.
    return IsGermanOrFrench(language) ? ';' : ',';
}

char EffectiveCsvSeparator(wxConfigBase& config) {
    return CsvSeparatorFor(CsvSeparator(config), Language(config));
}

}  // namespace Settings
