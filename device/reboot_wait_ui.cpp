// Reboot and wait, shared by the Firmware and Device Options pages.
#include "device/reboot_wait_ui.h"

#include "core/network_operation.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "platform/net.h"
#include "session/reboot.h"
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

void RunRebootAndWait(wxWindow* page, bool waitFirst, const RebootPauses& pauses,
                      const std::function<void(wxGenericProgressDialog*)>& refresh) {
    const NetworkOperation operation;  // closing the window waits for it
    wxBusyCursor busy;
    DeviceInfo* device = FindCurrentDevice();
    if (device == nullptr) return;
    // The refresh below replaces the registry; keep what we need.
    const wxString name = device->name;
    const wxString host = device->ipAddress;
    const bool dhcp = device->dhcp;

    wxGenericProgressDialog dialog(_("Varimesh"),
                            wxString::Format(_("Rebooting device\n%s"), name),
                            kRebootMaximum, page,
                            wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH | wxPD_CAN_ABORT);
    if (waitFirst) platform::SleepMs(dhcp ? pauses.withDhcpMs : pauses.withoutDhcpMs);

    switch (RebootDevice(
        DeviceAccess{host, {ftpUser, ftpPassword}, {sessionUser, sessionPassword}})) {
    case RebootResult::Accepted: break;
    case RebootResult::Cancelled:
        // Only the window closing cancels it here: nobody left to tell.
        return;
    case RebootResult::TimedOut:
        ShowErrorBox(page, _("Error rebooting the device!") + "\n\n" + StoppedAnsweringAdvice(),
                     _("Varimesh"));
        return;
    case RebootResult::LogInFailed:
    case RebootResult::CommandFailed:
        ShowErrorBox(page, _("Error rebooting the device!"), _("Varimesh"));
        return;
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
}
