// The service report: what a technician hands over after a visit, built from
// the registry and the connection test results. The same data serves the
// "Save report ..." command of the window (CSV and HTML, translated) and the
// command line (table, JSON, CSV). Needs wxBase only, so the command line can
// run without a display.
//
// Everything a device sent is outside input here: it is escaped for the format
// it goes into (HTML, JSON, CSV) and never becomes markup or a spreadsheet
// formula. The FTP password of CHIP.INI is never written.
#pragma once

#include "core/device_info.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <string>
#include <vector>

struct ReportHeader {
    wxDateTime when;
    wxString workstation;  // host name
    wxString addresses;    // the workstation's addresses, ", " between them
    wxString version;      // the program's version
};

// Now, this host's name and addresses, and the program's version.
ReportHeader MakeReportHeader();

// The records of `registry` in its order (serial number).
std::vector<DeviceInfo> RegistrySnapshot(DeviceSet& registry);

// One row per device under a header row, every field quoted, UTF-8 with a
// byte order mark so spreadsheet programs read umlauts. Headings and status
// words go through the catalogue; pass untranslated=true for fixed English
// words (the command line, where scripts read the output). Without `tested`
// (a search without the connection test) the test's fields say "not tested"
// or stay empty, here and in the table below. `separator` is ',' ';' or '\t'
// (Settings::EffectiveCsvSeparator): German and French spreadsheet programs
// split a line on ';'.
std::string BuildReportCsv(const std::vector<DeviceInfo>& devices, bool tested = true,
                           bool untranslated = false, char separator = ',');

// A self-contained, printable HTML page (UTF-8): header, one table of all
// devices with their status as text and colour, then the details per device.
std::string BuildReportHtml(const std::vector<DeviceInfo>& devices, const ReportHeader& header);

// The report's data as JSON (UTF-8, English keys and status words), with
// typed values: numbers, booleans, and null for what is not known or was not
// tested; "format" names the version of this layout (README, "JSON and CSV
// output"; tests/cli/report.schema.json checks it).
std::string BuildReportJson(const std::vector<DeviceInfo>& devices, const ReportHeader& header,
                            bool tested = true);

// A plain text table for a terminal (UTF-8, English).
std::string BuildReportTable(const std::vector<DeviceInfo>& devices, bool tested = true);

enum class ReportWriteResult { Written, CannotCreate, CannotWrite, CannotReplace };

// Writes the bytes next to `path` under a temporary name and renames it into
// place only when complete, so a full disk never leaves a cut report or
// destroys an earlier one.
ReportWriteResult WriteReportFile(const wxString& path, const std::string& bytes);

// Pure helpers, exposed for tests.
std::string EscapeHtml(const wxString& text);
// A JSON string's content (without its quotes), '<' escaped as well.
std::string EscapeJson(const wxString& text);
// ISO 8601 with the local offset: 2026-12-13T17:20:05+01:00.
std::string IsoTimeWithOffset(const wxDateTime& when);
// One CSV field: quoted, quotes doubled, and a leading = + - @ TAB or CR
// turned into text by a leading apostrophe unless the field is a plain number.
std::string CsvField(const wxString& text);
