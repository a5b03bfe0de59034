// Reboot and wait, shared by the Firmware and Device Options pages and the
// save's reboot.
#include "device/reboot_wait_ui.h"

#include "core/network_operation.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "platform/net.h"
#include "session/reboot.h"
#include "settings/device_credentials.h"
#include "ui/error_box.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

constexpr int kRebootMaximum = 150;
constexpr int kWaitSteps = 10;
constexpr unsigned kWaitStepMs = 1500;
// The wait looks at the dialog's Cancel button this often, so the dialog
// keeps painting and a Cancel ends the wait at once.
constexpr unsigned kWaitSliceMs = 100;

}  // namespace

DeviceAccess AccessWithSettingsLogIns(const DeviceInfo& device) {
    const Settings::DeviceCredentials logIns = Settings::CurrentDeviceCredentials();
    return AccessTo(device, DeviceLogIns{LogIn{logIns.ftpUser, logIns.ftpPassword},
                                         LogIn{logIns.sessionUser, logIns.sessionPassword}});
}

void RebootCurrentDevice(wxWindow* page, bool waitFirst, const RebootPauses& pauses,
                         const RefreshInDialog& refresh) {
    const DeviceInfo* found = FindCurrentDevice();
    if (found == nullptr) return;
    // The refresh replaces the registry: the reboot works on its own values.
    const DeviceInfo device = *found;
    const unsigned pauseMs =
        !waitFirst ? 0 : device.dhcp ? pauses.withDhcpMs : pauses.withoutDhcpMs;
    RunRebootAndWait(page, AccessWithSettingsLogIns(device), device.name, pauseMs, refresh);
}

bool RunRebootAndWait(wxWindow* page, const DeviceAccess& device, const wxString& name,
                      unsigned pauseMs, const RefreshInDialog& refresh) {
    const NetworkOperation operation;  // closing the window waits for it
    wxBusyCursor busy;
    wxGenericProgressDialog dialog(_("Varimesh"),
                            wxString::Format(_("Rebooting device\n%s"), name),
                            kRebootMaximum, page,
                            wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_CAN_ABORT);
    if (pauseMs > 0) platform::SleepMs(pauseMs);

    switch (RebootDevice(device)) {
    case RebootResult::Accepted: break;
    case RebootResult::Cancelled:
        // Only the window closing cancels it here: nobody left to tell.
        return false;
    case RebootResult::TimedOut:
        ShowErrorBox(page, _("Error rebooting the device!") + "\n\n" + StoppedAnsweringAdvice(),
                     _("Varimesh"));
        return false;
    case RebootResult::LogInFailed:
    case RebootResult::CommandFailed:
        ShowErrorBox(page, _("Error rebooting the device!"), _("Varimesh"));
        return false;
    }

    // Shown as they are: these two texts are not in the catalogue.
    const wxString waiting = "Waiting for device to be rebooted ...";
    ProgressDialogSink sink(dialog);
    sink.Update(0, waiting);
    // Cancel ends the wait; the refresh then searches but tests nothing (it
    // sees the same Cancel), so the list shows who is back, untested.
    for (int step = 0; step < kWaitSteps && !sink.CancelRequested(); ++step) {
        for (unsigned waited = 0; waited < kWaitStepMs && !sink.CancelRequested();
             waited += kWaitSliceMs)
            platform::SleepMs(kWaitSliceMs);
        if (!sink.CancelRequested()) sink.Update(step * 10, waiting);
    }
    if (refresh) refresh(&dialog);
    sink.Update(kRebootMaximum, "Done");
    return true;
}
