// The connection test of five devices side by side, against the same test
// one device after the other: what each device sees on the wire (order,
// pauses, one connection at a time), what lands in the registry, Cancel in
// the middle, and a device that goes silent after its log-in.
#include "core/workbench.h"
#include "core/protocol.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "tests/support/lan_checks.h"
#include "tests/support/stopwatch.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
// What the window would keep; these tests have none.
Workbench site;
}  // namespace

namespace {

const char* const kNames[] = {"r1", "r2", "r3", "r4", "r5"};
constexpr std::int32_t kSilentSerial = 0x203;  // r3
// The 400 ms pause before each log-in, as the device sees it: from the probe's
// accept to the session's accept. A little slack for the log's own clock.
constexpr double kMinPauseSeconds = kPauseBeforeLogInMs / 1000.0 - 0.02;
// Two log records from different simulator threads may come out a few
// milliseconds out of order; real overlap of two connections lasts seconds.
constexpr double kOrderSlackSeconds = 0.05;

class RecordingSink : public ProgressSink {
public:
    struct Step {
        int value;
        unsigned tested, count;
    };
    void DevicesTested(int value, unsigned tested, unsigned count) override {
        steps.push_back({value, tested, count});
    }
    std::vector<Step> steps;
};

// Asks to cancel once `afterSeconds` have passed and remembers when it first did.
class CancellingSink : public ProgressSink {
public:
    explicit CancellingSink(double afterSeconds) : after_(afterSeconds) {}
    void DevicesTested(int, unsigned, unsigned) override {}
    bool CancelRequested() override {
        if (watch_.Seconds() < after_) return false;
        if (cancelledAt_ < 0) {
            cancelledAt_ = watch_.Seconds();
            cancelledAtUnix_ = std::chrono::duration<double>(
                                   std::chrono::system_clock::now().time_since_epoch()).count();
        }
        return true;
    }
    double cancelledAt() const { return cancelledAt_; }
    // The same moment as Unix time, the clock of the simulators' logs.
    double cancelledAtUnix() const { return cancelledAtUnix_; }
    double Seconds() const { return watch_.Seconds(); }

private:
    double after_;
    double cancelledAt_ = -1;
    double cancelledAtUnix_ = 0;
    Stopwatch watch_;
};

// Every field of a record, by name, as text: records compare field by field
// with the field named in the failure.
std::vector<std::pair<const char*, wxString>> Fields(const DeviceInfo& d) {
    auto b = [](bool v) { return wxString(v ? "true" : "false"); };
    auto n = [](std::int32_t v) { return wxString::Format("%d", v); };
    return {{"serial", n(d.serial)},
            {"serialText", d.serialText},
            {"name", d.name},
            {"dhcp", b(d.dhcp)},
            {"ipAddress", d.ipAddress},
            {"contactAddress", d.contactAddress},
            {"netmask", d.netmask},
            {"gateway", d.gateway},
            {"extendedField1", d.extendedField1},
            {"extendedField9", d.extendedField9},
            {"ftpReachable", b(d.ftpReachable)},
            {"ftpLoginFailed", b(d.ftpLoginFailed)},
            {"hasDriveB", b(d.hasDriveB)},
            {"hasDriveD", b(d.hasDriveD)},
            {"chipIniLoaded", b(d.chipIniLoaded)},
            {"chipIniText", d.chipIniText},
            {"iniDeviceName", d.iniDeviceName},
            {"iniFtpServerIp", d.iniFtpServerIp},
            {"iniFtpUser", d.iniFtpUser},
            {"iniFtpPassword", d.iniFtpPassword},
            {"iniFtpNoopTime", d.iniFtpNoopTime},
            {"iniBaudrate", d.iniBaudrate},
            {"iniBootFile", d.iniBootFile},
            {"iniIpAddress", d.iniIpAddress},
            {"iniNetmask", d.iniNetmask},
            {"iniGateway", d.iniGateway},
            {"driveBEnabled", b(d.driveBEnabled)},
            {"driveDEnabled", b(d.driveDEnabled)},
            {"driveZEnabled", b(d.driveZEnabled)},
            {"iniDhcp", b(d.iniDhcp)},
            {"iniSync", b(d.iniSync)},
            {"sessionFailed", b(d.sessionFailed)},
            {"ftpTestOk", b(d.ftpTestOk)},
            {"rxCount", n(d.rxCount)},
            {"txCount", n(d.txCount)},
            {"errorCount", n(d.errorCount)},
            {"versionText", d.versionText},
            {"rtosVersion", d.rtosVersion},
            {"bootFileSearch.result", wxString(ToString(d.bootFileSearch.result))},
            {"bootFileSearch.entry", d.bootFileSearch.entry},
            {"connectionTested", b(d.connectionTested)}};
}

std::vector<DeviceInfo> Registry() {
    std::vector<DeviceInfo> records;
    for (const DeviceInfo& device : site.devices) records.push_back(device);
    return records;
}

void ExpectSameRecords(const std::vector<DeviceInfo>& actual,
                       const std::vector<DeviceInfo>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(expected[i].name.ToStdString());
        const auto a = Fields(actual[i]);
        const auto e = Fields(expected[i]);
        for (std::size_t f = 0; f < a.size(); ++f) {
            EXPECT_EQ(a[f].second, e[f].second) << a[f].first;
        }
    }
}

