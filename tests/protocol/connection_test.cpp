// Connection test of every device in the virtual LAN: three devices of
// different kinds, what lands in each record, the order of the operations on
// the wire and the progress reported on the way.
#include "core/workbench.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "tests/support/lan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {
// What the window would keep; these tests have none.
Workbench site;
}  // namespace

namespace {

constexpr std::int32_t kFull = 0x10;     // FTP, drives A B D, working shell
constexpr std::int32_t kNoFtp = 0x20;    // FTP port accepts but never greets
constexpr std::int32_t kRefused = 0x30;  // FTP log-in refused

struct Step {
    int value;
    unsigned tested, count;
    bool operator==(const Step& other) const {
        return value == other.value && tested == other.tested && count == other.count;
    }
};

std::ostream& operator<<(std::ostream& out, const Step& step) {
    return out << step.value << " (" << step.tested << " of " << step.count << ")";
}

class RecordingSink : public ProgressSink {
public:
    void DevicesTested(int value, unsigned tested, unsigned count) override {
        steps.push_back({value, tested, count});
    }
    std::vector<Step> steps;
};

struct Marks {
    std::size_t full = vmlan::LogSize("full");
    std::size_t noFtp = vmlan::LogSize("noftp");
    std::size_t refused = vmlan::LogSize("refused");
};

double Time(const std::string& line) { return std::atof(vmlan::JsonLiteral(line, "t").c_str()); }

std::size_t Accepts(const std::string& device, int port, std::size_t mark) {
    std::size_t n = 0;
    for (const std::string& line : vmlan::LogEvents(device, "tcp_accept", mark))
        if (vmlan::JsonLiteral(line, "port") == std::to_string(port)) ++n;
    return n;
}

std::vector<std::string> ShellCommands(const std::string& device, std::size_t mark) {
    std::vector<std::string> commands;
    for (const std::string& line : vmlan::LogEvents(device, "shell_line", mark))
        if (vmlan::JsonString(line, "phase") == "command")
            commands.push_back(vmlan::JsonString(line, "line"));
    return commands;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        site.selectedSerial = 0;
        ASSERT_EQ(SearchDevices(site), SearchResult::Done);
        ASSERT_EQ(site.devices.Count(), 3u);
    }
};

}  // namespace

