// "Give it an address in my network ..." and the questions of a re-addressing.
//
// A device outside this computer's subnets cannot be reached over TCP, so its
// CHIP.INI cannot be read or written: what moves it is command 5 alone, which
// goes out by broadcast with the device's serial number and reaches it on the
// same wire whatever its address. The save's workflow does exactly that when
// no CHIP.INI was read (and writes the file's address keys too when one was,
// for a device reached through a route), so this file only chooses the
// values and asks; SaveSettings sends, and the reboot wait of Save and
// reboot follows.
#include "device/readdress_ui.h"

#include "config/address_in_use.h"
#include "config/address_proposal.h"
#include "config/settings_save.h"
#include "core/cancel.h"
#include "core/device_info.h"
#include "core/local_networks.h"
#include "core/network_operation.h"
#include "device/device_selector_ui.h"
#include "platform/local_addresses.h"
#include "platform/thread.h"
#include "session/connection_check.h"
#include "ui/device_options_words.h"
#include "ui/error_box.h"

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <atomic>
#include <memory>
#include <vector>

const RebootPauses kPausesAfterNetworkSettings{6000, 3000};

namespace {

constexpr int kSaveMaximum = 100;
// How often the window looks at the free-address search while it runs.
constexpr int kPollMs = 30;
constexpr int kSendingNetworkStep = 40;

// The save's steps in words, in a dialog that opens at the first of them.
class MoveProgress : public ProgressSink {
public:
    MoveProgress(wxWindow* page, const ProgressObserver& observer, const wxString& name)
        : page_(page), observer_(observer), name_(name) {}

    void ChipIniStepStarted(ChipIniStep step) override {
        wxString format = _("Changing configuration of\n%s");
        switch (step) {
        case ChipIniStep::Reading: format = _("Reading CHIP.INI\n%s"); break;
        case ChipIniStep::Saving: format = _("Saving CHIP.INI\n%s"); break;
        case ChipIniStep::PuttingBack: format = _("Putting CHIP.INI back\n%s"); break;
        case ChipIniStep::SendingNetworkConfig:
        case ChipIniStep::Restoring: break;
        }
        if (!dialog_) {
            dialog_ = std::make_unique<wxGenericProgressDialog>(
                _("Varimesh"), wxString::Format(format, name_), kSaveMaximum, page_,
                wxPD_APP_MODAL | wxPD_SMOOTH);
        }
        ProgressDialogSink(*dialog_, observer_)
            .Update(kSendingNetworkStep, wxString::Format(format, name_));
    }
    void DevicesTested(int, unsigned, unsigned) override {}
    void Close() { dialog_.reset(); }

private:
    wxWindow* page_;
    const ProgressObserver& observer_;
    wxString name_;
    std::unique_ptr<wxGenericProgressDialog> dialog_;
};

// "mill (serial 41, 198.18.0.10)", from the last search.
wxString DescribeDevice(DeviceSet& registry, std::int32_t serial, const wxString& serialText) {
    const DeviceInfo* device = registry.Find(serial);
    if (device == nullptr)
        return wxString::Format(_("serial %s (not found by the last search)"), serialText);
    return wxString::Format(_("%s (serial %s, %s)"), device->name, device->serialText,
                            device->ipAddress);
}

wxString GatewayWords(const NetworkAddresses& addresses) {
    return IsNoGateway(addresses.gateway) ? wxString(_("none")) : addresses.gateway;
}

wxString AddressInNetworkMessage(AddressInNetwork check, const wxString& network) {
    switch (check) {
    case AddressInNetwork::Usable: break;
    case AddressInNetwork::NotAnAddress:
        return _("That is no IP address: give four numbers from 0 to 255 with dots between "
                 "them, as 192.168.0.20.");
    case AddressInNetwork::OutsideTheNetwork:
        return wxString::Format(_("The address is not in the network %s: the device would "
                                  "stay out of reach."),
                                network);
    case AddressInNetwork::NetworkOrBroadcast:
        return wxString::Format(_("The first and the last address of the network %s name the "
                                  "network itself and its broadcast: choose another one."),
                                network);
    case AddressInNetwork::ThisComputerOrGateway:
        return _("That address belongs to this computer or to the network's gateway: choose "
                 "another one.");
    }
    return wxString();
}

// The adapter to move into: the only one, or the user's choice. False when
// there is none or the user cancelled.
bool ChooseAdapter(wxWindow* page, const wxString& name,
                   const std::vector<platform::BroadcastAdapter>& adapters,
                   platform::BroadcastAdapter* chosen) {
    if (adapters.empty()) {
        ShowErrorBox(page,
                     wxString::Format(_("This computer has no network with room for %s.\n"
                                        "Connect it to the devices' network and give it an "
                                        "address there, then try again."),
                                      name));
        return false;
    }
    if (adapters.size() == 1) {
        *chosen = adapters.front();
        return true;
    }
    wxArrayString choices;
    for (const platform::BroadcastAdapter& adapter : adapters)
        choices.Add(DescribeLocalNetwork(adapter));
    wxSingleChoiceDialog choice(
        page, wxString::Format(_("Which of this computer's networks shall %s join?"), name),
        _("Give it an address in my network"), choices);
    if (choice.ShowModal() != wxID_OK) return false;
    *chosen = adapters[static_cast<std::size_t>(choice.GetSelection())];
    return true;
}

}  // namespace

