// What the window's pages and dialogs share about the site they work on: the
// devices the last search found, the one the user works with, the search
// addresses, the workstation's FTP server and the log-ins the devices take.
// The main window owns one and hands it to each page and dialog when it makes
// them; the command line keeps its own.
//
// Only the user-interface thread reads or changes it. An operation takes what
// it needs from it where it starts (a DeviceAccess per device) and a worker
// gets its own copy: the connection test's workers each test a copy of one
// record, and the finished copies are written back into `devices` on the
// user-interface thread (TestAllDevices). So nothing here needs a lock.
#pragma once

#include "core/device_access.h"
#include "core/device_info.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

using ProgressObserver = std::function<void(int value, const wxString& message)>;

struct Workbench {
    // The devices of the last search, filled by SearchDevices and the
    // connection test.
    DeviceSet devices;
    // The window's first search has not run yet (the Devices page runs it
    // when it first idles, and clears this before it starts).
    bool firstRefreshPending = true;
    // The device the pages work with; 0 for none.
    std::int32_t selectedSerial = 0;
    // True after a search that completed (whether or not anybody answered);
    // false before the first search and after a failed one.
    bool searchCompleted = false;
    // An FTP server on this workstation, as the last search probed it.
    wxString localFtpServerAddress;
    bool localFtpServerFound = false;
    // Addresses and subnets every search also reaches (core/search_addresses.h),
    // as the settings keep them.
    wxArrayString searchAddresses;
    // Read from the settings at start-up, changed by the settings dialog.
    DeviceLogIns logIns = FactoryLogIns();
    // The passwords kept in the system's secret store that could not be read
    // in this run: the factory ones stand in, and nothing may be saved in
    // their place (see settings/device_credentials.h).
    bool ftpPasswordUnread = false;
    bool shellPasswordUnread = false;
    // Test hook: sees every progress value and message of the window's
    // refreshes, saves and reboots (after the dialog got it). Empty in the
    // program.
    ProgressObserver progressObserver;

    // The record of selectedSerial, or nullptr when there is no current device.
    DeviceInfo* CurrentDevice() {
        return selectedSerial == 0 ? nullptr : devices.Find(selectedSerial);
    }
    // The device of this record at its contact address, with the site's
    // log-ins.
    DeviceAccess AccessTo(const DeviceInfo& device) const { return ::AccessTo(device, logIns); }
};
