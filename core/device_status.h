// The status a device record shows in the symbol columns of the device list
// and in the service report: one set of rules for both, so a report never
// says something the list does not show.
#pragma once

#include "core/device_info.h"

enum class DeviceStatus {
    Working,  // working or present
    Absent,   // not present, or not known because the device is not reachable
    Failed,   // failed
    NotTested,  // the connection test did not get to it (a cancelled refresh)
    On,       // switched on (DHCP)
    None,     // nothing to show (DHCP off)
    // Not tested because other devices answered the search with the same
    // address: a connection there reaches any one of them.
    SharedAddress,
};

// Every status but DHCP's is NotTested while the record's connection test has
// not run to its end: nothing is known then, which is not the same as failed.
// SharedAddress instead where the test left the device alone for sharing its
// address.
// The FTP server: not reachable, log-in refused, or working.
DeviceStatus FtpServerStatus(const DeviceInfo& device);
// SD card (drive D) and USB storage (drive B). A drive is judged only once the
// FTP log-in worked; a device we could not reach at all counts as failed.
DeviceStatus SdCardStatus(const DeviceInfo& device);
DeviceStatus UsbStorageStatus(const DeviceInfo& device);
// The device's own FTP client test.
DeviceStatus FtpClientStatus(const DeviceInfo& device);
DeviceStatus DhcpStatus(const DeviceInfo& device);
