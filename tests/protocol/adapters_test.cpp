// Search, connection test and command 5 on the networks technicians meet,
// not only the lab's one segment with a default route over it:
//   shop    198.18.0.0/26    eth0 198.18.0.1   mill .10, stray .200 (a subnet of its
//                                              own, .192/26), router gw .62
//   office  198.18.0.64/26   eth1 198.18.0.65  lathe .70; eth1 holds the default route
//   far     198.18.0.128/26  behind gw (.129)  remote .130; the workstation routes
//                                              .128/26 through gw
// Each case sets the workstation's default route (none, or on the office
// adapter), the search addresses, searches, and fully tests the devices it can
// reach over TCP; command 5 goes to the device in its own subnet and to the one
// behind the router. mill and stray answer the request's source port, as some
// firmware does: every request must leave from port 8003 to be heard, on
// every path the request takes (with no route at all too).
#include "core/workbench.h"
#include "config/network_config.h"
#include "core/local_networks.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "tests/support/lan_checks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// What the window would keep; these tests have none.
Workbench site;
}  // namespace

namespace {

constexpr std::int32_t kMill = 0x41;
constexpr std::int32_t kLathe = 0x42;
constexpr std::int32_t kStray = 0x43;
constexpr std::int32_t kRemote = 0x44;

const char* DeviceName(std::int32_t serial) {
    switch (serial) {
    case kMill: return "mill";
    case kLathe: return "lathe";
    case kStray: return "stray";
    default: return "remote";
    }
}

// The test runs as root in the workstation's own namespace: its routes are
// the lab's to change.
void Shell(const std::string& command) {
    ASSERT_EQ(vmlan::HostShell(command), 0) << command;
}

void SetDefaultRoute(const char* adapter) {
    vmlan::HostShell("ip route del default 2>/dev/null");
    if (adapter != nullptr) Shell(std::string("ip route add default dev ") + adapter);
}

std::vector<std::int32_t> Serials() {
    std::vector<std::int32_t> serials;
    for (const DeviceInfo& device : site.devices) serials.push_back(device.serial);
    return serials;
}

void ExpectFullyTested(std::int32_t serial) {
    SCOPED_TRACE(DeviceName(serial));
    TestDevice(site.devices, FactoryLogIns(), serial);
    const DeviceInfo* device = site.devices.Find(serial);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->ftpReachable);
    EXPECT_FALSE(device->ftpLoginFailed);
    EXPECT_TRUE(device->chipIniLoaded);
    EXPECT_FALSE(device->sessionFailed);
    EXPECT_TRUE(device->ftpTestOk);
    EXPECT_EQ(device->versionText, "1.23");
}

// Command 5 with the settings the device has: it must arrive and be answered,
// and nothing moves. It goes out of the adapter the device was heard on only:
// lathe, on the office segment, never sees another device's (unless
// `anyAdapter`: where the system may not say which adapter an answer came in
// on, the request goes out of every adapter).
void ExpectCommandFiveTaken(std::int32_t serial, bool anyAdapter = false) {
    SCOPED_TRACE(DeviceName(serial));
    const DeviceInfo* found = site.devices.Find(serial);
    ASSERT_NE(found, nullptr);
    const std::size_t latheMark = vmlan::LogSize("lathe");
    const std::size_t mark = vmlan::LogSize(DeviceName(serial));
    EXPECT_EQ(SendNetworkConfig(*found), NetworkConfigResult::Taken);
    EXPECT_FALSE(vmlan::WaitLog(DeviceName(serial), "cmd5_pending", "", mark, 2).empty());
    for (const std::string& heard : vmlan::LogEvents(DeviceName(serial), "udp_recv", mark)) {
        const std::string peer = vmlan::JsonString(heard, "peer");
        EXPECT_EQ(peer.substr(peer.find(':')), ":8003") << peer;
    }
    if (serial != kLathe && !anyAdapter) {
        for (const std::string& heard : vmlan::LogEvents("lathe", "udp_recv", latheMark))
            EXPECT_NE(vmlan::JsonString(heard, "kind"), "cmd5") << heard;
    }
}

class Adapters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        site.searchAddresses.Clear();
        site.devices.Clear();
        site.selectedSerial = 0;
    }
    void TearDown() override {
        site.searchAddresses.Clear();
        SetDefaultRoute("eth1");
    }
};

}  // namespace