void GiveAddressInMyNetwork(wxWindow* page, Workbench& bench, std::int32_t serial,
                            const std::function<void(wxGenericProgressDialog*)>& refresh) {
    const DeviceInfo* found = bench.devices.Find(serial);
    if (found == nullptr) return;
    // Dialogs and waits let other events run: work on a copy.
    const DeviceInfo entry = *found;
    // Where it answers until the reboot: CHIP.INI is read and written there.
    const DeviceAccess access = bench.AccessTo(entry);
    const wxString name = entry.name;

    platform::BroadcastAdapter adapter;
    if (!ChooseAdapter(page, name, AdaptersToMoveInto(platform::BroadcastAdapters()), &adapter))
        return;
    const wxString network = DescribeLocalNetwork(adapter);

    AddressProposal proposal;
    {
        const NetworkOperation operation;  // closing the window waits for it
        wxBusyCursor busy;
        wxGenericProgressDialog dialog(
            _("Varimesh"), wxString::Format(_("Looking for a free address in %s ..."), network),
            static_cast<int>(kMostAddressChecks) + 1, page,
            wxPD_APP_MODAL | wxPD_SMOOTH | wxPD_CAN_ABORT);
        // Each check waits up to a second and a half for TCP and ARP answers:
        // a worker waits, so the window keeps painting; Cancel is taken before
        // the next check.
        if (!wxSocketBase::IsInitialized()) wxSocketBase::Initialize();
        CancelToken cancel;
        std::atomic<int> checked{0};
        std::atomic<bool> done{false};
        // The worker's own copy: the registry stays with this thread.
        DeviceSet registry = bench.devices;
        platform::Thread worker;
        const bool started = worker.Start(
            [&] {
                proposal = ProposeFreeAddress(adapter, registry, serial, [&cancel, &checked] {
                    checked.fetch_add(1);
                    return cancel.IsCancelled();
                });
                done.store(true);
            },
            kDeviceTestStackBytes);
        if (!started) {
            ShowErrorBox(page, _("The search for a free address could not be started: this "
                                 "computer has no room for another thread. Close other "
                                 "programs and try again."));
            return;
        }
        while (!done.load()) {
            if (NetworkOperation::ShutdownRequested() || !dialog.Update(checked.load()))
                cancel.Cancel();
            wxMilliSleep(kPollMs);
        }
        worker.Join();
    }
    if (proposal.result == ProposalResult::Cancelled) return;

    const NetworkAddresses sample = AddressesInNetwork(adapter, proposal.address);
    wxString question = wxString::Format(
        _("New IP address of %s in the network %s\n(netmask %s, gateway %s):"), name, network,
        sample.netmask, GatewayWords(sample));
    if (proposal.result == ProposalResult::NoneFree) {
        question = wxString::Format(_("Every address checked in %s is in use. Type one that "
                                      "you know to be free."),
                                    network) +
                   "\n\n" + question;
    }
    wxString address = proposal.address;
    for (;;) {
        wxTextEntryDialog entryDialog(page, question, _("Give it an address in my network"),
                                      address);
        if (entryDialog.ShowModal() != wxID_OK) return;
        address = entryDialog.GetValue();
        address.Trim(true).Trim(false);
        const AddressInNetwork check = CheckAddressInNetwork(adapter, address);
        if (check == AddressInNetwork::Usable) break;
        ShowErrorBox(page, AddressInNetworkMessage(check, network), _("Varimesh - error"));
    }
    // An address the user typed is checked now; the proposal once more right
    // before sending.
    if (address != proposal.address && !ConfirmAddressFree(page, bench, address, serial)) return;

    const NetworkAddresses typed = AddressesInNetwork(adapter, address);
    wxString confirm = wxString::Format(
        _("Give %s the IP address %s (netmask %s, gateway %s) and reboot it?"), name, address,
        typed.netmask, GatewayWords(typed));
    if (entry.chipIniText.empty()) {
        confirm += "\n\n";
        confirm += _("Only the network settings are sent: the device's CHIP.INI cannot be "
                     "read from here. The device takes them at its reboot.");
    }
    if (wxMessageBox(confirm, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, page) !=
        wxYES)
        return;
    DeviceInfo toSend = entry;
    toSend.ipAddress = typed.ip;
    toSend.netmask = typed.netmask;
    toSend.gateway = typed.gateway;
    toSend.dhcp = false;
    if (!ConfirmOnlyThisDevice(page, bench, toSend)) return;
    // The proposal was found free before the questions and the user's
    // reading: something may have taken it meanwhile. (A typed address was
    // checked, or accepted, right after it was typed.)
    if (address == proposal.address && !ConfirmAddressFree(page, bench, address, serial)) return;

    // With a CHIP.INI read by the test (a device reached through a route) the
    // save also writes the new address into the file's keys, as Save and
    // reboot does; nothing else of the file changes.
    const ChipIniFields shownFields = ShownChipIniFields(entry);
    SaveResult saved;
    SavePlan plan;
    {
        const NetworkOperation operation;
        wxBusyCursor busy;
        MoveProgress progress(page, bench.progressObserver, name);
        saved = SaveSettings(entry, access, typed,
                             entry.chipIniText.empty() ? nullptr : &shownFields,
                             ConfirmSavePlan(), &progress, &plan);
        progress.Close();
    }
    switch (saved.outcome) {
    case SaveOutcome::Taken: break;
    case SaveOutcome::NotConfirmed: return;
    case SaveOutcome::SharedWithOtherDevices:
        TellSharedSettings(page, bench, saved, plan.device);
        return;
    case SaveOutcome::NotPrepared:
        ShowErrorBox(page, SavePrepareMessage(saved.prepared), _("Varimesh"));
        return;
    case SaveOutcome::NetworkFailedChipIniKept:
        ShowErrorBox(page, KeptChipIniMessage(saved, false), _("Varimesh"));
        return;
    case SaveOutcome::ChipIniFailed:
    case SaveOutcome::NetworkFailedPutBack:
    case SaveOutcome::NetworkFailed:
        ShowErrorBox(page, SaveFailureMessage(saved), _("Varimesh"));
        return;
    }

    // The device answers at its new address from now on: the reboot goes
    // there, and the wait and refresh are those of Save and reboot.
    if (DeviceInfo* record = bench.devices.Find(serial))
        record->ipAddress = plan.device.ipAddress;
    bench.selectedSerial = serial;
    bool refreshed = false;
    RunRebootAndWait(page, bench, true, kPausesAfterNetworkSettings,
                     [&refresh, &refreshed](wxGenericProgressDialog* wait) {
                         if (refresh) refresh(wait);
                         refreshed = true;
                     });
    if (refreshed) ReportWhereTheDeviceIs(page, bench, serial, name, plan.device.ipAddress, false);
}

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
    question += device.dhcp ? _("All of them would switch to DHCP.")
                            : wxString::Format(_("All of them would take the address %s and "
                                                 "drop off the network."),
                                               device.ipAddress);
    question += "\n\n";
    question += _("Send the network settings anyway?");
    return wxMessageBox(question, _("Varimesh"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        parent) == wxYES;
}

