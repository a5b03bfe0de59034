// Service report: CSV, HTML, JSON and a text table of the registry.
#include "report/service_report.h"

#include "config/device_options_rules.h"
#include "core/device_status.h"
#include "search/device_search.h"
#include "settings/version.h"
#include "ui/device_options_words.h"

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Device text is 8-bit on the wire; anything that is no printable character
// (C0 controls, DEL, a stray NUL kept from a file) is shown as U+FFFD so it
// can neither break a format nor hide in it.
wxString Printable(const wxString& text) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        if (v == '\t') {
            out += ' ';
        } else if (v < 0x20 || v == 0x7F || (v >= 0x80 && v < 0xA0)) {
            out += wxUniChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}

std::string Utf8(const wxString& text) {
    // The buffer may point into the string's own conversion cache: keep the
    // string alive until the bytes are copied.
    const wxString printable = Printable(text);
    const wxScopedCharBuffer buffer = printable.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// The words a status gets in each column, in English; the window translates
// them, the command line keeps them.
struct StatusWords {
    const char* working;
    const char* absent;
    const char* failed;
};

const StatusWords kFtpServerWords = {wxTRANSLATE("working"), wxTRANSLATE("not reachable"),
                                     wxTRANSLATE("log-in refused")};
const StatusWords kDriveWords = {wxTRANSLATE("present"), wxTRANSLATE("not present"),
                                 wxTRANSLATE("not checked")};
const StatusWords kFtpClientWords = {wxTRANSLATE("passed"), wxTRANSLATE("no result"),
                                     wxTRANSLATE("failed")};

const char* StatusWord(DeviceStatus status, const StatusWords& words) {
    switch (status) {
    case DeviceStatus::Working: return words.working;
    case DeviceStatus::Absent: return words.absent;
    case DeviceStatus::Failed: return words.failed;
    case DeviceStatus::NotTested:
    case DeviceStatus::SharedAddress: return wxTRANSLATE("not tested");
    case DeviceStatus::On: return wxTRANSLATE("on");
    case DeviceStatus::None: return wxTRANSLATE("off");
    }
    return "";
}

// The colours of the list symbols, for the HTML report.
const char* StatusColour(DeviceStatus status) {
    switch (status) {
    case DeviceStatus::Working: return "#b5d334";
    case DeviceStatus::Absent: return "#c8c8c8";
    case DeviceStatus::NotTested:
    case DeviceStatus::SharedAddress: return "#c8c8c8";
    case DeviceStatus::Failed: return "#f39a2b";
    case DeviceStatus::On: return "#3dbb4a";
    case DeviceStatus::None: return "#ffffff";
    }
    return "#ffffff";
}

const char* LampWord(LampState lamp) {
    switch (lamp) {
    case LampState::Good: return wxTRANSLATE("good");
    case LampState::Bad: return wxTRANSLATE("too many errors");
    case LampState::NoInformation: return wxTRANSLATE("no information");
    }
    return "";
}

const char* LampColour(LampState lamp) {
    switch (lamp) {
    case LampState::Good: return "#3dbb4a";
    case LampState::Bad: return "#e03c31";
    case LampState::NoInformation: return "#c8c8c8";
    }
    return "#c8c8c8";
}

wxString Count(std::int32_t value) {
    return value < 0 ? wxString() : wxString::Format("%ld", static_cast<long>(value));
}

// The error share in per cent with one decimal, or "" when nothing can be said.
wxString ErrorRate(const DeviceInfo& device) {
    if (StatisticsLamp(device) == LampState::NoInformation) return wxString();
    const double total = static_cast<double>(static_cast<std::uint32_t>(device.rxCount)) +
                         static_cast<double>(static_cast<std::uint32_t>(device.txCount));
    if (total <= 0) return wxString();
    return wxString::FromCDouble(100.0 * device.errorCount / total, 1) + "%";
}

wxString YesNo(bool value, const std::function<wxString(const char*)>& word) {
    return word(value ? wxTRANSLATE("yes") : wxTRANSLATE("no"));
}

// One field of the report: its heading, and how to get its text for a device
// (already in the chosen language).
// Where a field's value comes from: the search answer, or the connection test
// (a status symbol or another result), which a run without the test lacks.
enum class Source { Search, TestStatus, Test };

struct Field {
    const char* heading;
    Source source;
    std::function<wxString(const DeviceInfo&, const std::function<wxString(const char*)>&)> text;
};

using Word = std::function<wxString(const char*)>;

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {wxTRANSLATE("Serial number"), Source::Search, [](const DeviceInfo& d, const Word&) { return d.serialText; }},
        {wxTRANSLATE("Name"), Source::Search, [](const DeviceInfo& d, const Word&) { return d.name; }},
        {wxTRANSLATE("IP address"), Source::Search, [](const DeviceInfo& d, const Word&) { return d.ipAddress; }},
        {wxTRANSLATE("Netmask"), Source::Search, [](const DeviceInfo& d, const Word&) { return d.netmask; }},
        {wxTRANSLATE("Gateway"), Source::Search, [](const DeviceInfo& d, const Word&) { return d.gateway; }},
        {wxTRANSLATE("DHCP"), Source::Search,
         [](const DeviceInfo& d, const Word& w) { return w(StatusWord(DhcpStatus(d), kDriveWords)); }},
        {wxTRANSLATE("FTP server"), Source::TestStatus,
         [](const DeviceInfo& d, const Word& w) {
             return w(StatusWord(FtpServerStatus(d), kFtpServerWords));
         }},
        {wxTRANSLATE("SD card"), Source::TestStatus,
         [](const DeviceInfo& d, const Word& w) { return w(StatusWord(SdCardStatus(d), kDriveWords)); }},
        {wxTRANSLATE("USB storage"), Source::TestStatus,
         [](const DeviceInfo& d, const Word& w) {
             return w(StatusWord(UsbStorageStatus(d), kDriveWords));
         }},
        {wxTRANSLATE("FTP client test"), Source::TestStatus,
         [](const DeviceInfo& d, const Word& w) {
             return w(StatusWord(FtpClientStatus(d), kFtpClientWords));
         }},
        {wxTRANSLATE("Version"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.versionText; }},
        {wxTRANSLATE("RTOS version"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.rtosVersion; }},
        {wxTRANSLATE("Bytes received"), Source::Test, [](const DeviceInfo& d, const Word&) { return Count(d.rxCount); }},
        {wxTRANSLATE("Bytes sent"), Source::Test, [](const DeviceInfo& d, const Word&) { return Count(d.txCount); }},
        {wxTRANSLATE("Errors"), Source::Test, [](const DeviceInfo& d, const Word&) { return Count(d.errorCount); }},
        {wxTRANSLATE("Error rate"), Source::Test, [](const DeviceInfo& d, const Word&) { return ErrorRate(d); }},
        {wxTRANSLATE("Serial link"), Source::Test,
         [](const DeviceInfo& d, const Word& w) { return w(LampWord(StatisticsLamp(d))); }},
        {wxTRANSLATE("CHIP.INI read"), Source::Test,
         [](const DeviceInfo& d, const Word& w) { return YesNo(d.chipIniLoaded, w); }},
        {wxTRANSLATE("Boot file"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniBootFile; }},
        {wxTRANSLATE("Boot from file"), Source::Test,
         [](const DeviceInfo& d, const Word& w) { return YesNo(d.iniSync, w); }},
        {wxTRANSLATE("Boot file found"), Source::Test,
         [](const DeviceInfo& d, const Word& w) { return BootFileText(ShownBootFile(d), w); }},
        {wxTRANSLATE("Device name (CHIP.INI)"), Source::Test,
         [](const DeviceInfo& d, const Word&) { return d.iniDeviceName; }},
        {wxTRANSLATE("Baud rate"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniBaudrate; }},
        {wxTRANSLATE("IP address (CHIP.INI)"), Source::Test,
         [](const DeviceInfo& d, const Word&) { return d.iniIpAddress; }},
        {wxTRANSLATE("Netmask (CHIP.INI)"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniNetmask; }},
        {wxTRANSLATE("Gateway (CHIP.INI)"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniGateway; }},
        {wxTRANSLATE("DHCP (CHIP.INI)"), Source::Test,
         [](const DeviceInfo& d, const Word& w) {
             return d.chipIniLoaded ? YesNo(d.iniDhcp, w) : wxString();
         }},
        {wxTRANSLATE("Drive B (USB) enabled"), Source::Test,
         [](const DeviceInfo& d, const Word& w) {
             return d.chipIniLoaded ? YesNo(d.driveBEnabled, w) : wxString();
         }},
        {wxTRANSLATE("Drive D (SD) enabled"), Source::Test,
         [](const DeviceInfo& d, const Word& w) {
             return d.chipIniLoaded ? YesNo(d.driveDEnabled, w) : wxString();
         }},
        {wxTRANSLATE("Drive Z (FTP) enabled"), Source::Test,
         [](const DeviceInfo& d, const Word& w) {
             return d.chipIniLoaded ? YesNo(d.driveZEnabled, w) : wxString();
         }},
        {wxTRANSLATE("FTP server IP"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniFtpServerIp; }},
        {wxTRANSLATE("FTP user"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniFtpUser; }},
        {wxTRANSLATE("FTP NOOP time"), Source::Test, [](const DeviceInfo& d, const Word&) { return d.iniFtpNoopTime; }},
        // Why a device shows grey: the search found it outside every subnet
        // of this computer, or other devices answered with its address.
        {wxTRANSLATE("Network"), Source::Search,
         [](const DeviceInfo& d, const Word& w) { return NetworkNoteText(d, w); }},
    };
    return fields;
}

