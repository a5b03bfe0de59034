// The Firmware page against three simulated devices: Alpha serves FTP but
// refuses shell log-ins, Beta's FTP port stays silent while its shell works,
// Gamma has neither. Drive A in the tree, the Reboot button, the path field
// while walking directories, and the reboot with its wait and refresh.
//
// One main window and one first refresh for all tests; they run in any order.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "pages/page_device_options.h"
#include "pages/page_devices.h"
#include "pages/page_dnd.h"
#include "pages/page_firmware.h"
#include "tests/gui/file_exchange_support.h"

#include <wx/notebook.h>

namespace {

enum { kDragAndDropPage = 1, kDeviceOptionsPage = 2, kFirmwarePage = 3 };

class FirmwarePageTest : public MainWindowTest {
protected:
    static void SetUpTestSuite() {
        OpenAfterFirstRefresh(kFirmwarePage);
    }

    // Each test starts where the first refresh left the page: Alpha current,
    // the root of its drive A shown; a test that finds it elsewhere puts it back.
    void SetUp() override {
        ShowPage(kFirmwarePage);
        const bool asAfterTheRefresh =
            Site().selectedSerial == 1 && Tree()->GetPath() == "/a:" && PathShown() == "/";
        if (!asAfterTheRefresh) {
            ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Alpha (198.18.0.10)"));
        }
    }

    static NBpageFirmware* Page() { return frame_->GetFirmwarePage(); }
    static FTPTreeCtrl* Tree() { return Page()->GetTree(); }
    static wxString PathShown() { return Page()->GetPathDisplay()->GetValue(); }

};


}  // namespace

TEST_F(FirmwarePageTest, FtpWithoutShellShowsDriveAWithRebootOff) {
    ASSERT_EQ(Site().selectedSerial, 1);
    EXPECT_EQ(Page()->GetDeviceSelector()->GetValue(), "Alpha (198.18.0.10)");
    EXPECT_EQ(Tree()->GetPath(), "/a:");
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "AUTOEXEC.BAT", "CHIP.INI", "FIRM"}));
    EXPECT_EQ(PathShown(), "/");
    EXPECT_FALSE(Page()->GetRebootButton()->IsEnabled());
    EXPECT_EQ(Page()->GetRebootButton()->GetToolTipText(), _("Reboot device and refresh device-list"));
    EXPECT_EQ(Page()->GetRefreshButton()->GetToolTipText(), _("Reload device-list and directory"));
    SaveScreenshotFor("firmware_page");
}

TEST_F(FirmwarePageTest, DoubleClickIntoADirectoryShowsItsNameAndBackShowsTheRoot) {
    Activate(Tree(), "FIRM");
    EXPECT_EQ(PathShown(), "/FIRM");
    PumpEvents();
    EXPECT_EQ(Labels(Tree()), (std::vector<wxString>{"..", "V106.BIN"}));
    Activate(Tree(), "..");
    EXPECT_EQ(PathShown(), "/");
    PumpEvents();
    EXPECT_EQ(Tree()->GetPath(), "/a:");
    EXPECT_TRUE(HasEntry(Tree(), "CHIP.INI"));
}

TEST_F(FirmwarePageTest, SilentFtpPortGivesAnEmptyTreeAndRebootFollowsTheShell) {
    const struct {
        const char* entry;
        bool reboot;
    } rows[] = {{"Beta (198.18.0.11)", true}, {"Gamma (198.18.0.12)", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), row.entry));
        EXPECT_TRUE(Labels(Tree()).empty());
        EXPECT_TRUE(Tree()->GetHost().empty());
        EXPECT_EQ(PathShown(), "");
        EXPECT_EQ(Page()->GetRebootButton()->IsEnabled(), row.reboot);
    }
}

TEST_F(FirmwarePageTest, ADeviceChosenHereIsCurrentOnTheOtherPages) {
    ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Beta (198.18.0.11)"));
    EXPECT_EQ(Site().selectedSerial, 2);
    ShowPage(kDragAndDropPage);
    EXPECT_EQ(frame_->GetDnDPage()->GetDeviceSelector()->GetValue(), "Beta (198.18.0.11)");
    ShowPage(kDeviceOptionsPage);
    EXPECT_EQ(frame_->GetDeviceOptionsPage()->GetDeviceSelector()->GetValue(),
              "Beta (198.18.0.11)");
    ShowPage(kFirmwarePage);
    EXPECT_EQ(Page()->GetDeviceSelector()->GetValue(), "Beta (198.18.0.11)");
}

TEST_F(FirmwarePageTest, RebootWaitsForTheDeviceAndRefreshesInTheSameDialog) {
    ASSERT_TRUE(SelectEntry(Page()->GetDeviceSelector(), "Beta (198.18.0.11)"));
    ASSERT_EQ(Site().selectedSerial, 2);
    ASSERT_TRUE(Page()->GetRebootButton()->IsEnabled());
    const std::size_t before = vmlan::LogSize("Beta");
    progress_.clear();
    Click(Page()->GetRebootButton());
    EXPECT_FALSE(vmlan::WaitLog("Beta", "shell_line", "\"reboot\"", before, 1).empty());
    ASSERT_FALSE(progress_.empty());
    EXPECT_EQ(progress_.front(), std::make_pair(0, wxString("Waiting for device to be rebooted ...")));
    EXPECT_EQ(progress_.back(), std::make_pair(150, wxString("Done")));
    EXPECT_TRUE(Done(progress_)) << "the refresh ran inside the reboot's dialog";
    EXPECT_EQ(Site().selectedSerial, 2) << "the rebooted device stays current";
    EXPECT_TRUE(Page()->GetRebootButton()->IsEnabled());
}