TEST_F(ConnectionTest, ThreeKindsOfDevice) {
    Marks marks;
    RecordingSink sink;
    TestAllDevices(site.devices, FactoryLogIns(), 0, &sink);
    // Every connection of the test closed on the devices' side: their records are all in.
    EXPECT_TRUE(vmlan::WaitConnectionsClosed("full", marks.full));
    EXPECT_TRUE(vmlan::WaitConnectionsClosed("noftp", marks.noFtp));
    EXPECT_TRUE(vmlan::WaitConnectionsClosed("refused", marks.refused));

    // Progress: from 20 as the devices finish, k * 80 / 3.
    const std::vector<Step> expected = {{20, 0, 3}, {46, 1, 3}, {73, 2, 3}, {100, 3, 3}};
    EXPECT_EQ(sink.steps, expected);

    // Full device: everything filled.
    const DeviceInfo& full = *site.devices.Find(kFull);
    EXPECT_TRUE(full.ftpReachable);
    EXPECT_FALSE(full.ftpLoginFailed);
    EXPECT_TRUE(full.hasDriveB);
    EXPECT_TRUE(full.hasDriveD);
    EXPECT_TRUE(full.chipIniLoaded);
    EXPECT_TRUE(full.chipIniText.Contains("[I6_BOOT]"));
    EXPECT_EQ(full.iniDeviceName, "full");
    EXPECT_EQ(full.iniIpAddress, "198.18.0.10");
    EXPECT_EQ(full.iniBaudrate, "19200");
    EXPECT_TRUE(full.iniBootFile.Contains("AUTOEXEC.BAT"));
    EXPECT_TRUE(full.driveBEnabled);
    EXPECT_TRUE(full.driveDEnabled);
    EXPECT_FALSE(full.driveZEnabled);
    EXPECT_FALSE(full.sessionFailed);
    EXPECT_TRUE(full.ftpTestOk);
    EXPECT_EQ(full.rxCount, 12);
    EXPECT_EQ(full.txCount, 7);
    EXPECT_EQ(full.errorCount, 0);
    EXPECT_EQ(full.versionText, "1.23");
    EXPECT_EQ(full.rtosVersion, "1.10 SC143 Varimesh");
    EXPECT_EQ(full.bootFileSearch.result, BootFileResult::Found);
    EXPECT_TRUE(full.bootFileSearch.entry.StartsWith("AUTOEXEC.BAT 9 "))
        << full.bootFileSearch.entry;

    // FTP port silent, shell working: the shell is tested in full all the
    // same (CHIP.INI is missing, so there is no boot file to look for).
    const DeviceInfo& noFtp = *site.devices.Find(kNoFtp);
    EXPECT_FALSE(noFtp.ftpReachable);
    EXPECT_FALSE(noFtp.ftpLoginFailed);
    EXPECT_FALSE(noFtp.sessionFailed);
    EXPECT_FALSE(noFtp.chipIniLoaded);
    EXPECT_TRUE(noFtp.chipIniText.empty());
    EXPECT_TRUE(noFtp.ftpTestOk);
    EXPECT_EQ(noFtp.rxCount, 12);
    EXPECT_EQ(noFtp.versionText, "1.23");
    EXPECT_EQ(noFtp.rtosVersion, "1.10 SC143 Varimesh");
    EXPECT_EQ(noFtp.bootFileSearch.result, BootFileResult::NotSearched);

    // FTP log-in refused: the FTP steps end there, the shell is tested.
    const DeviceInfo& refused = *site.devices.Find(kRefused);
    EXPECT_TRUE(refused.ftpReachable);
    EXPECT_TRUE(refused.ftpLoginFailed);
    EXPECT_FALSE(refused.chipIniLoaded);
    EXPECT_FALSE(refused.hasDriveB);
    EXPECT_FALSE(refused.hasDriveD);
    EXPECT_FALSE(refused.sessionFailed);
    EXPECT_EQ(refused.rxCount, 12);
    EXPECT_EQ(refused.versionText, "1.23");

    // Order on the wire, full device: one FTP session (drives D, B, then
    // CHIP.INI from A), closed before the first shell connection; then six
    // shell log-ins, each after its own probe, the five queries in order.
    const std::vector<std::string> ftp = vmlan::FtpCommands("full", marks.full);
    ASSERT_FALSE(ftp.empty());
    EXPECT_EQ(ftp.front().substr(0, 4), "USER");
    EXPECT_EQ(ftp.back(), "QUIT");
    std::vector<std::string> cwds;
    bool retrieved = false;
    for (const std::string& line : ftp) {
        if (line.compare(0, 4, "CWD ") == 0) cwds.push_back(line.substr(4));
        if (line == "RETR CHIP.INI" || line == "RETR /a:/CHIP.INI") retrieved = true;
    }
    ASSERT_GE(cwds.size(), 3u);
    EXPECT_EQ(cwds[0], "/d:");
    EXPECT_EQ(cwds[1], "/b:");
    EXPECT_EQ(cwds[2], "/a:");
    EXPECT_TRUE(retrieved);

    const std::vector<std::string> ftpEvents = vmlan::LogEvents("full", "ftp_cmd", marks.full);
    const std::vector<std::string> shellEvents = vmlan::LogEvents("full", "shell_line", marks.full);
    ASSERT_FALSE(shellEvents.empty());
    EXPECT_LT(Time(ftpEvents.back()), Time(shellEvents.front()));

    std::vector<std::string> commands;
    std::size_t logins = 0;
    for (const std::string& line : vmlan::LogEvents("full", "shell_line", marks.full)) {
        const std::string phase = vmlan::JsonString(line, "phase");
        if (phase == "user") ++logins;
        if (phase == "command") commands.push_back(vmlan::JsonString(line, "line"));
    }
    EXPECT_EQ(logins, 6u);
    EXPECT_EQ(commands, (std::vector<std::string>{"msg tstftp", "msg stats0", "msg ver", "ver",
                                                  "dir A:\\AUTOEXEC.BAT"}));
    EXPECT_EQ(Accepts("full", 23, marks.full), 12u);  // six probes, six sessions

    // FTP port silent: probed once, then the shell log-in test and the four
    // queries that need no CHIP.INI.
    const std::vector<std::string> shellQueries = {"msg tstftp", "msg stats0", "msg ver", "ver"};
    EXPECT_EQ(Accepts("noftp", 21, marks.noFtp), 1u);
    EXPECT_TRUE(vmlan::FtpCommands("noftp", marks.noFtp).empty());
    EXPECT_EQ(ShellCommands("noftp", marks.noFtp), shellQueries);

    // FTP log-in refused: the log-in was tried, then the shell as above.
    const std::vector<std::string> refusedFtp = vmlan::FtpCommands("refused", marks.refused);
    ASSERT_FALSE(refusedFtp.empty());
    EXPECT_EQ(refusedFtp.front().substr(0, 4), "USER");
    EXPECT_EQ(ShellCommands("refused", marks.refused), shellQueries);
}

