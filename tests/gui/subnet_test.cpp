// A device in another subnet on the workstation's wire (subnet.json): the
// workstation is 198.18.0.1/26 on the devices' wire and 198.18.0.65/26 on an
// office segment, without a default route; "stray" answers the
// search from 198.18.0.200, outside that subnet, where no TCP connection can
// reach it. The list, the report and Device Options say so, the connection
// test leaves it alone, and "Give it an address in my network ..." proposes
// a free address (not mill's, which the search found at .62, nor .61, where
// "quiet" answers TCP without answering searches, nor .60, where a host
// answers nothing but address requests), moves the device there by
// command 5 and the reboot, after which the refresh tests it fully.
#include "app/my_frame.h"
#include "config/address_in_use.h"
#include "core/device_info.h"
#include "core/device_status.h"
#include "device/device_list_ctrl.h"
#include "pages/page_device_options.h"
#include "pages/page_devices.h"
#include "platform/net.h"
#include "report/service_report.h"
#include "tests/gui/page_test_support.h"
#include "tests/support/gui_support.h"
#include "tests/support/lan.h"

#include <wx/menu.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr std::int32_t kMill = 0x51;
constexpr std::int32_t kStray = 0x53;
const char kAdapters[] = "eth0 198.18.0.1/26, eth1 198.18.0.65/26";
const std::string kOutside = std::string("outside this computer's networks: ") + kAdapters;

enum PageIndex { kDevicesPage = 0, kDeviceOptionsPage = 2 };

// The proposal as the text-entry dialog shows it, taken as it is.
class ExpectProposal : public wxExpectModalBase<wxTextEntryDialog, ExpectProposal> {
public:
    explicit ExpectProposal(wxString* shown) : shown_(shown) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        *shown_ = dialog->GetValue();
        return wxID_OK;
    }

private:
    wxString* shown_;
};

// The proposal taken as it is, after `meanwhile` ran (what happens on the
// network while the user reads the dialog).
class ProposalWhile : public wxExpectModalBase<wxTextEntryDialog, ProposalWhile> {
public:
    explicit ProposalWhile(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}

protected:
    int OnInvoked(wxTextEntryDialog*) const override {
        meanwhile_();
        return wxID_OK;
    }

private:
    std::function<void()> meanwhile_;
};

class SubnetTest : public DeviceListPageTest {
protected:
    static void SetUpTestSuite() { OpenAfterFirstRefresh(kDevicesPage); }
};

}  // namespace

