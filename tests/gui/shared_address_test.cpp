// Three new devices that all carry one address (shared_address.json: new1,
// new2 and new3 at 198.18.0.50, each answering ARP for it) beside two
// commissioned ones (mill, lathe). The search lists all five by serial; the
// connection test leaves the three alone, since a connection to 198.18.0.50
// reaches whichever answers first and its results would be filed under the
// wrong serial. The list, the page's notice, the report and the pages that
// show a device say so and what to do; the other two are tested as always.
#include "app/my_frame.h"
#include "core/device_info.h"
#include "core/device_status.h"
#include "device/device_list_ctrl.h"
#include "pages/page_device_options.h"
#include "pages/page_devices.h"
#include "pages/page_dnd.h"
#include "pages/page_firmware.h"
#include "report/service_report.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/menu.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kMill = 0x61;
constexpr std::int32_t kLathe = 0x81;
constexpr std::int32_t kNew[] = {0x71, 0x72, 0x73};
const char* const kNewNames[] = {"new1", "new2", "new3"};
const char kNote[] = "not tested: shares its address 198.18.0.50 with 2 other devices";
const char kSelectorWarning[] =
    " - address shared, not tested: give it its own on the Devices page";

enum PageIndex { kDevicesPage = 0, kDndPage = 1, kDeviceOptionsPage = 2, kFirmwarePage = 3 };

class SharedAddressTest : public DeviceListPageTest {
protected:
    static void SetUpTestSuite() { OpenAfterFirstRefresh(kDevicesPage); }
};

}  // namespace

TEST_F(SharedAddressTest, TheThreeAreMarkedAndNotTestedTheOthersFully) {
    ASSERT_EQ(List()->GetItemCount(), 5);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kNewNames[i]);
        const DeviceInfo* record = Site().devices.Find(kNew[i]);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->addressSharedWith, 2u);
        EXPECT_TRUE(record->testSkippedShared);
        EXPECT_FALSE(record->connectionTested);
        EXPECT_FALSE(record->ftpReachable);
        EXPECT_EQ(FtpServerStatus(*record), DeviceStatus::SharedAddress);
        EXPECT_EQ(SdCardStatus(*record), DeviceStatus::SharedAddress);
        // Nothing reached any of them over TCP: neither FTP nor the shell.
        EXPECT_TRUE(vmlan::LogEvents(kNewNames[i], "tcp_accept", 0).empty());
        // The search did (their answers are what the list shows).
        EXPECT_FALSE(vmlan::LogEvents(kNewNames[i], "udp_recv", 0).empty());

        const long row = RowOf(kNew[i]);
        ASSERT_GE(row, 0);
        EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnNote), kNote);
        EXPECT_EQ(List()->StatusText(row, DeviceListCtrl::kColumnSerial),
                  "FTP server: not tested");
        EXPECT_NE(List()->GetItemBackgroundColour(row),
                  List()->GetItemBackgroundColour(RowOf(kMill)));
        EXPECT_TRUE(MenuOffers(kNew[i]));
    }
    for (const auto& [serial, name] : {std::pair{kMill, "mill"}, std::pair{kLathe, "lathe"}}) {
        SCOPED_TRACE(name);
        const DeviceInfo* record = Site().devices.Find(serial);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->addressSharedWith, 0u);
        EXPECT_TRUE(record->connectionTested);
        EXPECT_TRUE(record->chipIniLoaded);
        EXPECT_FALSE(record->sessionFailed);
        EXPECT_FALSE(record->versionText.empty());
        EXPECT_EQ(FtpServerStatus(*record), DeviceStatus::Working);
        EXPECT_FALSE(vmlan::FtpCommands(name, 0).empty());
        EXPECT_FALSE(vmlan::ShellLines(name, 0).empty());
        EXPECT_EQ(List()->GetItemText(RowOf(serial), DeviceListCtrl::kColumnNote), "");
        EXPECT_FALSE(MenuOffers(serial));
    }
    EXPECT_TRUE(Site().devices.Find(kLathe)->hasDriveD);

    // Below the list: which devices, and the way out.
    EXPECT_TRUE(Page()->GetOutsideNotice()->IsShown());
    EXPECT_EQ(Page()->GetOutsideNoticeText(),
              "3 devices answer at 198.18.0.50 (serial numbers 71, 72, 73): they were not "
              "tested, since a connection there reaches any one of them.\nGive each its own "
              "address: right-click it and choose \"Give it an address in my network ...\", or "
              "set its IP address on Device Options and press \"Save and reboot\".");
    SaveScreenshotFor("devices_shared_address");

    const std::vector<DeviceInfo> snapshot = RegistrySnapshot(Site().devices);
    const std::string json = BuildReportJson(snapshot, MakeReportHeader());
    EXPECT_NE(json.find("\"address_shared_with\": 2"), std::string::npos) << json;
    EXPECT_NE(json.find("\"test_skipped\": \"shared address\""), std::string::npos) << json;
    const std::string csv = BuildReportCsv(snapshot, true, true);
    EXPECT_NE(csv.find(std::string("\"") + kNote + "\""), std::string::npos) << csv;
}