// The two protocols are separate programs on the device: an FTP server that
// hangs in the middle of the log-in neither makes the shell look dead nor
// keeps the device from being rebooted.
TEST_F(ConnectionTest, FtpServerHungAtPasswordLeavesTheShellTested) {
    vmlan::ScopedDeviceConfig config("refused",
                                     {{"ftp_login", R"("ok")"}, {"ftp_silent", R"(["PASS"])"}});
    ASSERT_TRUE(config.ok());
    const Marks marks;
    TestAllDevices(site.devices, FactoryLogIns(), kRefused, nullptr);
    const DeviceInfo& record = *site.devices.Find(kRefused);
    EXPECT_TRUE(record.connectionTested);
    EXPECT_TRUE(record.ftpReachable);
    EXPECT_TRUE(record.ftpLoginFailed);
    EXPECT_FALSE(record.chipIniLoaded);
    EXPECT_FALSE(record.sessionFailed);  // what enables Reboot
    EXPECT_TRUE(record.ftpTestOk);
    EXPECT_EQ(record.versionText, "1.23");
    EXPECT_EQ(vmlan::LogEvents("refused", "ftp_silent", marks.refused).size(), 1u);
    EXPECT_EQ(ShellCommands("refused", marks.refused),
              (std::vector<std::string>{"msg tstftp", "msg stats0", "msg ver", "ver"}));
}

TEST_F(ConnectionTest, OneDeviceStartsAt20AndBadCountsStayUnset) {
    // A registry of one device, fresh from the search.
    const DeviceInfo full = *site.devices.Find(kFull);
    site.devices.Clear();
    site.devices.Insert(full);
    vmlan::ScopedDeviceConfig config("full", {{"stats", R"("rxCnt 12x txCnt 7 err 0\r\n")"}});
    ASSERT_TRUE(config.ok());
    RecordingSink sink;
    TestAllDevices(site.devices, FactoryLogIns(), 0, &sink);
    ASSERT_EQ(sink.steps.size(), 2u);
    EXPECT_EQ(sink.steps[0], (Step{20, 0, 1}));
    EXPECT_EQ(sink.steps[1], (Step{100, 1, 1}));
    const DeviceInfo& record = *site.devices.Find(kFull);
    EXPECT_FALSE(record.sessionFailed);
    EXPECT_TRUE(record.ftpTestOk);
    EXPECT_EQ(record.rxCount, -1);
    EXPECT_EQ(record.txCount, -1);
    EXPECT_EQ(record.errorCount, -1);
    EXPECT_EQ(record.versionText, "1.23");
}

TEST_F(ConnectionTest, ASerialTestsThatDeviceAloneWithoutProgress) {
    const Marks marks;
    RecordingSink sink;
    TestAllDevices(site.devices, FactoryLogIns(), kNoFtp, &sink);
    EXPECT_TRUE(sink.steps.empty());
    EXPECT_FALSE(site.devices.Find(kNoFtp)->sessionFailed);
    EXPECT_TRUE(site.devices.Find(kFull)->sessionFailed);
    EXPECT_TRUE(vmlan::FtpCommands("full", marks.full).empty());
    EXPECT_TRUE(vmlan::FtpCommands("refused", marks.refused).empty());
    // A serial that is not in the registry does nothing.
    TestAllDevices(site.devices, FactoryLogIns(), 0x99, &sink);
    TestDevice(site.devices, FactoryLogIns(), 0x99);
    EXPECT_TRUE(sink.steps.empty());
}

TEST_F(ConnectionTest, EmptyRegistryReportsNothing) {
    site.devices.Clear();
    RecordingSink sink;
    TestAllDevices(site.devices, FactoryLogIns(), 0, &sink);
    TestAllDevices(site.devices, FactoryLogIns(), 0, nullptr);
    EXPECT_TRUE(sink.steps.empty());
}
