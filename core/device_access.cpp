/*
 * Builds DeviceAccess values: the factory log-ins, a record's current address with the site's
 * log-ins, or a copy moved to another address.
 */
#include "core/device_access.h"

#include "core/device_info.h"

DeviceLogIns FactoryLogIns()
{
    return DeviceLogIns{LogIn{kFactoryFtpUser, kFactoryFtpPassword},
                        LogIn{kFactorySessionUser, kFactorySessionPassword}};
}

DeviceAccess AccessTo(const DeviceInfo& device, const DeviceLogIns& logIns)
{
    DeviceAccess access;
    // No contact address: the listed ipAddress is used instead.
    access.address = device.contactAddress.empty() ? device.ipAddress : device.contactAddress;
    access.ftp = logIns.ftp;
    access.shell = logIns.shell;
    return access;
}

DeviceAccess AtAddress(DeviceAccess access, const wxString& address)
{
    access.address = address;
    return access;
}
