// "Give it an address in my network": a free address in the subnet of one of
// this computer's adapters for a device that answered from outside all of
// them, and the network settings it is given there.
//
// Free means: the adapter's subnet holds it and it is a host address (not the
// subnet's own, not its broadcast), it is not the adapter's own nor its
// gateway, no device of the last search holds it, and nobody answers there
// (TCP 21 or 23, or an address request on the segment). The proposal is a
// starting point the user may edit; the safe re-addressing of the save does
// the rest.
#pragma once

#include "config/device_options_rules.h"
#include "core/device_info.h"
#include "platform/local_addresses.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// At most this many candidates are checked on the network: a free one costs
// the whole wait of the check (about a second), a taken one less; past this
// many the subnet is crowded and the user picks one.
constexpr std::size_t kMostAddressChecks = 12;

// Host addresses of the adapter's subnet in the order a free one is looked
// for (network order): from the top of the subnet downwards, where fewer
// hosts are given out than right after the gateway and the DHCP pools often
// start, leaving out the subnet's own and broadcast address, the adapter's
// own address, its gateway and every address a device of `registry` other
// than `serial` holds. At most `most` of them.
std::vector<std::uint32_t> CandidateAddresses(const platform::BroadcastAdapter& adapter,
                                              DeviceSet& registry, std::int32_t serial,
                                              std::size_t most);

enum class ProposalResult {
    Proposed = 0,
    // Every candidate checked answered, or the subnet has none.
    NoneFree,
    Cancelled,
};
const char* ToString(ProposalResult result);

struct AddressProposal {
    ProposalResult result = ProposalResult::NoneFree;
    wxString address;  // Proposed: the free address
};

// Checks the candidates in turn (none that a device of `registry` holds) and
// proposes the first nobody answers at. `cancelled` (may be empty) is asked
// before each check.
AddressProposal ProposeFreeAddress(const platform::BroadcastAdapter& adapter,
                                   DeviceSet& registry, std::int32_t serial,
                                   const std::function<bool()>& cancelled);

// What an address the user typed for the subnet is.
enum class AddressInNetwork {
    Usable = 0,
    NotAnAddress,
    OutsideTheNetwork,
    // The subnet's own address or its broadcast address.
    NetworkOrBroadcast,
    // The adapter's own address or its gateway.
    ThisComputerOrGateway,
};
AddressInNetwork CheckAddressInNetwork(const platform::BroadcastAdapter& adapter,
                                       const wxString& address);

// The settings a device gets in the adapter's subnet: `address`, the
// adapter's netmask, its gateway (0.0.0.0, "no gateway", when it has none)
// and DHCP off.
NetworkAddresses AddressesInNetwork(const platform::BroadcastAdapter& adapter,
                                    const wxString& address);

// Dotted quad of an address in network order.
wxString AddressText(std::uint32_t addressNetworkOrder);
