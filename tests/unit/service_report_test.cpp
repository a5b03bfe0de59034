// Service report formats: escaping of device text for CSV, HTML and JSON, the
// JSON's types and its schema (report/report.schema.json), the CSV's
// separator, and what a run without the connection test reports.
#include "report/service_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

struct EscapeCase {
    const char* input;
    const char* csv;
    const char* html;
    const char* json;
};

const EscapeCase kEscapeCases[] = {
    {"Lathe", "\"Lathe\"", "Lathe", "Lathe"},
    {"=cmd|'/Ccalc'!A0", "\"'=cmd|'/Ccalc'!A0\"", "=cmd|&#39;/Ccalc&#39;!A0", "=cmd|'/Ccalc'!A0"},
    {"+1+2", "\"'+1+2\"", "+1+2", "+1+2"},
    {"@SUM(A1)", "\"'@SUM(A1)\"", "@SUM(A1)", "@SUM(A1)"},
    {"-2+3", "\"'-2+3\"", "-2+3", "-2+3"},
    {"-1", "\"-1\"", "-1", "-1"},  // a number we wrote stays a number
    {"5.0%", "\"5.0%\"", "5.0%", "5.0%"},
    {"say \"hi\"", "\"say \"\"hi\"\"\"", "say &quot;hi&quot;", "say \\\"hi\\\""},
    {"<script>x</script>", "\"<script>x</script>\"", "&lt;script&gt;x&lt;/script&gt;",
     "\\u003cscript>x\\u003c/script>"},
    {"a&b", "\"a&b\"", "a&amp;b", "a&b"},
    {"C:\\PROG", "\"C:\\PROG\"", "C:\\PROG", "C:\\\\PROG"},
    // Controls from a device become U+FFFD (EF BF BD); a tab a blank.
    {"a\x01z", "\"a\xEF\xBF\xBDz\"", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz"},
    {"a\tz", "\"a z\"", "a z", "a z"},
    {"\r=1", "\"\xEF\xBF\xBD=1\"", "\xEF\xBF\xBD=1", "\xEF\xBF\xBD=1"},
};

TEST(ServiceReport, DeviceTextIsEscapedForEachFormat) {
    for (const EscapeCase& c : kEscapeCases) {
        SCOPED_TRACE(c.input);
        const wxString input(c.input, wxConvISO8859_1);
        EXPECT_EQ(CsvField(input), c.csv);
        EXPECT_EQ(EscapeHtml(input), c.html);
        EXPECT_EQ(EscapeJson(input), c.json);
    }
}

TEST(ServiceReport, EightBitDeviceTextBecomesUtf8) {
    const wxString name("M\xFChle", wxConvISO8859_1);  // "Mühle" as the device sends it
    EXPECT_EQ(CsvField(name), "\"M\xC3\xBChle\"");
    EXPECT_EQ(EscapeHtml(name), "M\xC3\xBChle");
}

DeviceInfo TestedDevice() {
    DeviceInfo d;
    d.serial = 0x2A;
    d.serialText = "2A";
    d.name = "Lathe";
    d.ipAddress = "198.18.0.10";
    d.ftpReachable = true;
    d.hasDriveD = true;
    d.sessionFailed = false;
    d.ftpTestOk = true;
    d.rxCount = 1000;
    d.txCount = 1000;
    d.errorCount = 100;
    d.versionText = "1.23";
    d.chipIniLoaded = true;
    d.connectionTested = true;
    d.iniFtpPassword = "s3cret";
    return d;
}

TEST(ServiceReport, CsvHasTheTestResultsAndNeverThePassword) {
    const std::string csv = BuildReportCsv({TestedDevice()}, true, true);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF\"Serial number\",\"Name\",", 0), 0u) << csv;
    EXPECT_NE(csv.find("\"2A\",\"Lathe\",\"198.18.0.10\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"working\",\"present\",\"not present\",\"passed\",\"1.23\""),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\"5.0%\",\"too many errors\""), std::string::npos) << csv;
    EXPECT_EQ(csv.find("s3cret"), std::string::npos);
    EXPECT_EQ(BuildReportHtml({TestedDevice()}, MakeReportHeader()).find("s3cret"), std::string::npos);
}