void TellSharedSettings(wxWindow* parent, Workbench& bench, const SaveResult& saved,
                        const DeviceInfo& sent) {
    const std::vector<NetworkConfigAnswer> took = DevicesThatTookSettings(saved.answers);
    wxString list;
    bool itselfTook = false;
    for (const NetworkConfigAnswer& answer : took) {
        list << "\n    " << DescribeDevice(bench.devices, answer.serial, answer.serialText);
        itselfTook = itselfTook || answer.serial == sent.serial;
    }
    wxString text = wxString::Format(
        _("The network settings meant for %s were taken by these devices:%s"), sent.name, list);
    text += "\n\n";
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
    if (saved.putBackTried) {
        text += "\n\n";
        text += saved.putBack == ChipIniSaveResult::Saved
                    ? _("CHIP.INI of the device was put back as it was.")
                    : _("The previous CHIP.INI could not be put back: use \"Restore CHIP.INI "
                        "...\" before the device is switched off.");
    }
    ShowErrorBox(parent, text, _("Varimesh"));
}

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

void ReportWhereTheDeviceIs(wxWindow* parent, Workbench& bench, std::int32_t serial,
                            const wxString& name, const wxString& address, bool dhcp) {
    const DeviceInfo* device = bench.devices.Find(serial);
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
    if (dhcp || device->ipAddress == address) return;
    ShowErrorBox(parent,
                 wxString::Format(_("%s came back at %s, not at its new address %s.\n"
                                    "The new network settings did not take effect."),
                                  name, device->ipAddress, address),
                 _("Varimesh"));
}
