// Connection test: what answers on a device (FTP, shell), its CHIP.INI and the
// shell's state texts, stored in the device's record.
//
// One device's test is a fixed sequence - probe of port 21, pause, FTP
// session (drives, CHIP.INI), shell log-in test, five queries - on one
// connection at a time. Many devices are tested side by side, each wholly
// inside one worker of ParallelDeviceTest; the registry is read and written
// only by the thread that called TestAllDevices.
//
// One thing is not side by side: "msg tstftp" makes the device connect to the
// FTP server its CHIP.INI names, and devices naming the same server are asked
// one at a time (FtpServerTurn), so a server that takes few clients does not
// refuse some of them and give them a fault that is not there.
//
// The FTP server and the shell are separate programs on the device: one of
// them hanging or refusing says nothing about the other. A failed or hung FTP
// session ends the FTP steps only; the shell log-in test always runs, so a
// device whose FTP server hangs can still be rebooted. A shell session that
// waits out its time-out ends the remaining shell queries, which would each
// wait out the same time-out again.
#include "session/device_test.h"

#include "config/chip_ini.h"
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
#include "session/parallel_test.h"
#include "session/session.h"

#include <algorithm>
#include <atomic>
#include <functional>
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
    device.hasDriveD = ftp.ChDir("/d:");
    device.hasDriveB = ftp.ChDir("/b:");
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
bool TestShell(DeviceInfo& device) {
    const wxString& host = device.ipAddress;
    // Each query says whether the shell stopped answering (TimedOut).
    const std::function<bool()> queries[] = {
        [&] {
            const FtpTestResult result = QueryFtpTest(host, device.iniFtpServerIp);
            device.ftpTestOk = result == FtpTestResult::Ok;
            return result == FtpTestResult::TimedOut;
        },
        [&] {
            std::int32_t rx = 0, tx = 0, err = 0;
            const StatisticsResult result = QueryStatistics(host, rx, tx, err);
            if (result == StatisticsResult::Ok) {
                device.rxCount = rx;
                device.txCount = tx;
                device.errorCount = err;
            }
            return result == StatisticsResult::TimedOut;
        },
        [&] {
            wxString text;
            const VersionResult result = QueryVersion(host, text);
            if (result == VersionResult::Ok) device.versionText = text;
            return result == VersionResult::TimedOut;
        },
        [&] {
            wxString text;
            const RtosVersionResult result = QueryRtosVersion(host, text);
            if (result == RtosVersionResult::Ok) device.rtosVersion = text;
            return result == RtosVersionResult::TimedOut;
        },
        [&] {
            device.bootFileSearch = FindBootFile(host, device.iniBootFile);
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

bool TestDeviceRecord(DeviceInfo& device) {
    if (CancelRequested()) return false;
    // Every line of this test names the device by its serial number, also
    // where it goes to the address.
    LogDeviceScope logScope(device.serialText.empty() ? device.ipAddress : device.serialText);
    session_log::Write(LogKind::Note, LogDevice(device.ipAddress),
                       "connection test of " + device.ipAddress + " starts");
    // Outside every subnet of this computer with no route there: every
    // connect would fail at once and say "failed" of what was never tried.
    // The record stays untested and says why.
    device.testSkippedOutside = UnreachableOutsideLocalNetworks(device);
    if (device.testSkippedOutside) {
        session_log::Write(LogKind::Note, LogDevice(device.ipAddress),
                           "not tested: outside this computer's networks (" +
                               device.localNetworks + ") and no route leads there");
        return true;
    }
    // The library's default transfer mode, unlike the file tree.
    DeviceFtpSession session(device.ipAddress, ftpUser, ftpPassword);
    // A device that stops answering costs one session time-out, as on the
    // shell, not the FTP library's minute.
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

    const SessionResult login = TestSessionLogInResult(device.ipAddress);
    device.sessionLogInRefused = login == SessionResult::LogInRefused;
    if (login == SessionResult::Ok) {
        device.sessionFailed = false;
        if (!TestShell(device)) return false;
    }
    if (CancelRequested()) return false;
    device.connectionTested = true;
    LogTestResult(device);
    return true;
}

void TestDevice(std::int32_t serial) {
    const DeviceInfo* found = devices.Find(serial);
    if (found == nullptr) return;
    DeviceInfo device = *found;
    if (!TestDeviceRecord(device)) return;
    if (DeviceInfo* record = devices.Find(serial)) *record = device;
}

void TestAllDevices(std::int32_t serial, ProgressSink* progress) {
    if (serial != 0) {
        TestDevice(serial);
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

    ParallelDeviceTest run(std::move(records), ParallelDeviceTests(), kDeviceTestStackBytes);
    report();
    std::vector<DeviceTestResult> results;
    bool more = true;
    while (more) {
        more = run.Collect(results, kCollectWaitMs);
        for (DeviceTestResult& result : results) {
            if (!result.tested) continue;
            if (DeviceInfo* record = devices.Find(result.record.serial))
                *record = std::move(result.record);
            ++finished;
            report();
        }
        results.clear();
        // The dialog's Cancel, or the window closing: the workers stop.
        if (!run.IsCancelled() && (NetworkOperation::ShutdownRequested() ||
                                   (progress != nullptr && progress->CancelRequested())))
            run.Cancel();
    }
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