// Where a page shows the device, it says that it shares its address, and
// nothing on the page reaches it over TCP.
TEST_F(SharedAddressTest, ThePagesThatShowADeviceWarnAndKeepAway) {
    ShowPage(kDeviceOptionsPage);
    NBpageDeviceOptions* options = frame_->GetDeviceOptionsPage();
    ASSERT_TRUE(
        SelectEntry(options->GetDeviceSelector(), wxString("new2 (198.18.0.50)") + kSelectorWarning));
    EXPECT_TRUE(options->GetMoveIntoMyNetworkButton()->IsShown());
    EXPECT_EQ(options->GetMoveIntoMyNetworkButton()->GetToolTipText(), kNote);
    EXPECT_FALSE(options->GetRebootButton()->IsEnabled());
    SaveScreenshotFor("device_options_shared_address");
    ASSERT_TRUE(SelectEntry(options->GetDeviceSelector(), "mill (198.18.0.10)"));
    EXPECT_FALSE(options->GetMoveIntoMyNetworkButton()->IsShown());

    ShowPage(kDndPage);
    NBpageDnD* dnd = frame_->GetDnDPage();
    ASSERT_TRUE(SelectEntry(dnd->GetDeviceSelector(), "mill (198.18.0.10)"));
    EXPECT_EQ(dnd->GetTree()->GetHost(), "198.18.0.10");
    ASSERT_TRUE(
        SelectEntry(dnd->GetDeviceSelector(), wxString("new2 (198.18.0.50)") + kSelectorWarning));
    EXPECT_TRUE(dnd->GetTree()->GetHost().empty());
    EXPECT_TRUE(dnd->GetTree()->GetPath().empty());

    ShowPage(kFirmwarePage);
    NBpageFirmware* firmware = frame_->GetFirmwarePage();
    ASSERT_TRUE(
        SelectEntry(firmware->GetDeviceSelector(), wxString("new2 (198.18.0.50)") + kSelectorWarning));
    EXPECT_TRUE(firmware->GetTree()->GetHost().empty());
    EXPECT_TRUE(firmware->GetTree()->GetPath().empty());
    ShowPage(kDevicesPage);
    PumpEvents();
    for (const char* name : kNewNames) EXPECT_TRUE(vmlan::LogEvents(name, "tcp_accept", 0).empty());
}

// The way out the page names: command 5 goes out by broadcast and reaches
// new2 by its word (each of the three has its own), whatever its address.
// After the reboot at its new address the refresh tests it fully; the two
// left at 198.18.0.50 stay marked and untouched.
TEST_F(SharedAddressTest, GivingOneItsOwnAddressGetsItTestedAndLeavesTheOtherTwoMarked) {
    const std::size_t from[] = {vmlan::LogSize("new1"), vmlan::LogSize("new2"),
                                vmlan::LogSize("new3")};
    wxTEST_DIALOG(Page()->MoveIntoMyNetwork(kNew[1]), ExpectTextEntry("198.18.0.60"),
                  ExpectMessage("Give new2 the IP address 198.18.0.60 (netmask 255.255.255.0, "
                                "gateway none) and reboot it?\n\nOnly the network settings are "
                                "sent: the device's CHIP.INI cannot be read from here. The "
                                "device takes them at its reboot.",
                                wxID_YES));
    // Only new2 took the settings (new1 and new3 heard them and ignored them).
    EXPECT_EQ(vmlan::LogEvents("new2", "cmd5_pending", from[1]).size(), 1u);
    EXPECT_TRUE(vmlan::LogEvents("new1", "cmd5_pending", from[0]).empty());
    EXPECT_TRUE(vmlan::LogEvents("new3", "cmd5_pending", from[2]).empty());

    const DeviceInfo* moved = Site().devices.Find(kNew[1]);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->ipAddress, "198.18.0.60");
    EXPECT_EQ(moved->addressSharedWith, 0u);
    EXPECT_TRUE(moved->connectionTested);
    EXPECT_EQ(FtpServerStatus(*moved), DeviceStatus::Working);
    EXPECT_FALSE(moved->sessionFailed);
    EXPECT_FALSE(vmlan::FtpCommands("new2", from[1]).empty());
    EXPECT_EQ(List()->GetItemText(RowOf(kNew[1]), DeviceListCtrl::kColumnNote), "");

    for (std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(kNewNames[i]);
        const DeviceInfo* left = Site().devices.Find(kNew[i]);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->addressSharedWith, 1u);
        EXPECT_FALSE(left->connectionTested);
        EXPECT_EQ(List()->GetItemText(RowOf(kNew[i]), DeviceListCtrl::kColumnNote),
                  "not tested: shares its address 198.18.0.50 with 1 other device");
        EXPECT_TRUE(vmlan::LogEvents(kNewNames[i], "tcp_accept", 0).empty());
    }
    EXPECT_EQ(Page()->GetOutsideNoticeText().BeforeFirst('\n'),
              "2 devices answer at 198.18.0.50 (serial numbers 71, 73): they were not tested, "
              "since a connection there reaches any one of them.");
}