using Json = nlohmann::json;

// As the search and the connection test leave a device that two others
// answered beside, at one address.
DeviceInfo SharingAddress(const char* serialText) {
    DeviceInfo d;
    d.serialText = serialText;
    ParseSerial(d.serialText, &d.serial);
    d.name = "New";
    d.ipAddress = "198.18.0.10";
    d.contactAddress = d.ipAddress;
    d.addressSharedWith = 2;
    d.testSkippedShared = true;
    return d;
}

Json ParsedReport(const std::vector<DeviceInfo>& devices, bool tested = true) {
    const std::string text = BuildReportJson(devices, MakeReportHeader(), tested);
    return Json::parse(text, nullptr, false);
}

TEST(ServiceReport, BootFileFoundSaysWhatTheDeviceOptionsPageSays) {
    DeviceInfo d = TestedDevice();
    d.iniSync = true;
    const Json report = ParsedReport({d});
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["devices"][0]["boot_file_found"], "empty path") << report.dump();
    EXPECT_EQ(report["devices"][0]["boot_file_entry"], nullptr) << report.dump();
    d.iniBootFile = "D:\\X.NC";
    d.bootFileSearch.result = BootFileResult::MultipleFound;
    const std::string csv = BuildReportCsv({d}, true, true);
    EXPECT_NE(csv.find("\"D:\\X.NC\",\"yes\",\"multiple files found!\""), std::string::npos) << csv;
}

TEST(ServiceReport, WithoutTheTestNothingIsClaimed) {
    const Json report = ParsedReport({TestedDevice()}, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["tested"], false);
    const Json& device = report["devices"][0];
    // What the search gave is there; everything of the test is null.
    EXPECT_EQ(device["ip"], "198.18.0.10");
    EXPECT_EQ(device["dhcp"], false);
    for (const char* key : {"ftp_server", "sd_card", "usb_storage", "ftp_client_test", "version",
                            "rx_bytes", "error_rate", "serial_link", "chip_ini_read", "ini_dhcp",
                            "ini_baudrate"}) {
        EXPECT_TRUE(device[key].is_null()) << key << ": " << device[key];
    }
    const std::string table = BuildReportTable({TestedDevice()}, false);
    EXPECT_EQ(table.find("working"), std::string::npos) << table;
}

TEST(ServiceReport, EmptyRegistrySaysSo) {
    const std::string html = BuildReportHtml({}, MakeReportHeader());
    EXPECT_NE(html.find("No device answered the search."), std::string::npos);
    EXPECT_EQ(ParsedReport({})["devices"], Json::array());
}

// The JSON type of a value, signed and unsigned numbers alike.
std::string Kind(const Json& value) {
    if (value.is_number_integer()) return "integer";
    return value.type_name();
}

