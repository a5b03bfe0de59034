// Reboot and wait, shared by the Firmware and Device Options pages.
#include "device/reboot_wait_ui.h"

#include "core/network_operation.h"
#include "core/device_info.h"
#include "device/device_selector_ui.h"
#include "platform/net.h"
#include "session/reboot.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

constexpr int kRebootMaximum = 150;
constexpr int kWaitSteps = 10;
constexpr unsigned kWaitStepMs = 1500;

}  // namespace

void RunRebootAndWait(wxWindow* page, bool waitFirst, const RebootPauses& pauses,
                      const std::function<void(wxProgressDialog*)>& refresh) {
    const NetworkOperation operation;  // closing the window waits for it
    wxBusyCursor busy;
    DeviceInfo* device = FindCurrentDevice();
    if (device == nullptr) return;
    // The refresh below replaces the registry; keep what we need.
    const wxString name = device->name;
    const wxString host = device->ipAddress;
    const bool dhcp = device->dhcp;

    wxProgressDialog dialog(_("Varimesh"),
                            wxString::Format(_("Rebooting device\n%s"), name),
                            kRebootMaximum, page,
                            wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_SMOOTH);
    if (waitFirst) platform::SleepMs(dhcp ? pauses.withDhcpMs : pauses.withoutDhcpMs);

    {
        wxCriticalSectionLocker lock(ftpLock);
        if (RebootDevice(host) != RebootResult::Accepted) {
            wxMessageBox(_("Error rebooting the device!"), _("Varimesh"),
                         wxOK | wxICON_ERROR, page);
            return;
        }
    }

    // Shown as they are: these two texts are not in the catalogue.
    const wxString waiting = "Waiting for device to be rebooted ...";
    ProgressDialogSink sink(dialog);
    sink.Update(0, waiting);
    for (int step = 0; step < kWaitSteps; ++step) {
        platform::SleepMs(kWaitStepMs);
        sink.Update(step * 10, waiting);
    }
    if (refresh) refresh(&dialog);
    sink.Update(kRebootMaximum, "Done");
}
