// Connection test: what answers on a device (FTP, shell), its CHIP.INI and the
// shell's state texts, stored in the device's record.
//
// One device's test is a fixed sequence - probe of port 21, pause, FTP
// session (drives, CHIP.INI), shell log-in test, five queries - on one
// connection at a time. Many devices are tested side by side, each wholly
// inside one worker of ParallelDeviceTest; the registry is read and written
// only by the thread that called TestAllDevices.
//
// "msg tstftp" makes the device connect to the FTP server its CHIP.INI names,
// and a hall's devices usually name the same one. They are all asked at once
// all the same: a server that is down costs each device its own FTP client's
// time-out, and asked one after the other a hall would pay that time-out
// once per device. Only where the answers show that the devices competed -
// the server passed some and failed others, as a server taking few clients
// at a time does - are the failed ones asked again, one at a time per server
// (FtpServerTurn). Each of them waits for its turn before it logs in, so no
// wait ever counts against a shell session's time-outs, and its other
// queries are long done by then. A server that failed every device naming
// it is down, not busy: their answers stand.
//
// The FTP server and the shell are separate programs on the device: one of
// them hanging or refusing says nothing about the other. A failed or hung FTP
// session ends the FTP steps only; the shell log-in test always runs, so a
// device whose FTP server hangs can still be rebooted. A shell session that
// waits out its time-out ends the remaining shell queries, which would each
// wait out the same time-out again - unless the shell echoed the FTP test and
// only the device's own FTP client is still waiting for its server: the
// other queries run whatever that test does.
#include "session/connection_check.h"

#include "config/chip_ini.h"
#include "config/chip_ini_transfer.h"
#include "core/cancel.h"
#include "core/device_info.h"
#include "core/local_networks.h"
#include "core/network_operation.h"
#include "core/protocol.h"
#include "core/session_log.h"
#include "ftp/device_ftp_session.h"
#include "ftp/ftp_client.h"
#include "platform/thread.h"
#include "session/device_queries.h"
#include "session/ftp_server_turn.h"
#include "session/connection_check_pool.h"
#include "session/session.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr unsigned kFirstProgressValue = 20;
constexpr unsigned kProgressSpan = 80;
// How long the caller's thread waits for a finished device before it looks
// at the progress dialog again: often enough to keep it painting and to see
// its Cancel button well within a second.
constexpr unsigned kCollectWaitMs = 100;

// 0: no limit set, the machine's own.
std::atomic<unsigned> parallelTests{0};

// The FTP half of the test, on the session the probe found. False when the
// log-in was refused or did not happen.
bool TestFtp(DeviceFtpSession& session, DeviceInfo& device) {
    if (!session.LogIn()) return false;
    FtpClient& ftp = session.Client();
    device.hasDriveD = ftp.ChDir("/d:").ok;
    device.hasDriveB = ftp.ChDir("/b:").ok;
    LoadChipIni(ftp, device);
    session.Close();
    return true;
}

// What FindBootFile would have said for a device that no longer answers.
BootFileSearch BootFileNotAsked(const wxString& fileName) {
    BootFileSearch search;
    if (fileName.empty()) return search;
    search.result =
        IsSafeSessionLine(fileName) ? BootFileResult::ConnectionFailed : BootFileResult::NoneFound;
    return search;
}

// The five queries in their order. False when cancelled on the way.
bool TestShell(DeviceInfo& device, const DeviceAccess& access,
               std::optional<FtpTestResult>* ftpTest) {
    // Each query says whether the shell stopped answering (TimedOut).
    const std::function<bool()> queries[] = {
        [&] {
            const FtpTestResult result = QueryFtpTest(access);
            device.ftpTestOk = result == FtpTestResult::Ok;
            if (ftpTest != nullptr) *ftpTest = result;
            // A test still waiting for its server (AnswerNotInTime) says
            // nothing about the shell: the other queries go on.
            return result == FtpTestResult::TimedOut;
        },
        [&] {
            std::int32_t rx = 0, tx = 0, err = 0;
            const StatisticsResult result = QueryStatistics(access, rx, tx, err);
            if (result == StatisticsResult::Ok) {
                device.rxCount = rx;
                device.txCount = tx;
                device.errorCount = err;
            }
            return result == StatisticsResult::TimedOut;
        },
        [&] {
            wxString text;
            const VersionResult result = QueryVersion(access, text);
            if (result == VersionResult::Ok) device.versionText = text;
            return result == VersionResult::TimedOut;
        },
        [&] {
            wxString text;
            const RtosVersionResult result = QueryRtosVersion(access, text);
            if (result == RtosVersionResult::Ok) device.rtosVersion = text;
            return result == RtosVersionResult::TimedOut;
        },
        [&] {
            device.bootFileSearch = FindBootFile(access, device.iniBootFile);
            return false;  // the last one: nothing left to spare
        },
    };
    const std::size_t last = sizeof queries / sizeof queries[0] - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        if (CancelRequested()) return false;
        if (queries[i]()) {
            // Not answering: the rest would only wait out the same time-out.
            if (i < last) device.bootFileSearch = BootFileNotAsked(device.iniBootFile);
            break;
        }
    }
    return !CancelRequested();
}

