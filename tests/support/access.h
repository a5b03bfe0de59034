// How a test reaches a simulated device: the log-ins the devices come with
// (the simulator's) at the device's address.
#pragma once

#include "core/device_access.h"
#include "core/device_info.h"

inline DeviceAccess FactoryAccess(const wxString& address) {
    const DeviceLogIns logIns = FactoryLogIns();
    return DeviceAccess{address, logIns.ftp, logIns.shell};
}

// The device of a record at its contact address, as the search heard it.
inline DeviceAccess ContactAccess(const DeviceInfo& device) {
    return FactoryAccess(device.contactAddress);
}