double Time(const std::string& line) { return std::atof(vmlan::JsonLiteral(line, "t").c_str()); }

// What a device received, in its order, without times and port numbers of
// the workstation: connections by port, log-in lines and commands, FTP
// commands (PORT names a port of ours and is left out).
// Records [from, to) of a device's log; to = npos: all from `from` on.
std::vector<std::string> LogRange(const std::string& device, std::size_t from,
                                  std::size_t to = std::string::npos) {
    std::vector<std::string> lines = vmlan::LogLines(device, from);
    if (to != std::string::npos && to - from < lines.size()) lines.resize(to - from);
    return lines;
}

std::vector<std::string> Traffic(const std::string& device, std::size_t from,
                                 std::size_t to = std::string::npos) {
    std::vector<std::string> traffic;
    for (const std::string& line : LogRange(device, from, to)) {
        const std::string event = vmlan::JsonString(line, "event");
        if (event == "tcp_accept") {
            traffic.push_back("connect " + vmlan::JsonLiteral(line, "port"));
        } else if (event == "shell_line") {
            traffic.push_back("shell " + vmlan::JsonString(line, "phase") + " " +
                              vmlan::JsonString(line, "line"));
        } else if (event == "ftp_cmd") {
            const std::string cmd = vmlan::JsonString(line, "cmd");
            if (cmd != "PORT") traffic.push_back("ftp " + vmlan::JsonString(line, "line"));
        }
    }
    return traffic;
}

struct Connection {
    std::string peer;
    int port = 0;
    double opened = 0;
    double closed = -1;  // -1: no close recorded
};

std::vector<Connection> Connections(const std::string& device, std::size_t from,
                                    std::size_t to = std::string::npos) {
    std::vector<Connection> connections;
    for (const std::string& line : LogRange(device, from, to)) {
        const std::string event = vmlan::JsonString(line, "event");
        const std::string peer = vmlan::JsonString(line, "peer");
        if (event == "tcp_accept") {
            connections.push_back({peer, std::atoi(vmlan::JsonLiteral(line, "port").c_str()),
                                   Time(line), -1});
        } else if (event == "tcp_close") {
            for (Connection& c : connections)
                if (c.peer == peer && c.closed < 0) c.closed = Time(line);
        }
    }
    return connections;
}

// Waits until every connection the device accepted from `from` on has been
// closed again, or the time is up.
bool AllClosed(const std::string& device, std::size_t from, double timeoutSeconds) {
    Stopwatch watch;
    for (;;) {
        const auto connections = Connections(device, from);
        if (std::all_of(connections.begin(), connections.end(),
                        [](const Connection& c) { return c.closed >= 0; }))
            return true;
        if (watch.Seconds() > timeoutSeconds) return false;
        wxMilliSleep(50);
    }
}

