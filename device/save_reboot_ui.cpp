// The save's end shared by Device Options and re-addressing.
//
// The reboot is aimed by the value it is handed: the device's access, moved
// to the new address when the device takes a static one. Nothing is written
// into the registry for a later step to read back; the registry is what the
// refresh after the reboot finds, and only then is the device looked up
// there, to tell the user where it came back.
#include "device/save_reboot_ui.h"

#include "config/address_in_use.h"
#include "config/network_config.h"
#include "core/network_operation.h"
#include "device/device_selector_ui.h"
#include "ui/device_options_words.h"
#include "ui/error_box.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <vector>

// SaveAndReboot picks one of these two pauses by the DHCP flag of the record the page showed
// (`shown.dhcp`), not by the settings being sent: 6000 ms when it was on DHCP, 3000 ms otherwise.
const RebootPauses kPausesAfterNetworkSettings{6000, 3000};

namespace {

// Where the save's bar stands at each step.
constexpr int kSaveMaximum = 100;
// On the save's 0 to 100 bar, Reading sits at 5, Saving at 10, sending the network settings at 40
// and putting CHIP.INI back at 70. Restoring has no value of its own and also shows at 10.
constexpr int kReadingChipIniStep = 5;
constexpr int kSavingChipIniStep = 10;
constexpr int kSendingNetworkStep = 40;
constexpr int kPuttingBackStep = 70;

// "mill (serial 41, 198.18.0.10)", from the last search.
wxString DescribeDevice(const DeviceSet& registry, std::int32_t serial,
                        const wxString& serialText) {
    // Looks the serial up in the registry. When the last search did not find it, the caller's
    // `serialText` is the only thing left to name the device by.
    const DeviceInfo* device = registry.Find(serial);
    if (device == nullptr)
        return wxString::Format(_("serial %s (not found by the last search)"), serialText);
    return wxString::Format(_("%s (serial %s, %s)"), device->name, device->serialText,
                            device->ipAddress);
}

// Names every device that took the settings meant for `sent` and says that
// they now share them. Nothing was rebooted.
wxString SharedSettingsMessage(const DeviceSet& registry, const SaveResult& saved,
                               const DeviceInfo& sent) {
    // `itselfTook` records whether the intended device is among the answers. Example: the answers
    // carry serials 41 and 57 and `sent` is 41; the list gets two lines, the "share" sentence is
    // added, and the "did not take them" sentence is not.
    const std::vector<NetworkConfigAnswer> took = DevicesThatTookSettings(saved.answers);
    wxString list;
    bool itselfTook = false;
    for (const NetworkConfigAnswer& answer : took) {
        list << "\n    " << DescribeDevice(registry, answer.serial, answer.serialText);
        itselfTook = itselfTook || answer.serial == sent.serial;
    }
    wxString text = wxString::Format(
        _("The network settings meant for %s were taken by these devices:%s"), sent.name, list);
    text += "\n\n";
    // The "share" sentence appears only when two or more devices took the settings. With a single
    // answer from some other device, only the "did not take them" sentence follows.
    if (took.size() > 1) {
        text += sent.dhcp ? wxString(_("They now share the same network settings."))
                          : wxString::Format(_("They now share the IP address %s and will drop "
                                               "off the network when they start with it."),
                                             sent.ipAddress);
        text += "\n";
    }
    if (!itselfTook) {
        text += wxString::Format(_("%s itself did not take them."), sent.name);
        text += "\n";
    }
    text += _("Nothing was rebooted. Correct the network settings of each device named above "
              "before it is rebooted.");
    // The CHIP.INI sentence appears only when a put-back was attempted. A failed put-back sends
    // the user to Restore CHIP.INI before the device loses power.
    if (saved.putBackTried) {
        text += "\n\n";
        text += saved.putBack == ChipIniSaveResult::Saved
                    ? _("CHIP.INI of the device was put back as it was.")
                    : _("The previous CHIP.INI could not be put back: use \"Restore CHIP.INI "
                        "...\" before the device is switched off.");
    }
    return text;
}

// After the reboot and refresh: tells the user when the device did not come
// back, or came back elsewhere than at `address`.
void ReportWhereTheDeviceIs(wxWindow* parent, const DeviceSet& registry, std::int32_t serial,
                            const wxString& name, const wxString& address, bool dhcp) {
    // `registry` is expected to hold the results of the search run after the reboot. A device that
    // is missing there did not answer anywhere. For DHCP its new address is unknown, so "(DHCP)"
    // takes the address's place.
    const DeviceInfo* device = registry.Find(serial);
    if (device == nullptr) {
        ShowErrorBox(parent,
                     wxString::Format(_("%s was not found after the reboot.\n"
                                        "It does not answer at its new address %s. Check the "
                                        "device's network settings and cabling, then search "
                                        "again with \"Refresh\"."),
                                      name, dhcp ? wxString(_("(DHCP)")) : address),
                     _("Varimesh"));
        return;
    }
    // A DHCP device may come back at any address, so finding it is enough. A static one must match
    // `address` exactly, as a string.
    if (dhcp || device->ipAddress == address) return;
    ShowErrorBox(parent,
                 wxString::Format(_("%s came back at %s, not at its new address %s.\n"
                                    "The new network settings did not take effect."),
                                  name, device->ipAddress, address),
                 _("Varimesh"));
}

// At most this many lines per list: the box has to fit on the screen.
constexpr std::size_t kMaxListed = 20;

// Writes one "before  ->  after" line per change. An added line shows "(new line)" as its before
// value, and a removed line shows "(removed)" as its after value. Example: 23 changes give 20
// lines and then "... and 3 more".
void AppendChanges(wxString& text, const std::vector<ChipIniChange>& changes) {
    for (std::size_t i = 0; i < changes.size() && i < kMaxListed; ++i) {
        const ChipIniChange& change = changes[i];
        text += "\n";
        text += change.added ? _("(new line)") : change.before;
        text += "  ->  ";
        text += change.removed ? _("(removed)") : change.after;
    }
    if (changes.size() > kMaxListed) {
        text += "\n";
        text += wxString::Format(_("... and %lu more"),
                                 static_cast<unsigned long>(changes.size() - kMaxListed));
    }
}

}  // namespace