TEST_F(Adapters, EveryShapeFindsTestsAndReachesItsDevices) {
    const struct {
        const char* name;
        const char* defaultRoute;
        std::vector<wxString> addresses;
        std::vector<std::int32_t> found;
        std::vector<std::int32_t> tested;
        std::vector<std::int32_t> commandFive;
        // Marked outside this computer's networks, and which of those the
        // connection test leaves alone (no route leads there).
        std::vector<std::int32_t> outside;
        std::vector<std::int32_t> unreachable;
    } rows[] = {
        {"(a) no default route at all", nullptr, {}, {kMill, kLathe, kStray}, {kMill, kLathe},
         {kStray}, {kStray}, {kStray}},
        {"(b, c) default route on the office adapter", "eth1", {}, {kMill, kLathe, kStray},
         {kMill, kLathe}, {kStray}, {kStray}, {}},
        {"(d) behind the router, by its address", "eth1", {"198.18.0.130"},
         {kMill, kLathe, kStray, kRemote}, {kRemote}, {kRemote}, {kStray}, {}},
        {"(d) behind the router, by its subnet", nullptr, {" 198.18.0.128/26 "},
         {kMill, kLathe, kStray, kRemote}, {}, {}, {kStray}, {kStray}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetDefaultRoute(row.defaultRoute);
        site.searchAddresses.Clear();
        for (const wxString& address : row.addresses) site.searchAddresses.Add(address);
        const std::size_t millMark = vmlan::LogSize("mill");
        const std::size_t latheMark = vmlan::LogSize("lathe");
        ASSERT_EQ(SearchDevices(site), SearchResult::Done);
        EXPECT_EQ(Serials(), row.found);
        std::vector<std::int32_t> outside, unreachable;
        for (const DeviceInfo& device : site.devices) {
            if (device.outsideLocalNetworks) outside.push_back(device.serial);
            if (UnreachableOutsideLocalNetworks(device)) unreachable.push_back(device.serial);
        }
        EXPECT_EQ(outside, row.outside);
        EXPECT_EQ(unreachable, row.unreachable);
        // One request out of each adapter, from that adapter's own address.
        const auto millHeard = vmlan::LogEvents("mill", "udp_recv", millMark);
        ASSERT_EQ(millHeard.size(), 1u);
        EXPECT_EQ(vmlan::JsonString(millHeard[0], "peer"), "198.18.0.1:8003");
        const auto latheHeard = vmlan::LogEvents("lathe", "udp_recv", latheMark);
        ASSERT_EQ(latheHeard.size(), 1u);
        EXPECT_EQ(vmlan::JsonString(latheHeard[0], "peer"), "198.18.0.65:8003");
        for (std::int32_t serial : row.tested) ExpectFullyTested(serial);
        for (std::int32_t serial : row.commandFive) ExpectCommandFiveTaken(serial);
    }
}

// Without any adapter that can broadcast, and without a search address, the
// search says so instead of listing nobody.
TEST_F(Adapters, NoUsableAdapterIsReported) {
    Shell("ip link set eth0 down && ip link set eth1 down");
    const SearchResult result = SearchDevices(site);
    Shell("ip link set eth0 up && ip link set eth1 up");
    // Taking a link down drops its routes: put the lab's back.
    vmlan::HostShell("ip route add 198.18.0.128/26 via 198.18.0.62 2>/dev/null");
    EXPECT_EQ(result, SearchResult::NoAdapter);
    EXPECT_FALSE(site.searchCompleted);
    EXPECT_TRUE(site.devices.IsEmpty());
}

// With no route at all, each request still leaves from port 8003, the search
// and command 5 alike: mill and stray answer the request's source port, so a
// request from any other port goes unheard. (Under Wine, which sends by the
// routing table, this is the path where the system reports no route.)
TEST_F(Adapters, WithoutAnyRouteEveryRequestLeavesFromPort8003) {
    SetDefaultRoute(nullptr);
    const std::size_t millMark = vmlan::LogSize("mill");
    const std::size_t strayMark = vmlan::LogSize("stray");
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_NE(site.devices.Find(kMill), nullptr) << "mill's answer to the source port was not heard";
    ASSERT_NE(site.devices.Find(kStray), nullptr) << "stray's answer to the source port was not heard";
    for (const auto& heard :
         {std::make_pair("mill", millMark), std::make_pair("stray", strayMark)}) {
        for (const std::string& record : vmlan::LogEvents(heard.first, "udp_recv", heard.second)) {
            const std::string peer = vmlan::JsonString(record, "peer");
            EXPECT_EQ(peer.substr(peer.find(':')), ":8003") << heard.first << ": " << peer;
        }
    }
    // Only the port is this case's: the adapter is EveryShape's, which Wine
    // leaves out.
    ExpectCommandFiveTaken(kStray, true);
}