// The field the table shows last: the note on a device outside this
// computer's networks.
constexpr std::size_t kNetworkNoteField = 33;

wxString FieldText(const Field& field, const DeviceInfo& device, const Word& word, bool tested) {
    if (!tested && field.source == Source::TestStatus) return word(wxTRANSLATE("not tested"));
    if (!tested && field.source == Source::Test) return wxString();
    return field.text(device, word);
}

const Word kEnglish = [](const char* text) { return wxString(text); };
const Word kTranslated = Translated;

std::string HtmlCell(const wxString& text) { return "<td>" + EscapeHtml(text) + "</td>"; }

std::string HtmlStatusCell(DeviceStatus status, const StatusWords& words) {
    return std::string("<td class=\"status\" style=\"background:") + StatusColour(status) + "\">" +
           EscapeHtml(Translated(StatusWord(status, words))) + "</td>";
}

std::string HtmlDetailRow(const char* heading, const wxString& value) {
    return "<tr><th>" + EscapeHtml(Translated(heading)) + "</th>" + HtmlCell(value) + "</tr>\n";
}

// --- JSON -------------------------------------------------------------------

// Keys in the order written, so a person reading the file finds them as the
// README lists them.
using Json = nlohmann::ordered_json;

// Raised when a key changes its meaning or type, or disappears; new keys
// keep it.
constexpr int kJsonFormat = 1;

