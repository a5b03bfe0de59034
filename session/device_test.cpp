// Connection test: what answers on a device (FTP, shell), its CHIP.INI and the
// shell's state texts, stored in the device's record.
#include "session/device_test.h"

#include "config/chip_ini.h"
#include "core/device_info.h"
#include "core/protocol.h"
#include "core/tcp_probe.h"
#include "ftp/ftp_client.h"
#include "platform/net.h"
#include "session/device_queries.h"
#include "session/session.h"

#include <wx/intl.h>

#include <utility>
#include <vector>

namespace {

constexpr int kFirstProgressValue = 20;
constexpr unsigned kProgressSpan = 80;

// The FTP half of the test, on its own connection. False when the log-in
// was refused.
bool TestFtp(DeviceInfo& device) {
    FtpClient ftp;
    if (!ftpUser.empty()) ftp.SetUser(ftpUser);
    if (!ftpPassword.empty()) ftp.SetPassword(ftpPassword);
    if (!ftp.Connect(device.ipAddress)) return false;
    device.hasDriveD = ftp.ChDir("/d:");
    device.hasDriveB = ftp.ChDir("/b:");
    LoadChipIni(ftp, device);
    ftp.Close();
    return true;
}

void TestShell(DeviceInfo& device) {
    device.ftpTestOk = QueryFtpTest(device.ipAddress) == FtpTestResult::Ok;
    std::int32_t rx = 0, tx = 0, err = 0;
    if (QueryStatistics(device.ipAddress, rx, tx, err) == StatisticsResult::Ok) {
        device.rxCount = rx;
        device.txCount = tx;
        device.errorCount = err;
    }
    wxString text;
    if (QueryVersion(device.ipAddress, text) == VersionResult::Ok) device.versionText = text;
    if (QueryRtosVersion(device.ipAddress, text) == RtosVersionResult::Ok)
        device.rtosVersion = text;
    device.bootFileSearch = FindBootFile(device.ipAddress, device.iniBootFile);
}

// Runs the test on a copy of the record: socket waits may dispatch events, and
// the record is written back only if the registry still holds the serial.
void TestRecord(DeviceInfo& device) {
    if (ProbeTcpPort(device.ipAddress, kFtpPort, kProbeSeconds) != ProbeResult::ServerAnswered) {
        // Without an FTP server only the shell log-in is tried; no queries.
        device.ftpReachable = false;
        if (TestSessionLogIn(device.ipAddress)) device.sessionFailed = false;
        return;
    }
    platform::SleepMs(kPauseBeforeLogInMs);
    device.ftpReachable = true;

    wxCriticalSectionLocker lock(ftpLock);
    if (!TestFtp(device)) {
        device.ftpLoginFailed = true;
        return;
    }
    device.ftpLoginFailed = false;
    if (!device.chipIniText.empty()) ReadChipIniKeys(device);

    if (!TestSessionLogIn(device.ipAddress)) return;
    device.sessionFailed = false;
    TestShell(device);
}

}  // namespace

void TestDevice(std::int32_t serial) {
    const DeviceInfo* found = devices.Find(serial);
    if (found == nullptr) return;
    DeviceInfo device = *found;
    TestRecord(device);
    if (DeviceInfo* record = devices.Find(serial)) *record = device;
}

void TestAllDevices(std::int32_t serial, ProgressSink* progress) {
    if (serial != 0) {
        TestDevice(serial);
        return;
    }
    if (devices.IsEmpty()) return;
    const unsigned step = kProgressSpan / static_cast<unsigned>(devices.Count());
    // Take the serials and names first: the registry must not be walked while
    // socket waits may let other events run.
    std::vector<std::pair<std::int32_t, wxString>> targets;
    for (const DeviceInfo& device : devices) targets.emplace_back(device.serial, device.name);

    unsigned value = kFirstProgressValue;
    for (const auto& target : targets) {
        if (progress != nullptr) {
            progress->Update(static_cast<int>(value),
                             wxString::Format(_("Testing connections to\n%s"), target.second));
        }
        TestDevice(target.first);
        value += step;
    }
}
