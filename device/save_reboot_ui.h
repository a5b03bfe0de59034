// The end every save of a device's settings takes, from Device Options' "Save
// and reboot" and from "Give it an address in my network ...": the save under
// one progress dialog, its outcome in words, the reboot where the device
// answers afterwards, the refresh, and whether the device came back there.
// Also the questions a save asks before anything is sent.
#pragma once

#include "config/settings_save.h"
#include "core/device_access.h"
#include "core/device_info.h"
#include "core/progress.h"
#include "device/reboot_wait_ui.h"

#include <wx/progdlg.h>
#include <wx/string.h>
#include <wx/utils.h>

#include <cstdint>
#include <memory>

class wxWindow;

// The pause before the reboot after new network settings were sent: a device
// on DHCP needs longer to take them.
extern const RebootPauses kPausesAfterNetworkSettings;

// The progress dialog of the CHIP.INI workflows (the save, the restore), with
// the step in words and the device's name. It opens at the first step after
// a Close: the save's reading has one of its own, closed before the user is
// asked.
class ChipIniProgress : public ProgressSink {
public:
    ChipIniProgress(wxWindow* page, const wxString& name) : page_(page), name_(name) {}

    void ChipIniStepStarted(ChipIniStep step) override;
    // These workflows test no connections.
    void DevicesTested(int, unsigned, unsigned) override {}
    void Close();

private:
    wxWindow* page_;
    wxString name_;
    std::unique_ptr<wxBusyCursor> busy_;
    std::unique_ptr<wxGenericProgressDialog> dialog_;
};

// What the user is told after a save that ended in `saved` (`sent`: the
// values that were to go out): the failure, the devices that share the
// settings now, or for a kept CHIP.INI what happened and, with canReboot,
// the question whether to reboot. "" when the device took them or the user
// said no.
wxString SaveOutcomeMessage(const SaveResult& saved, const DeviceInfo& sent, bool canReboot);

struct SaveRequest {
    // The device's record as the page showed it; a copy, the registry is
    // replaced by the refresh.
    DeviceInfo shown;
    // Where the device answers now, and its log-ins.
    DeviceAccess access;
    NetworkAddresses typed;
    // The CHIP.INI values to write; null: only the network settings go.
    const ChipIniFields* chipIni = nullptr;
    // Asked once the plan is known, after the reading's dialog is closed;
    // empty: no question.
    ConfirmSavePlan confirm;
    // The page stays with the device after a failure (Device Options): it
    // offers the reboot a kept CHIP.INI needs and refreshes after network
    // settings that did not go through. Otherwise the failure is only told.
    bool stayWithDevice = false;
};

// Saves (SaveSettings), tells how it went and, when the device took the
// settings, reboots it where it answers from now on (the new static address,
// or its present one with DHCP), waits, runs `refresh` in the reboot's dialog
// and tells the user when the device did not come back where it should.
// The device becomes the current one for that refresh.
void SaveAndReboot(wxWindow* page, const SaveRequest& request, const RefreshInDialog& refresh);

// Asks before a device moves onto `address` when another device of the last
// search holds it or something answers there. True: go on.
bool ConfirmAddressFree(wxWindow* parent, const wxString& address, std::int32_t serial);

// Before command 5 goes out for `device` (the values to send): the request
// names no serial, and every device with the same ninth word of the second
// text takes it. When other devices of the last search have that word, names
// them and asks; a device whose word no other has goes without a question.
// True: go on.
bool ConfirmOnlyThisDevice(wxWindow* parent, const DeviceInfo& device);

// "Save the settings and reboot `name`?", with the lines of CHIP.INI the plan
// changes and those changed on the device since the page was filled.
bool AskToSave(wxWindow* parent, const wxString& name, const SavePlan& plan);