// One device's connections never overlap, and each log-in (the second of a
// probe and its session on one port) comes at least the pause after its probe.
void ExpectOneConnectionAtATimeWithPauses(const std::string& device, std::size_t from,
                                          std::size_t to = std::string::npos) {
    SCOPED_TRACE(device);
    const auto connections = Connections(device, from, to);
    ASSERT_FALSE(connections.empty());
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const Connection& c = connections[i];
        ASSERT_GE(c.closed, 0) << "connection from " << c.peer << " left open";
        if (i + 1 < connections.size()) {
            EXPECT_LE(c.closed, connections[i + 1].opened + kOrderSlackSeconds)
                << c.peer << " still open when " << connections[i + 1].peer << " came";
        }
    }
    // Port 21: probe, session; port 23: (probe, session) per shell operation.
    for (int port : {21, 23}) {
        std::vector<double> opened;
        for (const Connection& c : connections)
            if (c.port == port) opened.push_back(c.opened);
        for (std::size_t i = 0; i + 1 < opened.size(); i += 2) {
            EXPECT_GE(opened[i + 1] - opened[i], kMinPauseSeconds) << "port " << port << " #" << i;
        }
    }
}

std::map<std::string, std::size_t> Marks() {
    std::map<std::string, std::size_t> marks;
    for (const char* name : kNames) marks[name] = vmlan::LogSize(name);
    return marks;
}

class RefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        SetParallelDeviceTests(0);
        Search();
    }
    void TearDown() override { SetParallelDeviceTests(0); }

    static void Search() {
        site.selectedSerial = 0;
        ASSERT_EQ(SearchDevices(site), SearchResult::Done);
        ASSERT_EQ(site.devices.Count(), 5u);
    }
};

}  // namespace

TEST_F(RefreshTest, SideBySideEachDeviceSeesItsOwnTestAndTheRegistryIsTheSequentialOne) {
    // One after the other, through the same code with a pool of one.
    SetParallelDeviceTests(1);
    const auto sequentialMarks = Marks();
    Stopwatch sequentialWatch;
    TestAllDevices(site.devices, FactoryLogIns(), 0, nullptr);
    const double sequentialSeconds = sequentialWatch.Seconds();
    const std::vector<DeviceInfo> sequential = Registry();
    for (const char* name : kNames) ASSERT_TRUE(AllClosed(name, sequentialMarks.at(name), 5));

    // Side by side, from a fresh search.
    SetParallelDeviceTests(0);
    Search();
    const auto parallelMarks = Marks();
    RecordingSink sink;
    Stopwatch parallelWatch;
    TestAllDevices(site.devices, FactoryLogIns(), 0, &sink);
    const double parallelSeconds = parallelWatch.Seconds();
    std::printf("five devices: %.2f s one after the other, %.2f s side by side\n",
                sequentialSeconds, parallelSeconds);

    ExpectSameRecords(Registry(), sequential);
    for (const DeviceInfo& device : site.devices) EXPECT_TRUE(device.connectionTested);
    EXPECT_LT(parallelSeconds, sequentialSeconds / 2) << "the devices were not tested side by side";

    // Progress by devices finished.
    ASSERT_EQ(sink.steps.size(), 6u);
    for (unsigned k = 0; k <= 5; ++k) {
        EXPECT_EQ(sink.steps[k].value, static_cast<int>(20 + k * 80 / 5));
        EXPECT_EQ(sink.steps[k].tested, k);
        EXPECT_EQ(sink.steps[k].count, 5u);
    }

    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(AllClosed(name, parallelMarks.at(name), 5));
        EXPECT_EQ(Traffic(name, parallelMarks.at(name)),
                  Traffic(name, sequentialMarks.at(name), parallelMarks.at(name)));
        ExpectOneConnectionAtATimeWithPauses(name, sequentialMarks.at(name), parallelMarks.at(name));
        ExpectOneConnectionAtATimeWithPauses(name, parallelMarks.at(name));
    }
    // r1 is a full device: its whole test is there (FTP session, six shell
    // log-ins with their probes).
    const auto full = Traffic("r1", parallelMarks.at("r1"));
    EXPECT_EQ(std::count(full.begin(), full.end(), "connect 23"), 12);
    EXPECT_EQ(std::count(full.begin(), full.end(), "connect 21"), 2);
}