Json Text(const wxString& text) { return Utf8(text); }

// A test result a run without the test, or a test that got no answer, lacks.
Json TextOrNull(const wxString& text) { return text.empty() ? Json() : Text(text); }

Json CountOrNull(std::int32_t value) { return value < 0 ? Json() : Json(value); }

// A whole number of CHIP.INI ("115200", "30"); null when the key is absent or
// holds no plain number (a hand edit).
Json NumberOrNull(const wxString& text) {
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    unsigned long value = 0;
    if (trimmed.empty() || !trimmed.IsNumber() || !trimmed.ToULong(&value, 10)) return Json();
    return Json(static_cast<std::uint64_t>(value));
}

// Working and Absent as true and false; what the test could not judge is null.
Json Presence(DeviceStatus status) {
    switch (status) {
    case DeviceStatus::Working: return true;
    case DeviceStatus::Absent: return false;
    default: return Json();
    }
}

Json FtpServerJson(DeviceStatus status) {
    if (status == DeviceStatus::NotTested || status == DeviceStatus::SharedAddress) return Json();
    return StatusWord(status, kFtpServerWords);
}

// The device's own FTP client test: passed, failed, or no answer (null).
Json FtpClientJson(DeviceStatus status) {
    switch (status) {
    case DeviceStatus::Working: return true;
    case DeviceStatus::Failed: return false;
    default: return Json();
    }
}