// The server a device's FTP test connects to, as devices are grouped by it.
wxString FtpServerOf(const DeviceInfo& device) {
    return wxString(device.iniFtpServerIp).Trim(true).Trim(false);
}

// The second round of a device whose server failed it while passing others:
// it waits for the server's turn, then logs in and asks once more.
bool AskFtpTestInTurn(DeviceTestResult& result, const DeviceAccess& access) {
    DeviceInfo& device = result.record;
    LogDeviceScope logScope(device.serialText.empty() ? access.address : device.serialText);
    const wxString server = FtpServerOf(device);
    FtpServerTurn turn(server);
    if (!turn.Held()) return false;
    session_log::Write(LogKind::Note, LogDevice(access.address),
                       "FTP test asked again, one device at a time: " + server +
                           " passed other devices' tests while failing this one's");
    const FtpTestResult answer = QueryFtpTest(access);
    turn.Release();
    if (answer == FtpTestResult::Cancelled || CancelRequested()) return false;
    result.ftpTest = answer;
    device.ftpTestOk = answer == FtpTestResult::Ok;
    session_log::Write(LogKind::Result, LogDevice(access.address),
                       wxString("FTP test asked again: ") + ToString(answer));
    return true;
}

// Answers of the first round per server: a server that passed some devices
// and failed others is busy, one that failed all of them is down.
struct ServerAnswers {
    unsigned passed = 0;
    unsigned failed = 0;
};

// Whether this finished record waits for the other devices of its server
// before it counts as done: its server failed it, and the server's other
// devices may still show that it was only busy.
bool MayBeAskedAgain(const DeviceTestResult& result) {
    return result.tested && result.ftpTest == FtpTestResult::TestFailed &&
           !FtpServerOf(result.record).empty();
}

// The connection test's outcome in one log line.
void LogTestResult(const DeviceInfo& device) {
    session_log::Write(
        LogKind::Result, LogDevice(device.ipAddress),
        wxString::Format("connection test done: FTP %s, CHIP.INI %s, shell %s",
                         !device.ftpReachable    ? "not reachable"
                         : device.ftpLoginFailed ? "log-in refused"
                                                 : "ok",
                         device.chipIniLoaded ? "read" : "not read",
                         device.sessionFailed ? "log-in failed" : "ok"));
}

}  // namespace

bool TestDeviceRecord(DeviceInfo& device, const DeviceAccess& access,
                      std::optional<FtpTestResult>* ftpTest) {
    if (CancelRequested()) return false;
    // Every line of this test names the device by its serial number, also
    // where it goes to the address.
    LogDeviceScope logScope(device.serialText.empty() ? access.address : device.serialText);
    session_log::Write(LogKind::Note, LogDevice(access.address),
                       "connection test of " + access.address + " starts");
    // Outside every subnet of this computer with no route there: every
    // connect would fail at once and say "failed" of what was never tried.
    // The record stays untested and says why.
    device.testSkippedOutside = UnreachableOutsideLocalNetworks(device);
    if (device.testSkippedOutside) {
        session_log::Write(LogKind::Note, LogDevice(access.address),
                           "not tested: outside this computer's networks (" +
                               device.localNetworks + ") and no route leads there");
        return true;
    }
    // Other devices answered the search with this address: whichever of them
    // answers ARP first would get every connection, and its answers would be
    // filed under this serial. Nothing is sent; the record says why.
    device.testSkippedShared = device.addressSharedWith > 0;
    if (device.testSkippedShared) {
        session_log::Write(LogKind::Note, LogDevice(access.address),
                           wxString::Format("not tested: %u other devices answered the search "
                                            "with the address %s",
                                            device.addressSharedWith, access.address));
        return true;
    }
    // The transfer mode of the settings, as in the file tree.
    DeviceFtpSession session(access.address, access.ftp.user, access.ftp.password);
    // A device that stops answering costs one session time-out, as on the
    // shell, not the FTP client's own deadlines (a minute for a whole file).
    session.SetTimeout(kSessionTimeoutSeconds);
    device.ftpReachable = session.Probe();
    if (CancelRequested()) return false;
    if (device.ftpReachable) {
        // Refused or hung at any step of the log-in: the FTP server does not
        // work for us, whatever the shell says.
        device.ftpLoginFailed = !TestFtp(session, device);
        if (CancelRequested()) return false;
        if (!device.chipIniText.empty()) ReadChipIniKeys(device);
    }

    const SessionResult login = TestSessionLogInResult(access);
    device.sessionLogInRefused = login == SessionResult::LogInRefused;
    if (login == SessionResult::Ok) {
        device.sessionFailed = false;
        if (!TestShell(device, access, ftpTest)) return false;
    }
    if (CancelRequested()) return false;
    device.connectionTested = true;
    LogTestResult(device);
    return true;
}

