// What the window's pages and dialogs share about the site they work on: the
// log-ins its devices take. The main window owns one and hands it to each
// page and dialog when it makes them; the command line keeps its own. Only
// the user-interface thread reads or changes it: an operation takes what it
// needs from it where it starts (a DeviceAccess per device) and a worker
// gets its own copy, so nothing here needs a lock.
#pragma once

#include "core/device_access.h"

struct Workbench {
    // Read from the settings at start-up, changed by the settings dialog.
    DeviceLogIns logIns = FactoryLogIns();
    // The passwords kept in the system's secret store that could not be read
    // in this run: the factory ones stand in, and nothing may be saved in
    // their place (see settings/device_credentials.h).
    bool ftpPasswordUnread = false;
    bool shellPasswordUnread = false;

    // The device of this record at its contact address, with the site's
    // log-ins.
    DeviceAccess AccessTo(const DeviceInfo& device) const { return ::AccessTo(device, logIns); }
};