// The error share in per cent, one decimal as the list shows it.
Json ErrorRateJson(const DeviceInfo& device) {
    if (StatisticsLamp(device) == LampState::NoInformation) return Json();
    const double total = static_cast<double>(static_cast<std::uint32_t>(device.rxCount)) +
                         static_cast<double>(static_cast<std::uint32_t>(device.txCount));
    if (total <= 0) return Json();
    return std::round(1000.0 * device.errorCount / total) / 10.0;
}

Json SerialLinkJson(const DeviceInfo& device) {
    const LampState lamp = StatisticsLamp(device);
    if (lamp == LampState::NoInformation) return Json();
    return LampWord(lamp);
}

const char* BootFileStateWord(BootFileState state) {
    switch (state) {
    case BootFileState::Blank: return nullptr;
    case BootFileState::Found: return "found";
    case BootFileState::NoneFound: return "none found";
    case BootFileState::MultipleFound: return "multiple found";
    case BootFileState::ConnectionFailed: return "connection failed";
    case BootFileState::EmptyPath: return "empty path";
    }
    return nullptr;
}

// One device. Without the test (or when it did not run to its end for this
// device: a cancelled refresh) every field of the test is null; without
// CHIP.INI every field read from it is.
Json DeviceJson(const DeviceInfo& d, bool tested) {
    Json j;
    j["serial"] = Text(d.serialText);
    j["name"] = Text(d.name);
    j["ip"] = Text(d.ipAddress);
    j["netmask"] = Text(d.netmask);
    j["gateway"] = Text(d.gateway);
    j["dhcp"] = d.dhcp;
    const bool ran = tested && d.connectionTested;
    const bool ini = ran && d.chipIniLoaded;
    const auto fromTest = [ran](Json value) { return ran ? value : Json(); };
    const auto fromIni = [ini](Json value) { return ini ? value : Json(); };
    j["ftp_server"] = fromTest(FtpServerJson(FtpServerStatus(d)));
    j["sd_card"] = fromTest(Presence(SdCardStatus(d)));
    j["usb_storage"] = fromTest(Presence(UsbStorageStatus(d)));
    j["ftp_client_test"] = fromTest(FtpClientJson(FtpClientStatus(d)));
    j["version"] = fromTest(TextOrNull(d.versionText));
    j["rtos_version"] = fromTest(TextOrNull(d.rtosVersion));
    j["rx_bytes"] = fromTest(CountOrNull(d.rxCount));
    j["tx_bytes"] = fromTest(CountOrNull(d.txCount));
    j["errors"] = fromTest(CountOrNull(d.errorCount));
    j["error_rate"] = fromTest(ErrorRateJson(d));
    j["serial_link"] = fromTest(SerialLinkJson(d));
    j["chip_ini_read"] = fromTest(Json(d.chipIniLoaded));
    j["boot_file"] = fromIni(Text(d.iniBootFile));
    j["boot_from_file"] = fromIni(Json(d.iniSync));
    const BootFileView boot = ShownBootFile(d);
    const char* bootState = BootFileStateWord(boot.state);
    j["boot_file_found"] = fromIni(bootState ? Json(bootState) : Json());
    j["boot_file_entry"] = fromIni(boot.state == BootFileState::Found ? Text(boot.entry) : Json());
    j["ini_name"] = fromIni(Text(d.iniDeviceName));
    j["ini_baudrate"] = fromIni(NumberOrNull(d.iniBaudrate));
    j["ini_ip"] = fromIni(Text(d.iniIpAddress));
    j["ini_netmask"] = fromIni(Text(d.iniNetmask));
    j["ini_gateway"] = fromIni(Text(d.iniGateway));
    j["ini_dhcp"] = fromIni(Json(d.iniDhcp));
    j["ini_drive_b"] = fromIni(Json(d.driveBEnabled));
    j["ini_drive_d"] = fromIni(Json(d.driveDEnabled));
    j["ini_drive_z"] = fromIni(Json(d.driveZEnabled));
    j["ini_ftp_server_ip"] = fromIni(Text(d.iniFtpServerIp));
    j["ini_ftp_user"] = fromIni(Text(d.iniFtpUser));
    j["ini_ftp_noop_time"] = fromIni(NumberOrNull(d.iniFtpNoopTime));
    // This computer's networks, named, when the device answered from outside
    // all of them; null otherwise.
    j["outside_networks"] = d.outsideLocalNetworks ? Text(d.localNetworks) : Json();
    // How many other devices answered the search with this one's address
    // (it was not tested then: its results would be theirs too); null when
    // none did.
    j["address_shared_with"] = d.addressSharedWith > 0 ? Json(d.addressSharedWith) : Json();
    j["test_skipped"] = d.testSkippedShared    ? Json("shared address")
                        : d.testSkippedOutside ? Json("outside networks")
                                               : Json();
    return j;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil): the offset below is the difference of two
