// Reboot a device, wait for it to come back and refresh.
#pragma once

#include "core/device_access.h"

#include <wx/progdlg.h>

#include <functional>

struct DeviceInfo;

struct RebootPauses {
    unsigned withDhcpMs;
    unsigned withoutDhcpMs;
};

// The refresh a page runs inside the reboot's dialog (null: its own dialog).
using RefreshInDialog = std::function<void(wxGenericProgressDialog*)>;

// `device` with the log-ins the settings hold now: how an operation that
// starts at a page's record reaches that device.
DeviceAccess AccessWithSettingsLogIns(const DeviceInfo& device);

// Pauses `pauseMs` first (so a device can take settings it was just sent),
// then sends "reboot" to the device at `device`'s address, waits 15 s and runs
// `refresh` inside the same dialog, which names the device `name`. Reads
// nothing from the registry: the caller says where the device answers.
// Shows "Error rebooting the device!" and stops when the device refuses.
// The dialog's Cancel ends the wait and the refresh's connection test (the
// refresh still searches, so the list shows who is back). True when the
// refresh ran.
bool RunRebootAndWait(wxWindow* page, const DeviceAccess& device, const wxString& name,
                      unsigned pauseMs, const RefreshInDialog& refresh);

// The Reboot buttons: the current device where it answers now, after the
// pause chosen by its DHCP flag when waitFirst. Nothing without one.
void RebootCurrentDevice(wxWindow* page, bool waitFirst, const RebootPauses& pauses,
                         const RefreshInDialog& refresh);
