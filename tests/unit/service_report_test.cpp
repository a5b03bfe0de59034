// Service report formats: escaping of device text for CSV, HTML and JSON, and
// what a run without the connection test reports.
#include "report/service_report.h"

#include <gtest/gtest.h>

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

TEST(ServiceReport, BootFileFoundSaysWhatTheDeviceOptionsPageSays) {
    DeviceInfo d = TestedDevice();
    d.iniSync = true;
    const std::string json = BuildReportJson({d}, MakeReportHeader());
    EXPECT_NE(json.find("\"boot_file_found\": \"empty path!\""), std::string::npos) << json;
    d.iniBootFile = "D:\\X.NC";
    d.bootFileSearch.result = BootFileResult::MultipleFound;
    const std::string csv = BuildReportCsv({d}, true, true);
    EXPECT_NE(csv.find("\"D:\\X.NC\",\"yes\",\"multiple files found!\""), std::string::npos) << csv;
}

TEST(ServiceReport, WithoutTheTestNothingIsClaimed) {
    const std::string json = BuildReportJson({TestedDevice()}, MakeReportHeader(), false);
    EXPECT_NE(json.find("\"tested\": false"), std::string::npos);
    EXPECT_NE(json.find("\"ftp_server\": \"not tested\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"version\": \"\""), std::string::npos) << json;
    const std::string table = BuildReportTable({TestedDevice()}, false);
    EXPECT_EQ(table.find("working"), std::string::npos) << table;
}

TEST(ServiceReport, EmptyRegistrySaysSo) {
    const std::string html = BuildReportHtml({}, MakeReportHeader());
    EXPECT_NE(html.find("No device answered the search."), std::string::npos);
    EXPECT_NE(BuildReportJson({}, MakeReportHeader()).find("\"devices\": []"), std::string::npos);
}

}  // namespace
