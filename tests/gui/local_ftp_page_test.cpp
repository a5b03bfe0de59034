// The Local FTP-server page with an FTP server on the workstation: it lists
// the server's root with the MY_FTP user and password of the current device's
// CHIP.INI, tells in red when the server refuses them, keeps the credentials
// it had when no device is left, and leaves the notebook when the server is
// gone. Known's CHIP.INI holds the server's user, Stranger's does not.
//
// One main window and one first refresh for all tests; they run in any order.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "pages/page_devices.h"
#include "pages/page_dnd.h"
#include "pages/page_local_ftp.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/notebook.h>

namespace {

enum { kDragAndDropPage = 1, kLocalFtpPage = 4 };
const char kFailure[] = "LOG IN TO LOCAL FTP-SERVER FAILED!";

class LocalFtpPageTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        OpenAfterFirstRefresh(0);
    }

    // A new search and test, run by the Drag and Drop page's Refresh button.
    static void Refresh() {
        ShowPage(kDragAndDropPage);
        progress_.clear();
        Click(frame_->GetDnDPage()->GetRefreshButton());
        EXPECT_TRUE(Done(progress_));
    }

    // Each test starts as the first refresh left things: both devices found,
    // the first one current, the server's page in the notebook, the Devices
    // page shown. A test that finds it otherwise searches again first.
    void SetUp() override {
        const bool asAfterTheRefresh = Site().localFtpServerFound && Site().devices.Count() == 2 &&
                                       frame_->GetNotebook()->GetPageCount() == 5;
        if (!asAfterTheRefresh) Refresh();
        if (Site().selectedSerial != 1) {
            ShowPage(kLocalFtpPage);
            ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Known (198.18.0.10)"));
        }
        ShowPage(0);
    }

    static NBpageLocalFTP* Page() { return frame_->GetLocalFtpPage(); }
    static FTPTreeCtrl* Tree() { return Page()->GetTree(); }
    static wxTextCtrl* Status() { return Page()->GetPathDisplay(); }

    static void ExpectPath(const wxString& path) {
        EXPECT_EQ(Status()->GetValue(), path);
        EXPECT_EQ(Status()->GetForegroundColour(), *wxBLACK);
    }

};


}  // namespace

TEST_F(LocalFtpPageTest, RootIsListedWithTheCurrentDevicesFtpUser) {
    ASSERT_TRUE(Site().localFtpServerFound);
    ASSERT_EQ(frame_->GetNotebook()->GetPageCount(), 5u);
    ASSERT_EQ(Site().selectedSerial, 1);
    const std::size_t before = vmlan::LogSize("ws-ftp");
    ShowPage(kLocalFtpPage);
    EXPECT_EQ(Page()->GetDeviceSelector()->GetValue(), "Known (198.18.0.10)");
    EXPECT_EQ(Tree()->GetHost(), vmlan::WorkstationAddress());
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"LOGS", "PROGS", "README.TXT"}));
    ExpectPath("/");
    const std::vector<std::string> sent = vmlan::FtpCommands("ws-ftp", before);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "USER cnc"), sent.end());
    SaveScreenshotFor("local_ftp_page");
}

TEST_F(LocalFtpPageTest, UnknownCredentialsTurnTheStatusLineRedAndBack) {
    ShowPage(kLocalFtpPage);
    ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Stranger (198.18.0.11)"));
    EXPECT_EQ(Status()->GetValue(), wxGetTranslation(kFailure));
    EXPECT_EQ(Status()->GetForegroundColour(), *wxRED);
    EXPECT_TRUE(Labels(Tree()).empty());
    EXPECT_EQ(Tree()->GetUser(), "nobody");
    SaveScreenshotFor("local_ftp_page_failed");

    ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Known (198.18.0.10)"));
    ExpectPath("/");
    EXPECT_TRUE(HasEntry(Tree(), "PROGS"));
}

