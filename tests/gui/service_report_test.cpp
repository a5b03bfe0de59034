// File > Save report ... after the first refresh, against a reachable lathe
// (whose name the test turns into markup and a spreadsheet formula) and a
// mill without FTP. Every type is written and read back by Python's HTML
// parser, csv reader (with each separator the settings can choose) and JSON
// Schema validator; a folder where no file can be made gives the error box
// and no file.
#include "app/my_frame.h"
#include "settings/settings.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/confbase.h>

#include <wx/filename.h>
#include <wx/utils.h>

namespace {

enum { kDevicesPage = 0 };
const char kHostileName[] = "=<b>Lathe&Co</b>";

class ServiceReportTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(vmlan::SetDeviceKey("Lathe", "name", "\"=<b>Lathe&Co</b>\""));
        OpenAfterFirstRefresh(kDevicesPage);
        folder_ = wxFileName::CreateTempFileName("varimesh-report");
        wxRemoveFile(folder_);
        ASSERT_TRUE(wxFileName::Mkdir(folder_));
    }

    static void TearDownTestSuite() {
        wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
        MainWindowTest::TearDownTestSuite();
    }

    static void SaveReport() {
        wxCommandEvent event(wxEVT_MENU, ID_SAVE_REPORT);
        frame_->ProcessWindowEvent(event);
        PumpEvents();
    }

    // Runs tests/gui/check_report.py on the file; its output on failure.
    static wxString Check(const wxString& kind, const wxString& path, const wxString& texts) {
        const wxString script = wxString(VARIMESH_SOURCE_DIR) + "/tests/gui/check_report.py";
        wxArrayString output, errors;
        const long code = wxExecute("/usr/bin/python3 " + script + " " + kind + " " + path + " " + texts,
                                    output, errors, wxEXEC_SYNC);
        return code == 0 ? wxString() : wxJoin(output, '\n') + wxJoin(errors, '\n');
    }

    inline static wxString folder_;
};

}  // namespace

TEST_F(ServiceReportTest, HtmlReportHasEveryDeviceAndNoMarkupFromThem) {
    const wxString path = folder_ + "/visit.html";
    wxTEST_DIALOG(SaveReport(), ExpectSaveAs(_("Save report"), path));
    ASSERT_TRUE(wxFileExists(path));
    // The device name is text on the page, its markup escaped.
    EXPECT_EQ(Check("html", path, wxString("1 2 198.18.0.10 198.18.0.11 '") + kHostileName + "'"), "");
}

TEST_F(ServiceReportTest, CsvReportReadsAsASpreadsheetWithoutFormulas) {
    // The separator of the settings, read back with the same.
    const struct {
        const char* setting;
        const char* kind;  // check_report.py's name for the separator
    } cases[] = {{",", "csv"}, {";", "csv;"}, {"tab", "csvtab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Settings::SetCsvSeparator(*wxConfigBase::Get(), c.setting);
        const wxString path = folder_ + "/visit.csv";
        wxTEST_DIALOG(SaveReport(), ExpectSaveAs(_("Save report"), path));
        ASSERT_TRUE(wxFileExists(path));
        EXPECT_EQ(Check(wxString("'") + c.kind + "'", path,
                        wxString("1 2 198.18.0.11 \"'") + kHostileName + "\""),
                  "");
        wxRemoveFile(path);
    }
    Settings::SetCsvSeparator(*wxConfigBase::Get(), "");
}

TEST_F(ServiceReportTest, JsonReportMatchesTheSchema) {
    const wxString path = folder_ + "/visit.json";
    wxTEST_DIALOG(SaveReport(), ExpectSaveAs(_("Save report"), path));
    ASSERT_TRUE(wxFileExists(path));
    EXPECT_EQ(Check("json", path, wxString("'") + kHostileName + "'"), "");
}

TEST_F(ServiceReportTest, UnwritableFolderIsToldAndLeavesNoFile) {
    // Nobody, not even root, creates files in /proc.
    const wxString path = "/proc/visit.html";
    wxTEST_DIALOG(SaveReport(), ExpectSaveAs(_("Save report"), path),
                  ExpectMessage(wxString::Format(_("The report could not be written to %s.\nChoose "
                                                   "another folder or free some space, and save "
                                                   "it again."),
                                                 path)));
    EXPECT_FALSE(wxFileExists(path));
}