// The values of a tested device, typed: what a script reads without parsing
// words or "%" signs.
TEST(ServiceReport, JsonValuesAreTyped) {
    DeviceInfo d = TestedDevice();
    d.iniBaudrate = "115200";
    d.iniFtpNoopTime = " 30 ";
    d.iniDhcp = true;
    d.driveDEnabled = true;
    d.iniFtpUser = "";
    const Json report = ParsedReport({d});
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(report["format"], 1);
    EXPECT_EQ(report["program"], "Varimesh");
    EXPECT_TRUE(report["version"].is_string());
    EXPECT_TRUE(report["addresses"].is_array());
    const Json& device = report["devices"][0];
    const struct {
        const char* key;
        Json value;
    } cases[] = {
        {"serial", "2A"},          {"dhcp", false},          {"ftp_server", "working"},
        {"sd_card", true},         {"usb_storage", false},   {"ftp_client_test", true},
        {"version", "1.23"},       {"rtos_version", nullptr},  // asked, no answer
        {"rx_bytes", 1000},        {"tx_bytes", 1000},       {"errors", 100},
        {"error_rate", 5.0},       {"serial_link", "too many errors"},
        {"chip_ini_read", true},   {"ini_baudrate", 115200}, {"ini_ftp_noop_time", 30},
        {"ini_dhcp", true},        {"ini_drive_b", false},   {"ini_drive_d", true},
        {"ini_ftp_user", ""},      // read, and empty: not the same as unknown
        {"boot_from_file", false}, {"boot_file_found", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(device[c.key], c.value) << device.dump();
        // 5.0 is no 5: a script tells a rate from a count by its type.
        EXPECT_EQ(Kind(device[c.key]), Kind(c.value)) << device.dump();
    }
    EXPECT_EQ(report.dump().find("s3cret"), std::string::npos);

    // Counts the test could not get, CHIP.INI not read, a baud rate by hand.
    d.rxCount = d.txCount = d.errorCount = -1;
    d.chipIniLoaded = false;
    const Json unread = ParsedReport({d})["devices"][0];
    for (const char* key : {"rx_bytes", "tx_bytes", "errors", "error_rate", "serial_link",
                            "ini_baudrate", "ini_ftp_user", "ini_dhcp", "boot_file"}) {
        EXPECT_TRUE(unread[key].is_null()) << key << ": " << unread[key];
    }
    EXPECT_EQ(unread["chip_ini_read"], false);
    d.chipIniLoaded = true;
    d.iniBaudrate = "fast";
    EXPECT_TRUE(ParsedReport({d})["devices"][0]["ini_baudrate"].is_null());

    // A refresh cancelled before this device's test ended claims nothing of it.
    d.connectionTested = false;
    const Json unfinished = ParsedReport({d})["devices"][0];
    for (const char* key : {"ftp_server", "chip_ini_read", "version", "rx_bytes", "ini_dhcp"}) {
        EXPECT_TRUE(unfinished[key].is_null()) << key << ": " << unfinished[key];
    }
}

TEST(ServiceReport, JsonTimeIsIso8601WithTheLocalOffset) {
    // 2026-12-13 and 2026-07-13, 12:00 UTC: winter and summer time.
    constexpr std::time_t kDecember = 1797163200;
    constexpr std::time_t kJuly = 1783944000;
    wxString saved;
    const bool hadZone = wxGetEnv("TZ", &saved);
    // Zones in the POSIX form, which the C runtimes of Linux and Windows both
    // read; half hours on both sides of UTC.
    const struct {
        const char* zone;
        std::time_t when;
        const char* expected;
    } cases[] = {
        {"UTC0", kDecember, "2026-12-13T12:00:00+00:00"},
        {"CET-1CEST", kDecember, "2026-12-13T13:00:00+01:00"},
        {"CET-1CEST", kJuly, "2026-07-13T14:00:00+02:00"},
        {"NST3:30", kDecember, "2026-12-13T08:30:00-03:30"},
        {"IST-5:30", kDecember, "2026-12-13T17:30:00+05:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        wxSetEnv("TZ", c.zone);
        tzset();
        // Some C runtimes (Wine's among them) read the zone's offset from
        // such a string but not its summer time: there the summer row has
        // nothing to check.
        const std::tm* local = std::localtime(&c.when);
        if (c.when == kJuly && (local == nullptr || local->tm_isdst <= 0)) continue;
        EXPECT_EQ(IsoTimeWithOffset(wxDateTime(c.when)), c.expected);
    }
    if (hadZone) {
        wxSetEnv("TZ", saved);
    } else {
        wxUnsetEnv("TZ");
    }
    tzset();
}

// Device text of every kind stays text, and the report parses back to it.
TEST(ServiceReport, JsonKeepsHostileDeviceTextAsText) {
    DeviceInfo d = TestedDevice();
    const char* const names[] = {"say \"hi\"", "C:\\PROG", "</script><b>", "a\x01z", "M\xFChle",
                                 "=cmd|'/Ccalc'!A0"};
    const char* const expected[] = {"say \"hi\"", "C:\\PROG", "</script><b>", "a\xEF\xBF\xBDz",
                                    "M\xC3\xBChle", "=cmd|'/Ccalc'!A0"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        d.name = wxString(names[i], wxConvISO8859_1);
        const Json report = ParsedReport({d});
        ASSERT_FALSE(report.is_discarded());
        EXPECT_EQ(report["devices"][0]["name"], expected[i]);
    }
}

// A device left untested because two others answered with its address: the
// test's fields are null, and every format says why.
TEST(ServiceReport, ASharedAddressIsCarriedByEveryFormat) {
    const DeviceInfo shared = SharingAddress("2E");
    const Json report = ParsedReport({TestedDevice(), shared});
    ASSERT_FALSE(report.is_discarded());
    const Json& left = report["devices"][1];
    EXPECT_EQ(left["address_shared_with"], 2);
    EXPECT_EQ(left["test_skipped"], "shared address");
    EXPECT_TRUE(left["ftp_server"].is_null());
    EXPECT_TRUE(left["chip_ini_read"].is_null());
    EXPECT_TRUE(report["devices"][0]["address_shared_with"].is_null());
    EXPECT_TRUE(report["devices"][0]["test_skipped"].is_null());
    const std::string note = "not tested: shares its address 198.18.0.10 with 2 other devices";
    const std::string csv = BuildReportCsv({shared}, true, true);
    EXPECT_NE(csv.find("\"" + note + "\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"not tested\""), std::string::npos) << csv;
    EXPECT_NE(BuildReportHtml({shared}, MakeReportHeader()).find(note), std::string::npos);
    EXPECT_NE(BuildReportTable({shared}).find("not tested"), std::string::npos);
}

#ifndef _WIN32
// Every shape of the report against report/report.schema.json, with the
// validator scripts use (tests/gui/check_report.py json).
TEST(ServiceReport, JsonMatchesTheSchema) {
    DeviceInfo hostile = TestedDevice();
    hostile.serialText = "2B";
    hostile.name = wxString("\"<M\xFChle>\x7F", wxConvISO8859_1);
    hostile.iniBaudrate = "abc";
    DeviceInfo unread = TestedDevice();
    unread.serialText = "2C";
    unread.chipIniLoaded = false;
    unread.rxCount = -1;
    DeviceInfo booting = TestedDevice();
    booting.serialText = "2D";
    booting.iniSync = true;
    booting.iniBootFile = "D:\\X.NC";
    booting.bootFileSearch.result = BootFileResult::Found;
    booting.bootFileSearch.entry = "X.NC 123";
    DeviceInfo shared = SharingAddress("2E");
    const struct {
        const char* what;
        std::vector<DeviceInfo> devices;
        bool tested;
    } cases[] = {
        {"tested", {TestedDevice(), hostile, unread, booting, shared}, true},
        {"search only", {TestedDevice(), hostile}, false},
        {"none found", {}, true},
    };
    const std::string checker = std::string(VARIMESH_SOURCE_DIR) + "/tests/gui/check_report.py";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = testing::TempDir() + "varimesh-report.json";
        ASSERT_EQ(WriteReportFile(path, BuildReportJson(c.devices, MakeReportHeader(), c.tested)),
                  ReportWriteResult::Written);
        const std::string command = "/usr/bin/python3 " + checker + " json " + path + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        EXPECT_EQ(pclose(pipe), 0) << output;
        std::remove(path.c_str());
    }
}
#endif

// The separator between the fields, and a field that holds it stays one field.
TEST(ServiceReport, CsvUsesTheGivenSeparator) {
    DeviceInfo d = TestedDevice();
    d.name = "Lathe; hall 2, bay \"3\"";
    const struct {
        char separator;
        const char* row;
    } cases[] = {
        {',', "\"2A\",\"Lathe; hall 2, bay \"\"3\"\"\",\"198.18.0.10\","},
        {';', "\"2A\";\"Lathe; hall 2, bay \"\"3\"\"\";\"198.18.0.10\";"},
        {'\t', "\"2A\"\t\"Lathe; hall 2, bay \"\"3\"\"\"\t\"198.18.0.10\"\t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.separator));
        const std::string csv = BuildReportCsv({d}, true, true, c.separator);
        EXPECT_EQ(csv.rfind(std::string("\xEF\xBB\xBF\"Serial number\"") + c.separator + "\"Name\"", 0), 0u)
            << csv;
        EXPECT_NE(csv.find(c.row), std::string::npos) << csv;
    }
}

}  // namespace
