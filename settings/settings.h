// The program's settings file: one typed accessor per key.
#pragma once

#include "core/workbench.h"

#include <wx/arrstr.h>
#include <wx/confbase.h>
#include <wx/string.h>

class wxFileConfig;

namespace Settings {

class SecretStore;
enum class PasswordPlace;

// Creates the settings file object and installs it as the global
// configuration. The file is made owner-only here and after every write.
wxFileConfig* Open();
// Where the settings live (~/.Varimesh on Linux).
wxString SettingsFilePath();

// "Language": "0" system default, "1" German, "2" French, "3" English; empty
// when the user has never chosen.
wxString Language(wxConfigBase& config);
void SetLanguage(wxConfigBase& config, const wxString& value);

// Writes the settings to the file and keeps it owner-only.
void SaveFile(wxConfigBase& config);

// Device log-in credentials (settings/device_credentials.h): user names in the
// settings file (group "Device"), passwords in the system's secret store or,
// without one, in the file; a missing value keeps the factory one, which is
// never written. Sets the log-ins of `bench`, which its operations use.
// Returns where the passwords came from (StoreUnreachable: tell the user).
PasswordPlace LoadDeviceCredentials(wxConfigBase& config, Workbench& bench);
PasswordPlace LoadDeviceCredentials(wxConfigBase& config, SecretStore& store, Workbench& bench);

// "SearchAddresses": single addresses and subnets (CIDR) that every search
// also reaches, for devices behind a router; stored as one line separated by
// blanks. Reading skips entries that do not parse (a hand-edited file).
wxArrayString SearchAddresses(wxConfigBase& config);
void SetSearchAddresses(wxConfigBase& config, const wxArrayString& entries);
// Reads the key into the list the searches of `bench` use.
void LoadSearchAddresses(wxConfigBase& config, Workbench& bench);

// "Device/ActiveFtp": true when the devices and the workstation's FTP server
// are to connect back to this computer for every listing and transfer
// (active mode, PORT), for a site whose servers cannot take passive data
// connections. Absent or false (the default): this computer opens the data
// connections (passive mode, PASV), which needs no firewall rule for incoming
// connections. Anything but a true/false value reads as false.
bool ActiveFtp(wxConfigBase& config);
void SetActiveFtp(wxConfigBase& config, bool active);

// "Window/X", "Window/Y", "Window/Width", "Window/Height", "Window/Maximized":
// where the main window was when it was last closed, in the screen's pixels
// (its normal, not maximised, rectangle). `valid` is false when the file holds
// no usable rectangle; the window then opens at its default place and size.
struct WindowPlacement {
    bool valid = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};
WindowPlacement MainWindowPlacement(wxConfigBase& config);
void SetMainWindowPlacement(wxConfigBase& config, const WindowPlacement& placement);
// "ParallelDeviceTests": at most this many devices tested at once, for a
// workstation or network that cannot bear as many as the machine holds. 0
// (also absent, not a number, or below 0) sets no limit of its own.
unsigned ParallelDeviceTests(wxConfigBase& config);
// 0 removes the key.
void SetParallelDeviceTests(wxConfigBase& config, unsigned count);

// "CsvSeparator": the field separator of CSV output, one of "," ";" or "\t"
// stored as "tab"; empty (the default) picks ";" when the program's language is German or French, "," otherwise.
wxString CsvSeparator(wxConfigBase& config);          // the stored choice, "" when none
void SetCsvSeparator(wxConfigBase& config, const wxString& value);
// The separator a choice stands for: "," ";" "\t" (or "tab") as given, and for
// anything else (empty, a hand-edited word) the language's own: ';' where a
// spreadsheet program of that language reads ';' (German, French), ','
// elsewhere. `language` is a "Language" value; "0" and "" mean the system's.
char CsvSeparatorFor(const wxString& choice, const wxString& language);
// The separator the settings ask for: CsvSeparatorFor(CsvSeparator, Language).
char EffectiveCsvSeparator(wxConfigBase& config);
// Whether a "Language" value means German or French; for "0" and "" the
// system's language decides (LC_ALL, LC_MESSAGES, LANG on Linux).
bool IsGermanOrFrench(const wxString& language);

}  // namespace Settings
