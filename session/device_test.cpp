// Connection test: what answers on a device (FTP, shell), its CHIP.INI and the
// shell's state texts, stored in the device's record.
#include "session/device_test.h"

#include "config/chip_ini.h"
#include "core/device_info.h"
#include "ftp/device_ftp_session.h"
#include "ftp/ftp_client.h"
#include "session/device_queries.h"
#include "session/session.h"

#include <wx/intl.h>

#include <utility>
#include <vector>

namespace {

constexpr int kFirstProgressValue = 20;
constexpr unsigned kProgressSpan = 80;

// The FTP half of the test, on the session the probe found. False when the
// log-in was refused.
bool TestFtp(DeviceFtpSession& session, DeviceInfo& device) {
    if (!session.LogIn()) return false;
    FtpClient& ftp = session.Client();
    device.hasDriveD = ftp.ChDir("/d:");
    device.hasDriveB = ftp.ChDir("/b:");
    LoadChipIni(ftp, device);
    session.Close();
    return true;
}

void TestShell(DeviceInfo& device) {
    device.ftpTestOk = QueryFtpTest(device.ipAddress) == 0;
    std::int32_t rx = 0, tx = 0, err = 0;
    if (QueryStatistics(device.ipAddress, rx, tx, err) == 0) {
        device.rxCount = rx;
        device.txCount = tx;
        device.errorCount = err;
    }
    wxString text;
    if (QueryVersion(device.ipAddress, text) == 0) device.versionText = text;
    if (QueryRtosVersion(device.ipAddress, text) == 0) device.rtosVersion = text;
    device.bootFileSearch = FindBootFile(device.ipAddress, device.iniBootFile);
}

// Runs the test on a copy of the record: socket waits may dispatch events, and
// the record is written back only if the registry still holds the serial.
void TestRecord(DeviceInfo& device) {
    // The library's default transfer mode, unlike the file tree.
    DeviceFtpSession session(device.ipAddress, ftpUser, ftpPassword, FtpTransferMode::kPassive);
    if (!session.Probe()) {
        // Without an FTP server only the shell log-in is tried; no queries.
        device.ftpReachable = false;
        if (TestSessionLogIn(device.ipAddress) == 0) device.sessionFailed = false;
        return;
    }
    device.ftpReachable = true;

    wxCriticalSectionLocker lock(ftpLock);
    if (!TestFtp(session, device)) {
        device.ftpLoginFailed = true;
        return;
    }
    device.ftpLoginFailed = false;
    if (!device.chipIniText.empty()) ReadChipIniKeys(device);

    if (TestSessionLogIn(device.ipAddress) != 0) return;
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