void TestDevice(DeviceSet& devices, const DeviceLogIns& logIns, std::int32_t serial) {
    const DeviceInfo* found = devices.Find(serial);
    if (found == nullptr) return;
    DeviceInfo device = *found;
    if (!TestDeviceRecord(device, AccessTo(device, logIns))) return;
    if (DeviceInfo* record = devices.Find(serial)) *record = device;
}

void TestAllDevices(DeviceSet& devices, const DeviceLogIns& logIns, std::int32_t serial,
                    ProgressSink* progress) {
    if (serial != 0) {
        TestDevice(devices, logIns, serial);
        return;
    }
    if (devices.IsEmpty()) return;
    // The workers get copies; the registry stays with this thread.
    std::vector<DeviceInfo> records;
    for (const DeviceInfo& device : devices) records.push_back(device);
    const unsigned count = static_cast<unsigned>(records.size());

    unsigned finished = 0;
    const auto report = [&] {
        if (progress == nullptr) return;
        const int value = static_cast<int>(kFirstProgressValue + finished * kProgressSpan / count);
        progress->DevicesTested(value, finished, count);
    };
    const auto store = [&](DeviceInfo&& record) {
        if (DeviceInfo* found = devices.Find(record.serial)) *found = std::move(record);
        ++finished;
        report();
    };
    bool cancelled = false;
    // Hands every result of `run` to `take` as it comes; false when the test
    // was cancelled (the dialog's Cancel, or the window closing).
    const auto collect = [&](ParallelDeviceTest& run,
                             const std::function<void(DeviceTestResult&)>& take) {
        std::vector<DeviceTestResult> results;
        bool more = true;
        while (more) {
            more = run.Collect(results, kCollectWaitMs);
            for (DeviceTestResult& result : results) take(result);
            results.clear();
            if (!run.IsCancelled() && (NetworkOperation::ShutdownRequested() ||
                                       (progress != nullptr && progress->CancelRequested())))
                run.Cancel();
        }
        if (run.IsCancelled()) cancelled = true;
    };

    // First round: every device at once, its FTP test included.
    std::map<wxString, ServerAnswers> servers;
    std::vector<DeviceInfo> failedByServer;
    {
        ParallelDeviceTest run(std::move(records), logIns, ParallelDeviceTests(),
                               kDeviceTestStackBytes);
        report();
        collect(run, [&](DeviceTestResult& result) {
            if (!result.tested) return;
            if (result.ftpTest == FtpTestResult::Ok) ++servers[FtpServerOf(result.record)].passed;
            if (MayBeAskedAgain(result)) {
                ++servers[FtpServerOf(result.record)].failed;
                failedByServer.push_back(std::move(result.record));
                return;
            }
            store(std::move(result.record));
        });
    }

    // Second round: the devices a busy server failed, one at a time per
    // server. Those of a server that failed every device keep their answer,
    // and so does everyone when the test was cancelled.
    std::vector<DeviceInfo> again;
    for (DeviceInfo& record : failedByServer) {
        const wxString server = FtpServerOf(record);
        const ServerAnswers& answers = servers[server];
        if (!cancelled && answers.passed > 0) {
            again.push_back(std::move(record));
            continue;
        }
        if (answers.passed == 0)
            session_log::Write(LogKind::Note, LogDevice(record.ipAddress),
                               wxString::Format("FTP test not asked again: %s failed all %u "
                                                "devices naming it, it is down rather than busy",
                                                server, answers.failed));
        store(std::move(record));
    }
    if (again.empty()) return;
    // A retry that was cancelled leaves the record as the first round left
    // it, and that is a whole test.
    ParallelDeviceTest run(std::move(again), logIns, ParallelDeviceTests(), kDeviceTestStackBytes,
                           AskFtpTestInTurn);
    collect(run, [&](DeviceTestResult& result) { store(std::move(result.record)); });
}

unsigned MachineParallelDeviceTests() {
    static const unsigned machine = [] {
        const unsigned budget = platform::SocketBudget();
        const unsigned sockets =
            budget > kSocketsKeptForTheRest + kSocketsPerDeviceTest ? budget - kSocketsKeptForTheRest
                                                                    : kSocketsPerDeviceTest;
        return std::min(kMostParallelDeviceTests, sockets / kSocketsPerDeviceTest);
    }();
    return machine;
}

unsigned ParallelDeviceTests() {
    const unsigned set = parallelTests.load();
    const unsigned machine = MachineParallelDeviceTests();
    return set == 0 ? machine : std::min(set, machine);
}

void SetParallelDeviceTests(unsigned count) { parallelTests.store(count); }