void ChipIniProgress::ChipIniStepStarted(ChipIniStep step) {
    // `value` starts at the Saving position, so Saving and Restoring both leave the bar at 10.
    int value = kSavingChipIniStep;
    wxString format;
    switch (step) {
    case ChipIniStep::Reading:
        value = kReadingChipIniStep;
        format = _("Reading CHIP.INI\n%s");
        break;
    case ChipIniStep::Saving: format = _("Saving CHIP.INI\n%s"); break;
    case ChipIniStep::SendingNetworkConfig:
        value = kSendingNetworkStep;
        format = _("Changing configuration of\n%s");
        break;
    case ChipIniStep::PuttingBack:
        value = kPuttingBackStep;
        format = _("Putting CHIP.INI back\n%s");
        break;
    case ChipIniStep::Restoring: format = _("Restoring CHIP.INI\n%s"); break;
    }
    // The dialog opens lazily, at the first step after construction or after Close. Only Reading
    // and Restoring open with their own words; every other step opens as "Changing configuration
    // of". The Update below then sets this step's text anyway.
    if (!dialog_) {
        const wxString opening = step == ChipIniStep::Reading || step == ChipIniStep::Restoring
                                     ? format
                                     : wxString(_("Changing configuration of\n%s"));
        // The busy cursor lives and dies with the dialog, so Close ends both and the user's
        // question is not shown under a busy cursor.
        busy_ = std::make_unique<wxBusyCursor>();
        dialog_ = std::make_unique<wxGenericProgressDialog>(
            _("Varimesh"), wxString::Format(opening, name_), kSaveMaximum, page_,
            wxPD_APP_MODAL | wxPD_SMOOTH);
    }
    // A fresh sink for each update: it holds no state between steps.
    ProgressDialogSink(*dialog_, observer_).Update(value, wxString::Format(format, name_));
}

void ChipIniProgress::Close() {
    // The dialog is app-modal. Dropping it lets a question box come up on its own, and the next
    // step opens a new dialog.
    dialog_.reset();
    busy_.reset();
}

