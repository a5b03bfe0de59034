// "Give it an address in my network ...".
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

#include "config/address_proposal.h"
#include "config/settings_save.h"
#include "core/cancel.h"
#include "core/device_info.h"
#include "core/local_networks.h"
#include "core/network_operation.h"
#include "platform/local_addresses.h"
#include "ui/background_work.h"
#include "ui/error_box.h"

#include <wx/choicdlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <atomic>
#include <vector>

namespace {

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

void GiveAddressInMyNetwork(wxWindow* page, std::int32_t serial,
                            const RefreshInDialog& refresh) {
    const DeviceInfo* found = devices.Find(serial);
    if (found == nullptr) return;
    // Dialogs and waits let other events run: work on a copy.
    const DeviceInfo entry = *found;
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
        std::atomic<int> checked{0};
        BackgroundWork search;
        const bool started = search.Start([&] {
            proposal = ProposeFreeAddress(adapter, serial, [&checked] {
                checked.fetch_add(1);
                return CancelRequested();
            });
        });
        if (!started) {
            ShowErrorBox(page, _("The search for a free address could not be started: this "
                                 "computer has no room for another thread. Close other "
                                 "programs and try again."));
            return;
        }
        search.WaitPainting([&] { return dialog.Update(checked.load()); });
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
    if (address != proposal.address && !ConfirmAddressFree(page, address, serial)) return;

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
    if (!ConfirmOnlyThisDevice(page, toSend)) return;
    // The proposal was found free before the questions and the user's
    // reading: something may have taken it meanwhile. (A typed address was
    // checked, or accepted, right after it was typed.)
    if (address == proposal.address && !ConfirmAddressFree(page, address, serial)) return;

    // With a CHIP.INI read by the test (a device reached through a route) the
    // save also writes the new address into the file's keys, as Save and
    // reboot does; nothing else of the file changes. The wait and refresh
    // after the reboot are those of Save and reboot.
    const ChipIniFields shownFields = ShownChipIniFields(entry);
    SaveRequest request;
    request.shown = entry;
    request.access = AccessWithSettingsLogIns(entry);
    request.typed = typed;
    request.chipIni = entry.chipIniText.empty() ? nullptr : &shownFields;
    SaveAndReboot(page, request, refresh);
}
