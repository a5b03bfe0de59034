// Twenty devices whose CHIP.INI names one FTP server that takes one client at
// a time: each device's "msg tstftp" makes it connect there, so asked side by
// side most would be refused. The connection test asks them one at a time per
// server and every device passes; asked all at once, without turns, the
// server refuses some (which shows the simulated server really is limited).
#include "device/device_search.h"
#include "session/device_queries.h"
#include "session/device_test.h"
#include "tests/support/lan.h"

#include <gtest/gtest.h>
#include <wx/socket.h>

#include <string>
#include <thread>
#include <vector>

namespace {

const char kServer[] = "hallftp";
constexpr std::size_t kDevices = 20;

std::size_t Count(const std::vector<std::string>& lines) { return lines.size(); }

class SharedFtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        ASSERT_EQ(vmlan::Devices().size(), kDevices);
        if (!wxSocketBase::IsInitialized()) wxSocketBase::Initialize();
    }
};

}  // namespace

TEST_F(SharedFtpTest, DevicesSharingAOneClientServerAllPassTheirFtpTest) {
    selectedSerial = 0;
    ASSERT_EQ(SearchDevices(), SearchResult::Done);
    ASSERT_EQ(devices.Count(), kDevices);
    SetParallelDeviceTests(0);
    ASSERT_GE(ParallelDeviceTests(), kDevices) << "all twenty are to be tested side by side";
    const std::size_t mark = vmlan::LogSize(kServer);

    TestAllDevices(0, nullptr);

    for (const DeviceInfo& device : devices) {
        SCOPED_TRACE(device.name.ToStdString());
        EXPECT_TRUE(device.connectionTested);
        EXPECT_EQ(device.iniFtpServerIp, "198.18.0.5");
        EXPECT_TRUE(device.ftpTestOk);
    }
    EXPECT_EQ(Count(vmlan::LogEvents(kServer, "shared_accept", mark)), kDevices);
    EXPECT_EQ(Count(vmlan::LogEvents(kServer, "shared_refused", mark)), 0u);
}

TEST_F(SharedFtpTest, AskedAllAtOnceWithoutTurnsTheServerRefusesSome) {
    const std::vector<vmlan::Device> lan = vmlan::Devices();
    const std::size_t mark = vmlan::LogSize(kServer);
    std::vector<FtpTestResult> results(lan.size(), FtpTestResult::Cancelled);
    std::vector<std::thread> askers;
    for (std::size_t i = 0; i < lan.size(); ++i) {
        // No server name: no turn taken, as a test without turns would ask.
        askers.emplace_back([&, i] { results[i] = QueryFtpTest(wxString(lan[i].ip)); });
    }
    for (std::thread& asker : askers) asker.join();

    std::size_t failed = 0;
    for (FtpTestResult result : results) {
        EXPECT_TRUE(result == FtpTestResult::Ok || result == FtpTestResult::TestFailed)
            << ToString(result);
        if (result == FtpTestResult::TestFailed) ++failed;
    }
    EXPECT_GT(failed, 0u) << "the shared server took every device at once";
    EXPECT_EQ(Count(vmlan::LogEvents(kServer, "shared_refused", mark)), failed);
}