wxString SaveOutcomeMessage(const DeviceSet& registry, const SaveResult& saved,
                            const DeviceInfo& sent, bool canReboot) {
    // Taken and NotConfirmed need no words, so both return the empty string.
    switch (saved.outcome) {
    case SaveOutcome::Taken:
    case SaveOutcome::NotConfirmed: break;
    case SaveOutcome::SharedWithOtherDevices: return SharedSettingsMessage(registry, saved, sent);
    case SaveOutcome::NetworkFailedChipIniKept: return KeptChipIniMessage(saved, canReboot);
    case SaveOutcome::NotPrepared:
    case SaveOutcome::ChipIniFailed:
    case SaveOutcome::NetworkFailedPutBack:
    case SaveOutcome::NetworkFailed: return SaveFailureMessage(saved);
    }
    return wxEmptyString;
}

void SaveAndReboot(wxWindow* page, Workbench& bench, const SaveRequest& request,
                   const RefreshInDialog& refresh) {
    const DeviceInfo& shown = request.shown;
    // The reboot is offered only when the page stays with the device and its record's session did
    // not fail.
    const bool canReboot = request.stayWithDevice && !shown.sessionFailed;
    SaveResult saved;
    SavePlan plan;
    {
        const NetworkOperation operation;  // closing the window waits for it
        wxBusyCursor busy;
        ChipIniProgress progress(page, bench.progressObserver, shown.name);
        ConfirmSavePlan confirm;
        if (request.confirm) {
            // The confirmation closes the reading's dialog before asking, so the question is not
            // hidden behind it. It captures by reference, which is valid only while SaveSettings
            // runs inside this scope. With no `request.confirm`, `confirm` stays empty.
            confirm = [&progress, &request](const SavePlan& planned) {
                progress.Close();
                return request.confirm(planned);
            };
        }
        // SaveSettings fills `plan`, and `plan.device` is used from here on as the values that
        // were sent.
        saved = SaveSettings(shown, request.access, request.typed, request.chipIni, confirm, &progress,
                             &plan);
        // Told while the dialog is still up. Neither new network settings
        // nor a reboot: the device keeps running with what it has.
        if (saved.outcome == SaveOutcome::ChipIniFailed) {
            ShowErrorBox(page, SaveFailureMessage(saved), _("Varimesh"));
            return;
        }
    }
    // A null dialog asks the refresh to show its own dialog. Without a refresh this does nothing.
    const auto refreshAlone = [&refresh] {
        if (refresh) refresh(nullptr);
    };
    const wxString message = SaveOutcomeMessage(bench.devices, saved, plan.device, canReboot);
    // Only Taken falls through to the reboot below; every other outcome returns inside this
    // switch.
    switch (saved.outcome) {
    case SaveOutcome::Taken: break;
    case SaveOutcome::NotConfirmed:
    case SaveOutcome::ChipIniFailed: return;
    case SaveOutcome::NetworkFailedChipIniKept:
        // With `canReboot` the kept-CHIP.INI message ends in a question. Yes reboots at the
        // present address with no pause; No only refreshes.
        if (canReboot) {
            if (wxMessageBox(message, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                             page) == wxYES) {
                RunRebootAndWait(page, bench.progressObserver, request.access, shown.name, 0,
                                 refresh);
            } else {
                refreshAlone();
            }
            return;
        }
        ShowErrorBox(page, message, _("Varimesh"));
        if (request.stayWithDevice) refreshAlone();
        return;
    case SaveOutcome::NetworkFailedPutBack:
    case SaveOutcome::NetworkFailed:
        ShowErrorBox(page, message, _("Varimesh"));
        if (request.stayWithDevice) refreshAlone();
        return;
    // NotPrepared shares the shared-settings branch: it shows the message and does no refresh.
    case SaveOutcome::NotPrepared:
    // No reboot: it would bring two devices up on one address.
    case SaveOutcome::SharedWithOtherDevices:
        ShowErrorBox(page, message, _("Varimesh"));
        return;
    }

    // A device with a static address answers at the new one from now on; the
    // reboot command itself must go there too. With DHCP it keeps the address
    // it has until its reboot: the reboot goes there.
    const DeviceInfo& sent = plan.device;
    // With DHCP the reboot would go to the present address, where other
    // devices answer too: the shell would reboot any one of them.
    if (sent.dhcp && shown.addressSharedWith > 0) {
        // The device did take the settings, so the page is still refreshed to show its new state.
        wxMessageBox(wxString::Format(_("%s took the new network settings. Its present address "
                                        "is shared with other devices, so it cannot be "
                                        "rebooted from here: switch it off and on again, then "
                                        "press Refresh."),
                                      shown.name),
                     _("Varimesh"), wxOK | wxICON_INFORMATION, page);
        refreshAlone();
        return;
    }
    const DeviceAccess rebootAt =
        sent.dhcp ? request.access : AtAddress(request.access, sent.ipAddress);
    // The refresh after the reboot shows the device that was saved.
    bench.selectedSerial = shown.serial;
    const unsigned pauseMs = shown.dhcp ? kPausesAfterNetworkSettings.withDhcpMs
                                        : kPausesAfterNetworkSettings.withoutDhcpMs;
    // The report runs only when the refresh ran. A refused or cancelled reboot returns false, and
    // a refusal has already shown its own error.
    if (RunRebootAndWait(page, bench.progressObserver, rebootAt, shown.name, pauseMs, refresh))
        ReportWhereTheDeviceIs(page, bench.devices, shown.serial, shown.name, sent.ipAddress,
                               sent.dhcp);
}

