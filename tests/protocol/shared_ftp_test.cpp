// A hall of devices and the FTP servers named in their CHIP.INI: twenty name
// one that takes one client at a time, forty name one that is switched off
// (each device's own FTP client gives up on it after 3 s). Each device's
// "msg tstftp" makes it connect to its server. The connection test asks every
// device at once: the busy server passes one and refuses the rest, who are
// asked again one at a time and all pass; the server that is down fails all
// forty, who are not asked again and are tested in full all the same. Asked
// all at once and never again, the busy server refuses some (which shows the
// simulated server really is limited). One more device (s01) names the FTP
// server of h01: silenced, it keeps that device's own test waiting past the
// session's time-out.
#include "search/device_search.h"
#include "session/device_queries.h"
#include "session/connection_check.h"
#include "tests/support/lan.h"
#include "tests/support/stopwatch.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>
#include <wx/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kBusyServer[] = "hallftp";
const char kBusyServerIp[] = "198.18.0.5";
// Nothing of the LAN has this address.
const char kDownServerIp[] = "198.18.0.6";
constexpr std::size_t kBusyDevices = 20;
constexpr std::size_t kDownDevices = 40;

// The devices of the busy server are named h01-h20, those of the one that is
// down d01-d40; s01 names h01's own FTP server.
const char kSlowTestDevice[] = "s01";
constexpr std::int32_t kSlowTestSerial = 0x501;
const char kSlowTestServer[] = "h01";

bool OnBusyServer(const std::string& name) { return name.compare(0, 1, "h") == 0; }
bool OnDownServer(const std::string& name) { return name.compare(0, 1, "d") == 0; }

std::vector<vmlan::Device> DevicesOf(bool busy) {
    std::vector<vmlan::Device> chosen;
    for (const vmlan::Device& device : vmlan::Devices())
        if (busy ? OnBusyServer(device.name) : OnDownServer(device.name))
            chosen.push_back(device);
    return chosen;
}

double Time(const std::string& line) { return std::atof(vmlan::JsonLiteral(line, "t").c_str()); }

// Seconds from the log-in of the device's last "msg tstftp" session (its user
// name) to that command: how long the session waited before the question.
double LastFtpTestWaitInSession(const std::string& name, std::size_t mark) {
    double userAt = 0;
    double wait = -1;
    for (const std::string& line : vmlan::LogEvents(name, "shell_line", mark)) {
        const std::string phase = vmlan::JsonString(line, "phase");
        if (phase == "user") userAt = Time(line);
        if (phase == "command" && vmlan::JsonString(line, "line") == "msg tstftp")
            wait = Time(line) - userAt;
    }
    return wait;
}

// The commands the device's shell received from log record `mark` on.
std::vector<std::string> ShellCommands(const std::string& name, std::size_t mark) {
    std::vector<std::string> commands;
    for (const std::string& line : vmlan::LogEvents(name, "shell_line", mark))
        if (vmlan::JsonString(line, "phase") == "command")
            commands.push_back(vmlan::JsonString(line, "line"));
    return commands;
}

std::size_t Count(const std::vector<std::string>& lines) { return lines.size(); }

class SharedFtpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        ASSERT_EQ(DevicesOf(true).size(), kBusyDevices);
        ASSERT_EQ(DevicesOf(false).size(), kDownDevices);
        ASSERT_EQ(vmlan::Devices().size(), kBusyDevices + kDownDevices + 1);
        if (!wxSocketBase::IsInitialized()) wxSocketBase::Initialize();
    }
};

}  // namespace

