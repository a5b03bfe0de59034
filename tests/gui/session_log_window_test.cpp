// View > Log and Help > Save diagnostics ... after the first refresh of a
// lathe and a mill: the window shows the refresh's lines and the next
// refresh's as they come, filters them by device and copies them; the
// diagnostics zip holds its five parts, its path is shown, and a folder where
// no file can be made is told.
#include "app/log_window.h"
#include "app/my_frame.h"
#include "report/diagnostics.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

enum { kDevicesPage = 0 };

class SessionLogWindowTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        OpenAfterFirstRefresh(kDevicesPage);
        folder_ = wxFileName::CreateTempFileName("varimesh-diagnostics");
        wxRemoveFile(folder_);
        ASSERT_TRUE(wxFileName::Mkdir(folder_));
    }

    static void TearDownTestSuite() {
        wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
        MainWindowTest::TearDownTestSuite();
    }

    static void Menu(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame_->ProcessWindowEvent(event);
        PumpEvents();
    }

    static LogWindow* OpenLog() {
        Menu(ID_VIEW_LOG);
        return dynamic_cast<LogWindow*>(wxWindow::FindWindowByName("sessionLog", frame_));
    }

    // The user picks an entry of the device filter.
    static void Filter(LogWindow* window, const wxString& device) {
        wxChoice* filter = window->GetFilter();
        const int index = filter->FindString(device, true);
        ASSERT_NE(index, wxNOT_FOUND) << device;
        filter->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, filter->GetId());
        event.SetEventObject(filter);
        event.SetInt(index);
        filter->ProcessWindowEvent(event);
        PumpEvents();
    }

    static std::set<wxString> Devices(const wxString& text) {
        std::set<wxString> devices;
        for (const wxString& line : wxSplit(text, '\n', '\0')) {
            const wxArrayString fields = wxSplit(line, '\t', '\0');
            if (fields.size() >= 4) devices.insert(fields[1]);
        }
        return devices;
    }

    // The log window as a PNG when screenshots were asked for (the main
    // window's helper crops to the main window).
    static void SaveWindowScreenshot(wxWindow* window, const wxString& name) {
        const char* dir = std::getenv("VARIMESH_SCREENSHOT_DIR");
        if (dir == nullptr || *dir == '\0') return;
        window->Raise();
        window->Update();
        PumpEvents();
        const wxString path = wxString(dir) + "/" + name + "_" + ScreenshotLanguage() + ".png";
        ASSERT_TRUE(SaveScreenshot(path)) << path;
        // The screen's pixels: GDK_SCALE=2 doubles the window's own.
        const double scale = window->GetContentScaleFactor();
        const wxRect logical = window->GetScreenRect();
        const wxRect r(wxRound(logical.x * scale), wxRound(logical.y * scale),
                       wxRound(logical.width * scale), wxRound(logical.height * scale));
        const wxString crop = wxString::Format("convert \"%s\" -crop %dx%d+%d+%d +repage \"%s\"",
                                               path, r.width, r.height, r.x, r.y, path);
        EXPECT_EQ(wxExecute(crop, wxEXEC_SYNC), 0) << crop;
    }

    inline static wxString folder_;
};

}  // namespace

TEST_F(SessionLogWindowTest, LogShowsTheRefreshLiveFiltersByDeviceAndCopies) {
    LogWindow* window = OpenLog();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    // A second View > Log raises the same window.
    EXPECT_EQ(OpenLog(), window);

    // The first refresh: both devices, their FTP log-in with the password masked.
    const wxString all = window->ShownText(false);
    EXPECT_NE(all.Find("\t1\tftp>\tPASS ********"), wxNOT_FOUND);
    EXPECT_NE(all.Find("\t2\tshell>\t********"), wxNOT_FOUND);
    EXPECT_EQ(all.Find("qvk"), wxNOT_FOUND);
    EXPECT_NE(window->GetFilter()->FindString("1", true), wxNOT_FOUND);
    EXPECT_NE(window->GetFilter()->FindString("2", true), wxNOT_FOUND);

    // One device's lines only; then a refresh adds to them while the window is open.
    Filter(window, "1");
    const std::size_t before = window->ShownCount();
    EXPECT_EQ(Devices(window->ShownText(false)), std::set<wxString>{"1"});
    ClickAndRecord(frame_->GetDevicesPage()->GetRefreshButton());
    ASSERT_TRUE(WaitFor([&] { return Done(progress_); }, 120000));
    EXPECT_TRUE(WaitFor([&] { return window->ShownCount() > before; }, 5000));
    EXPECT_EQ(Devices(window->ShownText(false)), std::set<wxString>{"1"});

    // Copy all puts the shown lines on the clipboard as they are. The
    // refresh has written all its lines: the window takes the last of them
    // now rather than at its next look.
    window->Poll();
    auto* copyAll = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("copyAll", window));
    ASSERT_NE(copyAll, nullptr);
    Click(copyAll);
    wxString copied;
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        copied = data.GetText();
    }
    EXPECT_EQ(copied, window->ShownText(false));

    Filter(window, _("All devices"));
    EXPECT_EQ(Devices(window->ShownText(false)).count("2"), 1u);
    SaveWindowScreenshot(window, "session_log");
    // Closed, it keeps its lines and filter for the next View > Log.
    Filter(window, "2");
    window->Close();
    PumpEvents();
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(OpenLog(), window);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(Devices(window->ShownText(false)), std::set<wxString>{"2"});
    window->Close();
    PumpEvents();
}

TEST_F(SessionLogWindowTest, DiagnosticsHoldTheFivePartsAndThePathIsShown) {
    const wxString path = folder_ + "/visit.zip";
    wxTEST_DIALOG(Menu(ID_SAVE_DIAGNOSTICS), ExpectSaveAs(_("Save diagnostics"), path),
                  ExpectMessage(wxString::Format(_("The diagnostics were saved to\n%s\n\nSend "
                                                   "this file to support. It holds the session "
                                                   "log, the settings without passwords, the last "
                                                   "test results and this computer's network "
                                                   "settings."),
                                                 path),
                                wxID_OK, _("Save diagnostics")));
    ASSERT_TRUE(wxFileExists(path));
    wxFFileInputStream file(path);
    wxZipInputStream zip(file);
    std::set<wxString> names;
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) names.insert(entry->GetName());
    EXPECT_EQ(names, (std::set<wxString>{"varimesh.log", kDiagnosticsSettingsEntry,
                                         kDiagnosticsReportEntry, kDiagnosticsNetworkEntry,
                                         kDiagnosticsVersionEntry}));
}

TEST_F(SessionLogWindowTest, UnwritableFolderIsToldAndLeavesNoFile) {
    // Nobody, not even root, creates files in /proc.
    const wxString path = "/proc/visit.zip";
    wxTEST_DIALOG(Menu(ID_SAVE_DIAGNOSTICS), ExpectSaveAs(_("Save diagnostics"), path),
                  ExpectMessage(wxString::Format(_("The diagnostics could not be written to "
                                                   "%s.\nChoose another folder or free some "
                                                   "space, and save them again."),
                                                 path)));
    EXPECT_FALSE(wxFileExists(path));
}