// calendar readings of the same instant, which needs no time zone API.
long long DaysFromCivil(long long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

long long SecondsOf(const wxDateTime::Tm& tm) {
    return DaysFromCivil(tm.year, static_cast<unsigned>(tm.mon) + 1, tm.mday) * 86400LL +
           tm.hour * 3600LL + tm.min * 60LL + tm.sec;
}

}  // namespace

ReportHeader MakeReportHeader() {
    ReportHeader header;
    header.when = wxDateTime::Now();
    header.workstation = wxGetHostName();
    header.addresses = FormatLocalAddresses();
    header.version = VARIMESH_VERSION;
    return header;
}

std::vector<DeviceInfo> RegistrySnapshot(DeviceSet& registry) {
    std::vector<DeviceInfo> list;
    for (const DeviceInfo& device : registry) list.push_back(device);
    return list;
}

std::string IsoTimeWithOffset(const wxDateTime& when) {
    const wxDateTime::Tm local = when.GetTm(wxDateTime::Local);
    const wxDateTime::Tm utc = when.GetTm(wxDateTime::UTC);
    const long long offsetMinutes = (SecondsOf(local) - SecondsOf(utc)) / 60;
    const long long minutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return Utf8(wxString::Format("%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld", local.year,
                                 local.mon + 1, local.mday, local.hour, local.min, local.sec,
                                 offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60));
}

std::string EscapeHtml(const wxString& text) {
    std::string out;
    for (const char c : Utf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string EscapeJson(const wxString& text) {
    // The library's string, without its quotes; '<' escaped as well, so the
    // text is safe inside a <script> block too.
    const std::string quoted = nlohmann::json(Utf8(text)).dump(-1, ' ', false,
                                                               nlohmann::json::error_handler_t::replace);
    std::string out;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '<') {
            out += "\\u003c";
        } else {
            out += quoted[i];
        }
    }
    return out;
}

std::string CsvField(const wxString& text) {
    std::string value = Utf8(text);
    // Spreadsheet programs run a cell that starts with one of these as a
    // formula; a device name like "=cmd|..." must stay text. Numbers we write
    // ourselves (a count, "-1") are left alone.
    const bool number = !value.empty() &&
                        value.find_first_not_of("0123456789.-%") == std::string::npos &&
                        value.find_first_of("0123456789") != std::string::npos;
    if (!value.empty() && std::strchr("=+-@\t\r", value[0]) != nullptr && !number) {
        value.insert(0, 1, '\'');
    }
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string BuildReportCsv(const std::vector<DeviceInfo>& devices, bool tested, bool untranslated,
                           char separator) {
    const Word& word = untranslated ? kEnglish : kTranslated;
    std::string out = "\xEF\xBB\xBF";
    const auto& fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += separator;
        out += CsvField(word(fields[i].heading));
    }
    out += "\r\n";
    for (const DeviceInfo& device : devices) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out += separator;
            out += CsvField(FieldText(fields[i], device, word, tested));
        }
        out += "\r\n";
    }
    return out;
}