TEST_F(SharedFtpTest, BusyServerPassesEveryDeviceAndTheDownServersDevicesAreTestedInFull) {
    selectedSerial = 0;
    ASSERT_EQ(SearchDevices(), SearchResult::Done);
    ASSERT_EQ(devices.Count(), kBusyDevices + kDownDevices + 1);
    SetParallelDeviceTests(0);
    ASSERT_GE(ParallelDeviceTests(), devices.Count()) << "all are to be tested side by side";
    const std::size_t serverMark = vmlan::LogSize(kBusyServer);
    std::map<std::string, std::size_t> marks;
    for (const vmlan::Device& device : vmlan::Devices()) marks[device.name] = vmlan::LogSize(device.name);

    Stopwatch watch;
    TestAllDevices(0, nullptr);
    const double seconds = watch.Seconds();
    std::printf("twenty devices on a one-client server, forty on one that is down: %.1f s\n",
                seconds);
    // Asked one after the other, the forty would take 40 x 3 s for their FTP
    // tests alone; at once, about one device's test and one failure, and then
    // the busy server's second round, about a second per device.
    EXPECT_LT(seconds, 45.0);

    std::size_t askedAgain = 0;
    for (const DeviceInfo& device : devices) {
        const std::string name = device.name.ToStdString();
        SCOPED_TRACE(name);
        if (name == kSlowTestDevice) {
            EXPECT_TRUE(device.ftpTestOk) << "h01's FTP server greets it";
            continue;
        }
        const bool busy = OnBusyServer(name);
        EXPECT_TRUE(device.connectionTested);
        EXPECT_FALSE(device.sessionFailed);
        EXPECT_EQ(device.iniFtpServerIp, busy ? kBusyServerIp : kDownServerIp);
        // The server that is down fails its devices; the busy one passes all.
        EXPECT_EQ(device.ftpTestOk, busy);
        // Every other query ran, whatever the FTP test said.
        EXPECT_EQ(device.rxCount, 12);
        EXPECT_EQ(device.versionText, "1.23");
        EXPECT_FALSE(device.rtosVersion.empty());
        if (!busy) {
            EXPECT_EQ(device.bootFileSearch.result, BootFileResult::Found);
        }

        const std::vector<std::string> commands = ShellCommands(name, marks.at(name));
        std::size_t tstftp = 0;
        for (const std::string& command : commands) tstftp += command == "msg tstftp";
        if (busy) {
            ASSERT_GE(tstftp, 1u);
            ASSERT_LE(tstftp, 2u) << "asked again at most once";
            // A second question comes last, in a session of its own that was
            // opened when the device's turn had come: nothing waited in it.
            if (tstftp == 2) {
                ++askedAgain;
                EXPECT_EQ(commands.back(), "msg tstftp");
                EXPECT_LT(LastFtpTestWaitInSession(name, marks.at(name)), 2.0);
            }
        } else {
            EXPECT_EQ(tstftp, 1u) << "a server that failed every device is down, not busy";
        }
        // The device's own test failed only for want of the server.
        for (const std::string& line : vmlan::LogEvents(name, "tstftp", marks.at(name)))
            EXPECT_EQ(vmlan::JsonString(line, "server"), busy ? kBusyServerIp : kDownServerIp);
    }
    // The busy server took every device once and refused, in the first round,
    // exactly those that were asked again; the second round asked them one at
    // a time, and it refused none of them.
    EXPECT_EQ(Count(vmlan::LogEvents(kBusyServer, "shared_accept", serverMark)), kBusyDevices);
    EXPECT_EQ(Count(vmlan::LogEvents(kBusyServer, "shared_refused", serverMark)), askedAgain);
    EXPECT_GT(askedAgain, 0u) << "the first round was asked all at once";
}

TEST_F(SharedFtpTest, AskedAllAtOnceWithoutTurnsTheServerRefusesSome) {
    const std::vector<vmlan::Device> lan = DevicesOf(true);
    const std::size_t mark = vmlan::LogSize(kBusyServer);
    std::vector<FtpTestResult> results(lan.size(), FtpTestResult::Cancelled);
    std::vector<std::thread> askers;
    for (std::size_t i = 0; i < lan.size(); ++i)
        askers.emplace_back(
            [&, i] { results[i] = QueryFtpTest(FactoryAccess(wxString(lan[i].ip))); });
    for (std::thread& asker : askers) asker.join();

    std::size_t failed = 0;
    for (FtpTestResult result : results) {
        EXPECT_TRUE(result == FtpTestResult::Ok || result == FtpTestResult::TestFailed)
            << ToString(result);
        if (result == FtpTestResult::TestFailed) ++failed;
    }
    EXPECT_GT(failed, 0u) << "the shared server took every device at once";
    EXPECT_EQ(Count(vmlan::LogEvents(kBusyServer, "shared_refused", mark)), failed);
}

// The shell echoes "msg tstftp", but the device's own FTP client waits
// longer than the session's time-out for a server that took the connection
// and says nothing: the test counts as failed, and the shell, which answers,
// is asked every other query all the same.
TEST_F(SharedFtpTest, AnFtpTestStillWaitingForItsServerLeavesTheOtherQueriesToRun) {
    selectedSerial = 0;
    ASSERT_EQ(SearchDevices(), SearchResult::Done);
    ASSERT_NE(devices.Find(kSlowTestSerial), nullptr);
    vmlan::ScopedDeviceConfig silentServer(kSlowTestServer, {{"ftp", R"("silent")"}});
    ASSERT_TRUE(silentServer.ok());
    const std::size_t mark = vmlan::LogSize(kSlowTestDevice);

    Stopwatch watch;
    TestAllDevices(kSlowTestSerial, nullptr);
    std::printf("a device whose own FTP test outlasts the session time-out: %.1f s\n",
                watch.Seconds());

    const DeviceInfo& device = *devices.Find(kSlowTestSerial);
    EXPECT_TRUE(device.connectionTested);
    EXPECT_FALSE(device.sessionFailed);
    EXPECT_FALSE(device.ftpTestOk);
    EXPECT_EQ(device.rxCount, 12);
    EXPECT_EQ(device.versionText, "1.23");
    EXPECT_FALSE(device.rtosVersion.empty());
    EXPECT_EQ(device.bootFileSearch.result, BootFileResult::Found);
    EXPECT_EQ(ShellCommands(kSlowTestDevice, mark),
              (std::vector<std::string>{"msg tstftp", "msg stats0", "msg ver", "ver",
                                        "dir A:\\AUTOEXEC.BAT"}));
    // Still waiting when the program stopped listening.
    EXPECT_NE(vmlan::WaitLog(kSlowTestDevice, "tstftp", "", mark, 15), "");
}
