// Reboot the current device, wait for it to come back and refresh.
#pragma once

#include "core/workbench.h"

#include <wx/progdlg.h>

#include <functional>

struct RebootPauses {
    unsigned withDhcpMs;
    unsigned withoutDhcpMs;
};

// With waitFirst, pauses before the reboot command (the pause chosen by the
// device's DHCP flag) so a device can take settings it was just sent. Then
// sends "reboot", waits 15 s and runs `refresh` inside the same dialog.
// Shows "Error rebooting the device!" and stops when the device refuses.
// The dialog's Cancel ends the wait and the refresh's connection test (the
// refresh still searches, so the list shows who is back).
void RunRebootAndWait(wxWindow* page, Workbench& bench, bool waitFirst,
                      const RebootPauses& pauses,
                      const std::function<void(wxGenericProgressDialog*)>& refresh);
