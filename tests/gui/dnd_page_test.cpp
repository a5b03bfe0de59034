// The Drag and Drop page against two simulated devices: a lathe with SD card
// and USB storage whose FTP test passes, and a mill with USB storage only whose
// FTP test fails. Which source the page shows, its buttons and colours, the
// path display while walking directories, and the read-only FTP listing.
//
// One main window and one first refresh for all tests. Each test starts where
// that refresh left the page (the lathe current, its SD card at the top); a
// test that finds it elsewhere puts it back first, so they run in any order.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "pages/page_devices.h"
#include "pages/page_dnd.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/notebook.h>

namespace {

const wxColour kGreen(0, 255, 0);
const wxColour kWhite(255, 255, 255);
enum { kDragAndDropPage = 1 };
const char kLathe[] = "Lathe (198.18.0.10)";

class DnDPageTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        OpenAfterFirstRefresh(kDragAndDropPage);
    }

    void SetUp() override {
        wxComboBox* selector = Page()->GetDeviceSelector();
        if (selector->FindString(kLathe, true) == wxNOT_FOUND) {
            // An earlier test searched without the devices: search again.
            progress_.clear();
            Click(Page()->GetRefreshButton());
            ASSERT_TRUE(Done(progress_));
        }
        const bool asAfterTheRefresh = Site().selectedSerial == 1 && Tree()->GetPath() == "/d:" &&
                                       !Tree()->IsReadOnly() && PathShown() == "/";
        if (!asAfterTheRefresh) {
            ASSERT_TRUE(SelectEntry(selector, kLathe));
        }
    }

    static NBpageDnD* Page() { return frame_->GetDnDPage(); }
    static FTPTreeCtrl* Tree() { return Page()->GetTree(); }
    static wxString PathShown() { return Page()->GetPathDisplay()->GetValue(); }

    // Enabled state and colour of SD-card, USB and FTP.
    struct Buttons {
        bool sd, usb, ftp;
        wxColour sdColour, usbColour, ftpColour;
    };
    static void ExpectButtons(const Buttons& expected) {
        EXPECT_EQ(Page()->GetSdCardButton()->IsEnabled(), expected.sd);
        EXPECT_EQ(Page()->GetUsbButton()->IsEnabled(), expected.usb);
        EXPECT_EQ(Page()->GetFtpButton()->IsEnabled(), expected.ftp);
        EXPECT_EQ(Page()->GetSdCardButton()->GetBackgroundColour(), expected.sdColour);
        EXPECT_EQ(Page()->GetUsbButton()->GetBackgroundColour(), expected.usbColour);
        EXPECT_EQ(Page()->GetFtpButton()->GetBackgroundColour(), expected.ftpColour);
    }

};


}  // namespace

TEST_F(DnDPageTest, SdCardIsShownBeforeUsb) {
    ASSERT_EQ(Site().selectedSerial, 1);
    EXPECT_EQ(Page()->GetDeviceSelector()->GetValue(), "Lathe (198.18.0.10)");
    ExpectButtons({true, true, true, kGreen, kWhite, kWhite});
    EXPECT_EQ(Tree()->GetPath(), "/d:");
    EXPECT_EQ(PathShown(), "/");
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "LOGS", "P1.NC", "Programm lang.nc"}));
    EXPECT_EQ(EntryImage(Tree(), "Programm lang.nc"), FTPTreeCtrl::ICON_FILE_MARKED);
    SaveScreenshotFor("dnd_page");
}

TEST_F(DnDPageTest, DoubleClickOnLogsShowsItsPathAndDotDotGoesBack) {
    Activate(Tree(), "LOGS");
    EXPECT_EQ(PathShown(), "/LOGS") << "shown before the new listing arrives";
    PumpEvents();
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "DAY1.LOG"}));
    Activate(Tree(), "..");
    EXPECT_EQ(PathShown(), "/");
    PumpEvents();
    EXPECT_TRUE(HasEntry(Tree(), "LOGS"));
}

TEST_F(DnDPageTest, FtpButtonShowsAReadOnlyListingUntilADriveIsChosen) {
    const std::size_t before = vmlan::LogSize("Lathe");
    Click(Page()->GetFtpButton());
    ExpectButtons({true, true, true, kWhite, kWhite, kGreen});
    EXPECT_TRUE(Tree()->IsReadOnly());
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"ARCHIV", "SERVER.NC"}));
    EXPECT_EQ(PathShown(), "/") << "the path display is left as it was";
    EXPECT_EQ(MenuIds(Tree()->CreateItemMenu(FindEntry(Tree(), "SERVER.NC")).get()),
              (std::vector<int>{FTPTreeCtrl::ID_NO_ACTION}));
    wxArrayString dropped;
    dropped.Add("/etc/hostname");
    EXPECT_FALSE(Tree()->DropFiles(dropped));
    EXPECT_TRUE(vmlan::FtpCommands("Lathe", before).empty()) << "the listing came over the shell";

    Click(Page()->GetUsbButton());
    ExpectButtons({true, true, true, kWhite, kGreen, kWhite});
    EXPECT_FALSE(Tree()->IsReadOnly());
    EXPECT_EQ(Tree()->GetPath(), "/b:");
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "U1.NC"}));
    EXPECT_EQ(PathShown(), "/");
}

TEST_F(DnDPageTest, FtpButtonIsOffWhenTheDevicesFtpTestFailed) {
    ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Mill (198.18.0.11)"));
    EXPECT_EQ(Site().selectedSerial, 2);
    ExpectButtons({false, true, false, kWhite, kGreen, kWhite});
    EXPECT_EQ(Tree()->GetPath(), "/b:");
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"M1.NC"}));
    EXPECT_EQ(PathShown(), "/");

    ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Lathe (198.18.0.10)"));
    EXPECT_EQ(Tree()->GetPath(), "/d:");
    ExpectButtons({true, true, true, kGreen, kWhite, kWhite});
}

TEST_F(DnDPageTest, NoDeviceLeavesAnEmptyTreeAndDisabledButtons) {
    vmlan::ScopedDeviceConfig lathe("Lathe", {{"search_reply", "false"}});
    vmlan::ScopedDeviceConfig mill("Mill", {{"search_reply", "false"}});
    ASSERT_TRUE(lathe.ok() && mill.ok());
    progress_.clear();
    Click(Page()->GetRefreshButton());
    EXPECT_TRUE(Done(progress_));
    EXPECT_EQ(Site().selectedSerial, 0);
    EXPECT_FALSE(Page()->GetDeviceSelector()->IsEnabled());
    EXPECT_EQ(Page()->GetDeviceSelector()->GetCount(), 0u);
    ExpectButtons({false, false, false, kWhite, kWhite, kWhite});
    EXPECT_TRUE(Labels(Tree()).empty());
    EXPECT_EQ(PathShown(), "");
}