std::string BuildReportJson(const std::vector<DeviceInfo>& devices, const ReportHeader& header,
                            bool tested) {
    Json report;
    report["format"] = kJsonFormat;
    report["program"] = "Varimesh";
    report["version"] = Utf8(header.version);
    report["time"] = header.when.IsValid() ? Json(IsoTimeWithOffset(header.when)) : Json();
    report["workstation"] = Utf8(header.workstation);
    Json addresses = Json::array();
    wxStringTokenizer words(header.addresses, ", ", wxTOKEN_STRTOK);
    while (words.HasMoreTokens()) {
        const wxString address = words.GetNextToken();
        if (address != "-") addresses.push_back(Utf8(address));  // "-": none up
    }
    report["addresses"] = addresses;
    report["tested"] = tested;
    report["devices"] = Json::array();
    for (const DeviceInfo& device : devices) report["devices"].push_back(DeviceJson(device, tested));
    // Utf8() has made every text valid UTF-8; replace is the guard should one
    // ever slip through, rather than an exception in the middle of a report.
    return report.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string BuildReportTable(const std::vector<DeviceInfo>& devices, bool tested) {
    // Serial, name, IP, netmask, gateway, DHCP, FTP server, SD, USB, FTP
    // client, and why a device may be unreachable.
    const std::size_t shown[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, kNetworkNoteField};
    const auto& fields = Fields();
    std::vector<std::vector<wxString>> rows;
    std::vector<wxString> headings;
    for (std::size_t i : shown) headings.push_back(fields[i].heading);
    rows.push_back(headings);
    for (const DeviceInfo& device : devices) {
        std::vector<wxString> row;
        for (std::size_t i : shown) row.push_back(Printable(FieldText(fields[i], device, kEnglish, tested)));
        rows.push_back(row);
    }
    std::vector<std::size_t> widths(headings.size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].length());
    }
    std::string out;
    for (const auto& row : rows) {
        wxString line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += wxString(' ', widths[c] - row[c].length() + 2);
        }
        out += Utf8(line) + "\n";
    }
    return out;
}

