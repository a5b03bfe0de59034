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
#include <wx/log.h>
#include <wx/tokenzr.h>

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
const char kCsvSeparatorKey[] = "/CsvSeparator";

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

void LoadDeviceCredentials(wxConfigBase& config) {
    LoadDeviceCredentials(config, SystemSecretStore());
}

void LoadDeviceCredentials(wxConfigBase& config, SecretStore& store) {
    UseDeviceCredentials(ReadDeviceCredentials(config, store));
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

void LoadSearchAddresses(wxConfigBase& config) { searchAddresses = SearchAddresses(config); }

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
    const wxString value = config.Read(kCsvSeparatorKey, wxEmptyString);
    // A hand-edited value that is none of the choices is no choice.
    if (value == "," || value == ";" || value == "tab") return value;
    return wxEmptyString;
}

void SetCsvSeparator(wxConfigBase& config, const wxString& value) {
    if (value.empty()) {
        config.DeleteEntry(kCsvSeparatorKey, true);
    } else {
        config.Write(kCsvSeparatorKey, value);
    }
    SaveFile(config);
}

}  // namespace Settings
