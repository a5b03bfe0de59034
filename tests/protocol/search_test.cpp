// Device search in the virtual LAN: registry from the answers, the current
// device, a held program port, the workstation's own FTP server.
#include "core/workbench.h"
#include "platform/net.h"
#include "search/device_search.h"
#include "tests/support/lan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {
// What the window would keep; these tests have none.
Workbench site;
}  // namespace

namespace {

const char* const kDevices[] = {"alpha", "beta", "dup"};

std::vector<wxString> SerialTexts() {
    std::vector<wxString> texts;
    for (const DeviceInfo& device : site.devices) texts.push_back(device.serialText);
    return texts;
}

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        site.devices.Clear();
        site.selectedSerial = 0;
        site.localFtpServerAddress.clear();
        site.localFtpServerFound = false;
    }
};

}  // namespace

TEST_F(SearchTest, RequestIsThreeCharactersAndAZeroByte) {
    const std::size_t mark = vmlan::LogSize("alpha");
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    const std::string line = vmlan::WaitLog("alpha", "udp_recv", "search", mark);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(vmlan::JsonString(line, "hex"), "30203100");
    EXPECT_EQ(vmlan::JsonString(line, "peer").substr(0, 16), "198.18.0.1:8003");
}

TEST_F(SearchTest, TwoDevicesAndADuplicateSerial) {
    const std::size_t dupMark = vmlan::LogSize("dup");
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    // The second device with serial 2F did answer, 150 ms after the first.
    EXPECT_FALSE(vmlan::WaitLog("dup", "udp_send", "", dupMark).empty());
    // Garbage answers (serial 0, "xyz", DHCP word 2, a lone word) are dropped;
    // the later answer for 2F is dropped too.
    EXPECT_EQ(SerialTexts(), (std::vector<wxString>{"2F", "1A2B"}));
    const DeviceInfo* alpha = site.devices.Find(0x2F);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->name, "alpha");
    EXPECT_TRUE(alpha->dhcp);
    EXPECT_EQ(alpha->ipAddress, "198.18.0.10");
    EXPECT_EQ(alpha->contactAddress, "198.18.0.10");
    EXPECT_EQ(alpha->netmask, "255.255.255.0");
    EXPECT_EQ(alpha->extendedField1, "w1");
    EXPECT_EQ(alpha->extendedField9, "00:30:56:A1:B2:C3");
    EXPECT_EQ(alpha->extendedField10, "w10");
    EXPECT_TRUE(alpha->sessionFailed);  // untested yet
    const DeviceInfo* beta = site.devices.Find(0x1A2B);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->name, "beta");
    EXPECT_FALSE(beta->dhcp);
    EXPECT_EQ(beta->netmask, "255.255.0.0");
    EXPECT_EQ(beta->gateway, "198.18.0.254");
    EXPECT_TRUE(beta->extendedField1.empty());
    // No current device before: the smallest serial becomes current.
    EXPECT_EQ(site.selectedSerial, 0x2F);
    // The workstation's FTP server answers on the workstation's address.
    EXPECT_TRUE(site.localFtpServerFound);
    EXPECT_EQ(site.localFtpServerAddress, vmlan::WorkstationAddress());
}

TEST_F(SearchTest, CurrentDeviceKeptWhenItAnswersAgain) {
    site.selectedSerial = 0x1A2B;
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_EQ(site.selectedSerial, 0x1A2B);
}

TEST_F(SearchTest, CurrentDeviceMovedToSmallestSerialWhenGone) {
    site.selectedSerial = 0x777;
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_EQ(site.selectedSerial, 0x2F);
}

TEST_F(SearchTest, ProgramPortHeldByAnotherSocketFailsTheBindAndKeepsTheFtpFinding) {
    platform::Socket holder = platform::OpenUdpSocket();
    ASSERT_NE(holder, platform::kInvalidSocket);
    ASSERT_TRUE(platform::BindAny(holder, kProgramPort));
    site.devices.Insert([] {
        DeviceInfo stale;
        stale.serial = 5;
        return stale;
    }());
    site.selectedSerial = 5;
    site.localFtpServerAddress = "198.18.0.77";
    site.localFtpServerFound = true;
    EXPECT_EQ(SearchDevices(site), SearchResult::BindFailed);
    platform::CloseSocket(holder);
    EXPECT_FALSE(site.searchCompleted);
    EXPECT_TRUE(site.devices.IsEmpty());
    EXPECT_EQ(site.selectedSerial, 0);
    // The local FTP finding of the last good search stays.
    EXPECT_EQ(site.localFtpServerAddress, "198.18.0.77");
    EXPECT_TRUE(site.localFtpServerFound);
}

TEST_F(SearchTest, LocalAddressesAreTheWorkstationsEthernetAddress) {
    wxArrayString list;
    ListLocalAddresses(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], vmlan::WorkstationAddress());
    EXPECT_EQ(FormatLocalAddresses(), vmlan::WorkstationAddress());
}

TEST_F(SearchTest, NobodyAnsweringTakesAboutOneSecond) {
    std::vector<std::unique_ptr<vmlan::ScopedDeviceConfig>> quiet;
    for (const char* name : kDevices) {
        quiet.push_back(std::make_unique<vmlan::ScopedDeviceConfig>(
            name, std::vector<std::pair<std::string, std::string>>{{"search_reply", "false"}}));
        ASSERT_TRUE(quiet.back()->ok());
    }
    site.selectedSerial = 0x2F;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("search with nobody answering: %.3f s (local FTP server answering at once)\n",
                seconds);
    EXPECT_TRUE(site.devices.IsEmpty());
    EXPECT_TRUE(site.searchCompleted) << "nobody answered, and that is worth saying";
    EXPECT_EQ(site.selectedSerial, 0);
    // The local probe still ran.
    EXPECT_TRUE(site.localFtpServerFound);
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 2.0);
}

TEST_F(SearchTest, OversizedAndMalformedDatagramsAreDroppedAndTheSearchGoesOn) {
    // A datagram larger than the 1500-byte buffer, an empty one and a few
    // malformed answers arrive before beta's answer: each is dropped on its
    // own and every device is still listed.
    vmlan::ScopedDeviceConfig config(
        "beta", {{"garbage_datagrams", "[" + vmlan::JsonQuote(std::string(1600, 'A')) + ", " +
                                           vmlan::JsonQuote(std::string(65000, 'B')) +
                                           ", \"\", \"0 1 2\", \"\\u0000\\u0000\"]"}});
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_EQ(SerialTexts(), (std::vector<wxString>{"2F", "1A2B"}));
    EXPECT_TRUE(site.searchCompleted);
}

TEST_F(SearchTest, AnswersNamingNoUsableAddressAddNoDevice) {
    // The connection test would send the passwords to whatever address an
    // answer names: "this network", the workstation itself, a multicast
    // group. Such answers are dropped; the device that answers properly stays.
    vmlan::ScopedDeviceConfig config(
        "beta", {{"garbage_datagrams", R"(["5A 0 0.0.0.0 255.255.255.0 0.0.0.0 nowhere\u0000",
                                          "5B 0 127.0.0.1 255.0.0.0 0.0.0.0 myself\u0000",
                                          "5C 0 224.0.0.1 255.255.255.0 0.0.0.0 group\u0000"])"}});
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_EQ(SerialTexts(), (std::vector<wxString>{"2F", "1A2B"}));
}