// Runs first (the names sort so): the first refresh is the one looked at.
TEST_F(SubnetTest, AOutsideDeviceIsMarkedAndLeftUntested) {
    ASSERT_EQ(List()->GetItemCount(), 2);  // quiet does not answer searches
    const long stray = RowOf(kStray);
    const long mill = RowOf(kMill);
    ASSERT_GE(stray, 0);
    ASSERT_GE(mill, 0);

    // Written in the row, no hovering needed.
    EXPECT_EQ(List()->GetItemText(stray, DeviceListCtrl::kColumnNote),
              wxString("not tested: ") + kOutside);
    EXPECT_EQ(List()->GetItemText(mill, DeviceListCtrl::kColumnNote), "");
    const DeviceInfo* strayRecord = Site().devices.Find(kStray);
    ASSERT_NE(strayRecord, nullptr);
    EXPECT_TRUE(strayRecord->outsideLocalNetworks);
    EXPECT_FALSE(strayRecord->connectionTested);
    EXPECT_EQ(FtpServerStatus(*strayRecord), DeviceStatus::NotTested);
    EXPECT_TRUE(Site().devices.Find(kMill)->connectionTested);
    // The test did not pretend: no connection was even tried.
    EXPECT_TRUE(vmlan::LogEvents("stray", "tcp_accept", 0).empty());

    EXPECT_TRUE(MenuOffers(kStray));
    EXPECT_FALSE(MenuOffers(kMill));
    // The note column may be scrolled away: the page says it below the list.
    EXPECT_TRUE(Page()->GetOutsideNotice()->IsShown());
    EXPECT_EQ(Page()->GetOutsideNoticeText(),
              wxString("stray (198.18.0.200): not tested: ") + kOutside +
                  "\nRight-click such a device and choose \"Give it an address in my network "
                  "...\".");

    const std::string json = BuildReportJson(RegistrySnapshot(Site().devices), MakeReportHeader());
    EXPECT_NE(json.find(std::string("\"outside_networks\": \"") + kAdapters + "\""),
              std::string::npos)
        << json;
    const std::string table = BuildReportTable(RegistrySnapshot(Site().devices));
    EXPECT_NE(table.find(kOutside), std::string::npos) << table;
    const std::string csv = BuildReportCsv(RegistrySnapshot(Site().devices), true, true);
    EXPECT_NE(csv.find(std::string("\"not tested: ") + kOutside + "\""), std::string::npos);

    // Device Options offers the way out for stray only.
    ShowPage(kDeviceOptionsPage);
    NBpageDeviceOptions* options = frame_->GetDeviceOptionsPage();
    ASSERT_TRUE(SelectEntry(options->GetDeviceSelector(), "stray (198.18.0.200)"));
    EXPECT_TRUE(options->GetMoveIntoMyNetworkButton()->IsShown());
    EXPECT_EQ(options->GetMoveIntoMyNetworkButton()->GetToolTipText(),
              wxString("not tested: ") + kOutside);
    SaveScreenshotFor("device_options_outside");
    ASSERT_TRUE(SelectEntry(options->GetDeviceSelector(), "mill (198.18.0.62)"));
    EXPECT_FALSE(options->GetMoveIntoMyNetworkButton()->IsShown());
    ShowPage(kDevicesPage);
    SaveScreenshotFor("devices_outside");
}

TEST_F(SubnetTest, BNeighboursAnswerAddressRequests) {
    std::uint32_t address = 0;
    ASSERT_TRUE(platform::ParseIPv4("198.18.0.61", &address));
    EXPECT_TRUE(platform::NeighbourAnswers(address, 1000));  // quiet
    ASSERT_TRUE(platform::ParseIPv4("198.18.0.40", &address));
    EXPECT_FALSE(platform::NeighbourAnswers(address, 300));  // nobody
    ASSERT_TRUE(platform::ParseIPv4("198.18.0.200", &address));
    EXPECT_FALSE(platform::HasRouteTo(address));  // no default route here
}

