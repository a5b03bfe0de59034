// Everything one operation needs to reach one device: the address it answers
// at now and the log-ins its FTP server and its command shell take.
//
// It is built once, where the operation starts (from the device's record and
// the log-ins the settings hold), and handed down by value: the session
// log-in, the FTP session, CHIP.INI work, the connection test, the file
// exchange and the reboot read nothing else to find the device. A worker on
// another thread holds its own copy, so nothing here needs a lock, and acting
// on many devices is one value per device.
#pragma once

#include <wx/string.h>

struct DeviceInfo;

struct LogIn {
    wxString user;
    wxString password;
};

// The log-ins every device of a site takes, as the settings keep them.
struct DeviceLogIns {
    LogIn ftp;
    LogIn shell;
};

struct DeviceAccess {
    // Where the device answers now: the address the search heard it at, not
    // the one being edited for it.
    wxString address;
    LogIn ftp;
    LogIn shell;
};

// The log-in the devices come with (core/device_info.h names the values).
DeviceLogIns FactoryLogIns();

// The device's contact address (its listed address when the record has none,
// as a record made by hand does) with the site's log-ins.
DeviceAccess AccessTo(const DeviceInfo& device, const DeviceLogIns& logIns);
// The same device at another address: after a save that gave it a new one,
// the reboot waits for it there.
DeviceAccess AtAddress(DeviceAccess access, const wxString& address);