// No other device shares the word, so this returns true without asking anything.
bool ConfirmOnlyThisDevice(wxWindow* parent, Workbench& bench, const DeviceInfo& device) {
    const std::vector<DeviceInfo> others = DevicesSharingCommandWord(bench.devices, device);
    if (others.empty()) return true;
    wxString list;
    for (const DeviceInfo& other : others)
        list << "\n    " << DescribeDevice(bench.devices, other.serial, other.serialText);
    wxString question = wxString::Format(
        _("The new network settings for %s would be taken by these devices too: they answer "
          "to the same request (the request names no serial number, only a word that these "
          "devices share).%s"),
        device.name, list);
    question += "\n\n";
    // DHCP settings leave the devices reachable, which is why only the static case warns that they
    // drop off the network.
    question += device.dhcp ? _("All of them would switch to DHCP.")
                            : wxString::Format(_("All of them would take the address %s and "
                                                 "drop off the network."),
                                               device.ipAddress);
    question += "\n\n";
    question += _("Send the network settings anyway?");
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        parent) == wxYES;
}

// The check runs under its own network operation and busy cursor, and both end before any question
// is shown. `holder` is used only for OtherDevice.
bool ConfirmAddressFree(wxWindow* parent, Workbench& bench, const wxString& address,
                        std::int32_t serial) {
    wxString holder;
    wxString question;
    AddressUse use = AddressUse::Free;
    {
        const NetworkOperation operation;
        wxBusyCursor busy;
        use = CheckAddressFree(bench.devices, address, serial, &holder);
    }
    switch (use) {
    case AddressUse::Free: return true;
    case AddressUse::OtherDevice:
        question = wxString::Format(_("The address %s is already used by the device %s."),
                                    address, holder);
        break;
    case AddressUse::Answers:
        question = wxString::Format(
            _("Something at the address %s answers on the network already."), address);
        break;
    }
    question += "\n";
    question += _("Two devices with one address both drop off the network.");
    question += "\n\n";
    question += _("Use this address anyway?");
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        parent) == wxYES;
}

bool AskToSave(wxWindow* parent, const wxString& name, const SavePlan& plan) {
    wxString question = wxString::Format(_("Save the settings and reboot %s?"), name);
    question += "\n\n";
    // Without a read CHIP.INI only the network settings go out, so no CHIP.INI lines are listed.
    switch (plan.chipIni) {
    case SaveChipIniState::NotLoaded:
        question += _("CHIP.INI was not read: only the network settings are sent.");
        break;
    case SaveChipIniState::EmptyOnDevice:
        question += _("CHIP.INI on the device is empty now: only the network settings are sent.");
        break;
    case SaveChipIniState::Read:
        if (plan.changes.empty()) {
            question += _("No line of CHIP.INI changes.");
        } else {
            question += _("These lines of CHIP.INI change:");
            AppendChanges(question, plan.changes);
        }
        // Lines changed on the device get their own list, each capped at 20 lines by
        // AppendChanges.
        if (!plan.changedOnDevice.empty()) {
            question += "\n\n";
            question += _("These lines were changed on the device since the page was filled; "
                          "the save keeps them unless you changed the same value:");
            AppendChanges(question, plan.changedOnDevice);
        }
        break;
    }
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                        parent) == wxYES;
}
