// The way to a device of the virtual LAN: its address and the log-ins every
// simulated device takes (the ones the devices come with).
#pragma once

#include "core/device_access.h"
#include "core/device_info.h"

#include <wx/string.h>

inline DeviceAccess FactoryAccess(const wxString& address) {
    return DeviceAccess{address,
                        {kFactoryFtpUser, kFactoryFtpPassword},
                        {kFactorySessionUser, kFactorySessionPassword}};
}