std::string BuildReportHtml(const std::vector<DeviceInfo>& devices, const ReportHeader& header) {
    std::string out;
    // TRANSLATORS: the language code of the report page (de, fr).
    out += "<!DOCTYPE html>\n<html lang=\"" + EscapeHtml(_("en")) + "\">\n<head>\n";
    out += "<meta charset=\"utf-8\">\n";
    out += "<title>" + EscapeHtml(_("Varimesh service report")) + "</title>\n";
    out += "<style>\n"
           "body { font-family: sans-serif; font-size: 10pt; margin: 1.5em; color: #111; }\n"
           "h1 { font-size: 16pt; margin-bottom: 0.2em; }\n"
           "h2 { font-size: 12pt; margin-top: 1.6em; border-bottom: 1px solid #888; }\n"
           "table { border-collapse: collapse; margin-top: 0.6em; }\n"
           "th, td { border: 1px solid #999; padding: 2px 6px; text-align: left; vertical-align: top; }\n"
           "thead th { background: #dde4ee; }\n"
           "table.details th { background: #f2f2f2; font-weight: normal; width: 16em; }\n"
           "td.status { white-space: nowrap; }\n"
           "p.meta { margin: 0.1em 0; }\n"
           "section.device { page-break-inside: avoid; }\n"
           "@media print { body { margin: 0; } }\n"
           "</style>\n</head>\n<body>\n";
    out += "<h1>" + EscapeHtml(_("Varimesh service report")) + "</h1>\n";
    out += "<p class=\"meta\">" + EscapeHtml(_("Date and time:")) + " " +
           EscapeHtml(header.when.Format("%Y-%m-%d %H:%M:%S")) + "</p>\n";
    out += "<p class=\"meta\">" + EscapeHtml(_("Workstation:")) + " " + EscapeHtml(header.workstation) +
           " (" + EscapeHtml(header.addresses) + ")</p>\n";
    out += "<p class=\"meta\">" + EscapeHtml(_("Program version:")) + " Varimesh " +
           EscapeHtml(header.version) + "</p>\n";
    out += "<p class=\"meta\">" +
           EscapeHtml(wxString::Format(_("Devices found: %lu"),
                                       static_cast<unsigned long>(devices.size()))) +
           "</p>\n";

    if (devices.empty()) {
        out += "<p>" + EscapeHtml(_("No device answered the search.")) + "</p>\n";
    } else {
        out += "<table class=\"devices\">\n<thead><tr>";
        const char* const headings[] = {wxTRANSLATE("Serial number"), wxTRANSLATE("Name"),
                                        wxTRANSLATE("IP address"),    wxTRANSLATE("Netmask"),
                                        wxTRANSLATE("Gateway"),       wxTRANSLATE("DHCP"),
                                        wxTRANSLATE("FTP server"),    wxTRANSLATE("SD card"),
                                        wxTRANSLATE("USB storage"),   wxTRANSLATE("FTP client test")};
        for (const char* heading : headings) out += "<th>" + EscapeHtml(Translated(heading)) + "</th>";
        out += "</tr></thead>\n<tbody>\n";
        for (const DeviceInfo& d : devices) {
            out += "<tr>" + HtmlCell(d.serialText) + HtmlCell(d.name) + HtmlCell(d.ipAddress) +
                   HtmlCell(d.netmask) + HtmlCell(d.gateway) + HtmlStatusCell(DhcpStatus(d), kDriveWords) +
                   HtmlStatusCell(FtpServerStatus(d), kFtpServerWords) +
                   HtmlStatusCell(SdCardStatus(d), kDriveWords) +
                   HtmlStatusCell(UsbStorageStatus(d), kDriveWords) +
                   HtmlStatusCell(FtpClientStatus(d), kFtpClientWords) + "</tr>\n";
        }
        out += "</tbody>\n</table>\n";
    }

    const auto& fields = Fields();
    for (const DeviceInfo& d : devices) {
        out += "<section class=\"device\">\n<h2>" + EscapeHtml(d.serialText) + " &ndash; " +
               EscapeHtml(d.name) + " (" + EscapeHtml(d.ipAddress) + ")</h2>\n";
        out += "<table class=\"details\">\n";
        // The overview table already has the first ten fields.
        for (std::size_t i = 10; i < fields.size(); ++i) {
            const wxString value = fields[i].text(d, kTranslated);
            if (std::strcmp(fields[i].heading, wxTRANSLATE("Serial link")) == 0) {
                const LampState lamp = StatisticsLamp(d);
                out += "<tr><th>" + EscapeHtml(Translated(fields[i].heading)) +
                       "</th><td class=\"status\" style=\"background:" + LampColour(lamp) + "\">" +
                       EscapeHtml(value) + "</td></tr>\n";
            } else {
                out += HtmlDetailRow(fields[i].heading, value);
            }
        }
        out += "</table>\n</section>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

ReportWriteResult WriteReportFile(const wxString& path, const std::string& bytes) {
    const wxFileName target(path);
    const wxString temporary =
        target.GetPathWithSep() + "." + target.GetFullName() + wxString::Format(".%lu.part", wxGetProcessId());
    {
        wxFile file;
        {
            wxLogNull quiet;  // the caller tells the user
            // A report names the customer's devices, addresses and settings,
            // the diagnostics hold the log besides: the user's own, like the
            // log itself. Made new with the owner's bits only (a leftover of a
            // broken save would keep whatever mode it had); the rename then
            // carries them over an earlier report.
            if (wxFileExists(temporary)) wxRemoveFile(temporary);
            if (!file.Create(temporary, false, wxS_IRUSR | wxS_IWUSR))
                return ReportWriteResult::CannotCreate;
        }
        const bool written = file.Write(bytes.data(), bytes.size()) == bytes.size() && file.Flush();
        if (!file.Close() || !written) {
            wxRemoveFile(temporary);
            return ReportWriteResult::CannotWrite;
        }
    }
    if (!wxRenameFile(temporary, path, true)) {
        wxRemoveFile(temporary);
        return ReportWriteResult::CannotReplace;
    }
    return ReportWriteResult::Written;
}
