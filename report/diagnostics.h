// "Save diagnostics": one zip that support can ask for after a visit. It
// holds the session log, the settings without their secrets, the JSON report
// of the registry (the last refresh), the workstation's adapters and routes,
// and the program's version and platform. wxBase only, so it is tested
// without a window.
#pragma once

#include "report/service_report.h"

#include <wx/string.h>

#include <string>
#include <vector>

// The names of the zip's entries.
extern const char kDiagnosticsSettingsEntry[];  // "settings.ini"
extern const char kDiagnosticsReportEntry[];    // "report.json"
extern const char kDiagnosticsNetworkEntry[];   // "network.txt"
extern const char kDiagnosticsVersionEntry[];   // "version.txt"
// The log files keep their own names (varimesh.log, varimesh.1.log); without
// a log file the lines kept in memory are written as varimesh.log.

// The settings file's text with the value of every key whose name holds
// "password" (any case) removed; "" when the file cannot be read.
std::string SettingsWithoutSecrets(const wxString& settingsPath);

// The adapters with their addresses, net masks and gateways, then the
// routes, as plain text.
std::string NetworkDescription();

// The program's version, the widget library's and the platform's.
std::string VersionDescription();

// Builds the zip and writes it to `path` as the report is written (complete
// or not at all). `settingsPath` is the settings file to include, `registry`
// the devices its report lists.
ReportWriteResult WriteDiagnostics(const wxString& path, const wxString& settingsPath,
                                   DeviceSet& registry);