TEST_F(SubnetTest, CGiveItAnAddressMovesItAndTheNextRefreshTestsItFully) {
    ASSERT_NE(Site().devices.Find(kStray), nullptr);
    const std::size_t quietFrom = vmlan::LogSize("quiet");
    const std::size_t strayFrom = vmlan::LogSize("stray");
    // .60 holds a host that answers no TCP port (a firewall): the workstation
    // has its hardware address, so only the neighbour table shows it.
    const vmlan::GoneHost silent("198.18.0.60");
    ASSERT_TRUE(silent.ok());
    const wxString confirm =
        "Give stray the IP address 198.18.0.59 (netmask 255.255.255.192, gateway none) and "
        "reboot it?\n\nOnly the network settings are sent: the device's CHIP.INI cannot be read "
        "from here. The device takes them at its reboot.";

    // Command 5 names no serial: with mill holding stray's word (as a search
    // would find it had mill no second text either) both would take the
    // address. The move names mill and asks; No sends nothing.
    {
        DeviceInfo* mill = Site().devices.Find(kMill);
        ASSERT_NE(mill, nullptr);
        const wxString millWord = mill->extendedField9;
        mill->extendedField9 = Site().devices.Find(kStray)->extendedField9;
        const std::size_t millFrom = vmlan::LogSize("mill");
        wxString shown;
        wxTEST_DIALOG(
            Page()->MoveIntoMyNetwork(kStray), ExpectChoice(0), ExpectProposal(&shown),
            ExpectMessage(confirm, wxID_YES),
            ExpectMessage("The new network settings for stray would be taken by these devices "
                          "too: they answer to the same request (the request names no serial "
                          "number, only a word that these devices share).\n    mill (serial 51, "
                          "198.18.0.62)\n\nAll of them would take the address 198.18.0.59 and "
                          "drop off the network.\n\nSend the network settings anyway?",
                          wxID_NO, "Varimesh"));
        mill->extendedField9 = millWord;
        EXPECT_EQ(shown, "198.18.0.59");
        for (const char* device : {"stray", "mill"}) {
            for (const std::string& record : vmlan::LogEvents(
                     device, "udp_recv", std::string(device) == "mill" ? millFrom : strayFrom))
                EXPECT_NE(vmlan::JsonString(record, "kind"), "cmd5") << device << ": " << record;
        }
    }

    // The proposal is checked once more right before it is sent: found taken
    // meanwhile (here: a refresh found mill there while the user read the
    // dialog), it is asked about, and No sends nothing.
    {
        DeviceInfo* mill = Site().devices.Find(kMill);
        ASSERT_NE(mill, nullptr);
        const wxString millAddress = mill->ipAddress;
        wxTEST_DIALOG(
            Page()->MoveIntoMyNetwork(kStray), ExpectChoice(0),
            ProposalWhile([mill] { mill->ipAddress = "198.18.0.59"; }),
            ExpectMessage(confirm, wxID_YES),
            ExpectMessage("The address 198.18.0.59 is already used by the device mill.\nTwo "
                          "devices with one address both drop off the network.\n\nUse this "
                          "address anyway?",
                          wxID_NO, "Varimesh"));
        mill->ipAddress = millAddress;
        for (const std::string& record : vmlan::LogEvents("stray", "udp_recv", strayFrom))
            EXPECT_NE(vmlan::JsonString(record, "kind"), "cmd5") << record;
    }

    wxString proposed;
    wxTEST_DIALOG(
        Page()->MoveIntoMyNetwork(kStray), ExpectChoice(0), ExpectProposal(&proposed),
        ExpectMessage(confirm, wxID_YES));
    // .63 is the broadcast, .62 mill's (from the registry), .61 answers TCP,
    // .60 an address request.
    EXPECT_EQ(proposed, "198.18.0.59");
    EXPECT_FALSE(vmlan::LogEvents("quiet", "tcp_accept", quietFrom).empty());

    // Command 5 by broadcast with the adapter's netmask and no gateway.
    const auto sent = vmlan::LogEvents("stray", "cmd5_pending", strayFrom);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(vmlan::JsonString(sent[0], "ip"), "198.18.0.59");
    EXPECT_EQ(vmlan::JsonString(sent[0], "netmask"), "255.255.255.192");
    EXPECT_EQ(vmlan::JsonString(sent[0], "gateway"), "0.0.0.0");
    EXPECT_FALSE(vmlan::LogEvents("stray", "cmd5_applied", strayFrom).empty());

    // The refresh after the reboot found it in the subnet and tested it.
    const DeviceInfo* stray = Site().devices.Find(kStray);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->ipAddress, "198.18.0.59");
    EXPECT_FALSE(stray->outsideLocalNetworks);
    EXPECT_TRUE(stray->connectionTested);
    EXPECT_EQ(FtpServerStatus(*stray), DeviceStatus::Working);
    EXPECT_FALSE(stray->sessionFailed);
    const long row = RowOf(kStray);
    ASSERT_GE(row, 0);
    EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnNote), "");
    EXPECT_EQ(List()->GetItemText(row, DeviceListCtrl::kColumnIp), "198.18.0.59");
    EXPECT_FALSE(MenuOffers(kStray));
    EXPECT_FALSE(Page()->GetOutsideNotice()->IsShown());
}