TEST_F(LocalFtpPageTest, EnteringADirectoryShowsItsPath) {
    ShowPage(kLocalFtpPage);
    Activate(Tree(), "PROGS");
    ExpectPath("/PROGS");
    PumpEvents();
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "Langer Name.nc", "P1.NC"}));
    Activate(Tree(), "..");
    ExpectPath("/");
    PumpEvents();
    EXPECT_FALSE(HasEntry(Tree(), ".."));
}

// The workstation's server may be any server: its listing is read by MLSD
// where offered, else its LIST lines are parsed, whatever their layout, and a
// folder is opened by its whole name.
TEST_F(LocalFtpPageTest, EveryListingLayoutIsReadAndFoldersOpenByName) {
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> server;
        const char* listing;  // the command that must fetch the listing
    } rows[] = {
        {"MLSD offered", {{"ftp_mlsd", "true"}}, "MLSD"},
        {"MLSD offered, then refused", {{"ftp_replies", "{\"MLSD\": \"550 Not now.\"}"}},
         "LIST"},
        {"FEAT unknown", {{"ftp_replies", "{\"FEAT\": \"500 Unknown command.\"}"}}, "LIST"},
        {"Unix lines with the name at column 49", {{"ftp_mlsd", "false"}}, "LIST"},
        {"MS-DOS lines as IIS gives them",
         {{"ftp_mlsd", "false"}, {"ftp_list_style", "\"msdos\""}}, "LIST"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        vmlan::ScopedDeviceConfig server("ws-ftp", row.server);
        ASSERT_TRUE(server.ok());
        const std::size_t before = vmlan::LogSize("ws-ftp");
        ShowPage(0);
        ShowPage(kLocalFtpPage);
        ExpectPath("/");
        EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"LOGS", "PROGS", "README.TXT"}));
        EXPECT_TRUE(FTPTreeCtrl::IsDirectoryImage(EntryImage(Tree(), "PROGS")));
        EXPECT_FALSE(FTPTreeCtrl::IsDirectoryImage(EntryImage(Tree(), "README.TXT")));
        Activate(Tree(), "PROGS");
        PumpEvents();
        ExpectPath("/PROGS");
        EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "Langer Name.nc", "P1.NC"}));
        EXPECT_FALSE(FTPTreeCtrl::IsDirectoryImage(EntryImage(Tree(), "Langer Name.nc")));
        const std::vector<std::string> sent = vmlan::FtpCommands("ws-ftp", before);
        EXPECT_NE(std::find(sent.begin(), sent.end(), "CWD /PROGS"), sent.end());
        EXPECT_NE(std::find(sent.begin(), sent.end(), row.listing), sent.end());
        Activate(Tree(), "..");
        PumpEvents();
    }
}

TEST_F(LocalFtpPageTest, WithoutDevicesTheTreeKeepsTheCredentialsItHad) {
    // The credentials it had: Known's, from showing the page with Known current.
    ShowPage(kLocalFtpPage);
    ASSERT_EQ(Tree()->GetUser(), "cnc");
    vmlan::ScopedDeviceConfig known("Known", {{"search_reply", "false"}});
    vmlan::ScopedDeviceConfig stranger("Stranger", {{"search_reply", "false"}});
    ASSERT_TRUE(known.ok() && stranger.ok());
    Refresh();
    ASSERT_TRUE(Site().devices.IsEmpty());
    ASSERT_TRUE(Site().localFtpServerFound);
    ShowPage(kLocalFtpPage);
    EXPECT_FALSE(Page()->GetDeviceSelector()->IsEnabled());
    EXPECT_EQ(Tree()->GetUser(), "cnc");
    ExpectPath("/");
    EXPECT_TRUE(HasEntry(Tree(), "README.TXT"));
}

TEST_F(LocalFtpPageTest, PageLeavesTheNotebookWhenTheServerIsGone) {
    // A greeting later than the search's probe allows counts as no server.
    vmlan::ScopedDeviceConfig slow("ws-ftp", {{"ftp_greeting_delay_ms", "4000"}});
    ASSERT_TRUE(slow.ok());
    Refresh();
    EXPECT_FALSE(Site().localFtpServerFound);
    EXPECT_EQ(frame_->GetNotebook()->GetPageCount(), 4u);
}
