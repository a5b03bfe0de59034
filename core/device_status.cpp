// Status rules of a device record.
#include "core/device_status.h"

namespace {

DeviceStatus Untested(const DeviceInfo& device) {
    // Only a test skipped for a shared address shows SharedAddress; a cancelled or outside-skipped
    // record shows NotTested.
    return device.testSkippedShared ? DeviceStatus::SharedAddress : DeviceStatus::NotTested;
}

DeviceStatus DriveStatus(bool present, const DeviceInfo& device) {
    // A present drive is Working. Otherwise a refused FTP log-in is Failed, a reachable server
    // without the drive is Absent, and an unreachable device is Failed.
    if (!device.connectionTested) return Untested(device);
    if (present) return DeviceStatus::Working;
    if (device.ftpLoginFailed) return DeviceStatus::Failed;
    if (device.ftpReachable) return DeviceStatus::Absent;
    return DeviceStatus::Failed;
}

}  // namespace

DeviceStatus FtpServerStatus(const DeviceInfo& device) {
    if (!device.connectionTested) return Untested(device);
    if (!device.ftpReachable) return DeviceStatus::Absent;
    return device.ftpLoginFailed ? DeviceStatus::Failed : DeviceStatus::Working;
}

DeviceStatus SdCardStatus(const DeviceInfo& device) { return DriveStatus(device.hasDriveD, device); }

DeviceStatus UsbStorageStatus(const DeviceInfo& device) { return DriveStatus(device.hasDriveB, device); }

DeviceStatus FtpClientStatus(const DeviceInfo& device) {
    if (!device.connectionTested) return Untested(device);
    // The device's own FTP test decides first. Without it, a failed shell session is Failed, and a
    // working session counts as Absent only when the FTP server was reachable.
    if (device.ftpTestOk) return DeviceStatus::Working;
    if (device.sessionFailed) return DeviceStatus::Failed;
    return device.ftpReachable ? DeviceStatus::Absent : DeviceStatus::Failed;
}

DeviceStatus DhcpStatus(const DeviceInfo& device) {
    return device.dhcp ? DeviceStatus::On : DeviceStatus::None;
}