// Cancel while devices are under test: it takes effect within a second, the
// devices finished by then keep their results, the others are untested and
// as the search left them, every connection is closed and nothing was written.
TEST_F(RefreshTest, CancelInTheMiddle) {
    const struct {
        const char* name;
        unsigned pool;
        double cancelAfter;
        bool silentR3;
        std::vector<std::int32_t> tested;
    } rows[] = {
        {"pool of two: two devices done, two cut short, one not started", 2, 5.0, false,
         {0x201, 0x202}},
        // The devices share one FTP server in their CHIP.INI; they are all
        // asked about it at once, so the silent one holds nobody up (it was
        // cancelled after 9 s when they waited for its turn to run out).
        {"all at once: one silent device held up, the rest done", kMostParallelDeviceTests,
         9.0, true, {0x201, 0x202, 0x204, 0x205}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Search();
        const std::vector<DeviceInfo> searched = Registry();
        std::unique_ptr<Scoped> silent;
        if (row.silentR3) silent = std::make_unique<Scoped>("r3", std::vector<std::pair<std::string, std::string>>{{"shell", "\"silent_after_login\""}});
        SetParallelDeviceTests(row.pool);
        const auto marks = Marks();
        CancellingSink sink(row.cancelAfter);
        TestAllDevices(site.devices, FactoryLogIns(), 0, &sink);
        const double ended = sink.Seconds();
        ASSERT_GE(sink.cancelledAt(), 0);
        std::printf("%s: cancel at %.2f s, done at %.2f s\n", row.name, sink.cancelledAt(), ended);
        EXPECT_LT(ended - sink.cancelledAt(), 1.0);

        std::size_t i = 0;
        for (const DeviceInfo& device : site.devices) {
            SCOPED_TRACE(device.name.ToStdString());
            const bool expectTested = std::find(row.tested.begin(), row.tested.end(),
                                                device.serial) != row.tested.end();
            EXPECT_EQ(device.connectionTested, expectTested);
            if (!expectTested) ExpectSameRecords({device}, {searched[i]});
            ++i;
        }
        for (const char* name : kNames) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(AllClosed(name, marks.at(name), 3)) << "a connection was left open";
            for (const char* write : {"STOR", "DELE", "MKD", "RMD", "APPE", "RNFR", "STOU"})
                EXPECT_EQ(vmlan::CountFtpCommands(name, marks.at(name), write), 0u) << write;
            for (const std::string& line : vmlan::ShellLines(name, marks.at(name)))
                EXPECT_NE(line, "reboot");
            // No connection came after the cancel had taken effect.
            for (const Connection& c : Connections(name, marks.at(name)))
                EXPECT_LT(c.opened, sink.cancelledAtUnix() + 1.0);
        }
    }
}

// A shell that logs in and then says nothing costs one session time-out, and
// the devices around it are tested as usual in the meantime.
TEST_F(RefreshTest, ASilentDeviceAmongHealthyOnesCostsOneTimeout) {
    Scoped silent("r3", {{"shell", "\"silent_after_login\""}});
    const std::size_t mark = vmlan::LogSize("r3");
    Stopwatch watch;
    TestAllDevices(site.devices, FactoryLogIns(), 0, nullptr);
    const double seconds = watch.Seconds();
    std::printf("five devices, one silent after its log-in: %.1f s\n", seconds);
    EXPECT_LT(seconds, kSessionTimeoutSeconds + 5);

    const DeviceInfo& r3 = *site.devices.Find(kSilentSerial);
    EXPECT_TRUE(r3.connectionTested);
    EXPECT_FALSE(r3.sessionFailed) << "its log-in worked";
    EXPECT_FALSE(r3.ftpTestOk);
    EXPECT_EQ(r3.rxCount, -1);
    EXPECT_TRUE(r3.versionText.empty());
    EXPECT_EQ(r3.bootFileSearch.result, BootFileResult::ConnectionFailed);
    // The shell reads nothing after a log-in, so the log shows log-ins: the
    // log-in test and the first query, then no more.
    std::size_t logIns = 0;
    for (const std::string& line : vmlan::LogEvents("r3", "shell_login", mark)) {
        (void)line;
        ++logIns;
    }
    EXPECT_EQ(logIns, 2u);

    for (std::int32_t serial : {0x201, 0x202, 0x204}) {
        const DeviceInfo& device = *site.devices.Find(serial);
        SCOPED_TRACE(device.name.ToStdString());
        EXPECT_TRUE(device.connectionTested);
        EXPECT_TRUE(device.ftpTestOk);
        EXPECT_EQ(device.versionText, "1.23");
    }
}
