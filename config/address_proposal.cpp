// A free address in one of this computer's subnets.
#include "config/address_proposal.h"

#include "config/address_in_use.h"
#include "platform/net.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads the four bytes in memory order, most significant first, so an address held in network
// order becomes a number that can be masked and counted: bytes 192, 168, 1, 20 give 0xC0A80114.
std::uint32_t HostOrder(std::uint32_t networkOrder) {
    unsigned char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The inverse of HostOrder: NetworkOrder(HostOrder(x)) gives x back on a machine of either byte
// order.
std::uint32_t NetworkOrder(std::uint32_t host) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(host >> 24), static_cast<unsigned char>(host >> 16),
        static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host)};
    std::uint32_t result = 0;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

bool Parse(const wxString& text, std::uint32_t* networkOrder) {
    return platform::ParseIPv4(text.mb_str(wxConvISO8859_1), networkOrder);
}

}  // namespace

// Expects network order and writes the four bytes as a dotted quad. CheckAddressInNetwork also
// uses it to read a parsed address back.
wxString AddressText(std::uint32_t addressNetworkOrder) {
    const std::uint32_t host = HostOrder(addressNetworkOrder);
    return wxString::Format("%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                            host & 0xFF);
}

const char* ToString(ProposalResult result) {
    switch (result) {
    case ProposalResult::Proposed: return "Proposed";
    case ProposalResult::NoneFree: return "NoneFree";
    case ProposalResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

std::vector<std::uint32_t> CandidateAddresses(const platform::BroadcastAdapter& adapter,
                                              DeviceSet& registry, std::int32_t serial,
                                              std::size_t most) {
    std::vector<std::uint32_t> result;
    const std::uint32_t mask = HostOrder(adapter.netmask);
    // /31 and /32 have no host addresses of their own to give.
    if (mask == 0 || (~mask) < 3) return result;
    const std::uint32_t network = HostOrder(adapter.address) & mask;
    const std::uint32_t broadcast = network | ~mask;
    std::vector<std::uint32_t> taken = {HostOrder(adapter.address)};
    if (adapter.gateway != 0) taken.push_back(HostOrder(adapter.gateway));
    for (const DeviceInfo& device : registry) {
        if (device.serial == serial) continue;
        for (const wxString* text : {&device.ipAddress, &device.contactAddress}) {
            std::uint32_t address = 0;
            if (Parse(*text, &address)) taken.push_back(HostOrder(address));
        }
    }
    // Stops after `most` candidates. Walking from the top keeps proposals away from the low
    // addresses, where the computer and gateway often sit.
    for (std::uint32_t host = broadcast - 1; host > network && result.size() < most; --host) {
        if (std::find(taken.begin(), taken.end(), host) != taken.end()) continue;
        result.push_back(NetworkOrder(host));
    }
    return result;
}

// Tests candidates in order and proposes the first one where nothing answers. NoneFree means every
// one of up to kMostAddressChecks candidates answered, or there were none.
AddressProposal ProposeFreeAddress(const platform::BroadcastAdapter& adapter,
                                   DeviceSet& registry, std::int32_t serial,
                                   const std::function<bool()>& cancelled) {
    AddressProposal proposal;
    for (std::uint32_t candidate :
         CandidateAddresses(adapter, registry, serial, kMostAddressChecks)) {
        // Cancellation is checked before each probe, because each AddressAnswers call can wait up
        // to kAddressAnswerMs plus kNeighbourAnswerMs.
        if (cancelled && cancelled()) {
            proposal.result = ProposalResult::Cancelled;
            return proposal;
        }
        if (AddressAnswers(candidate)) continue;
        proposal.result = ProposalResult::Proposed;
        proposal.address = AddressText(candidate);
        return proposal;
    }
    proposal.result = ProposalResult::NoneFree;
    return proposal;
}

AddressInNetwork CheckAddressInNetwork(const platform::BroadcastAdapter& adapter,
                                       const wxString& address) {
    std::uint32_t networkOrder = 0;
    wxString trimmed(address);
    trimmed.Trim(true).Trim(false);
    // Only the exact text AddressText would write counts as an address. Any other spelling that
    // ParseIPv4 accepts is reported as NotAnAddress.
    if (!Parse(trimmed, &networkOrder) || trimmed != AddressText(networkOrder))
        return AddressInNetwork::NotAnAddress;
    const std::uint32_t mask = HostOrder(adapter.netmask);
    const std::uint32_t host = HostOrder(networkOrder);
    if ((host & mask) != (HostOrder(adapter.address) & mask))
        return AddressInNetwork::OutsideTheNetwork;
    // The host bits are all zero (network) or all one (broadcast).
    if (host == (host & mask) || host == (host | ~mask))
        return AddressInNetwork::NetworkOrBroadcast;
    // Both sides are in network order, so they can be compared directly without conversion.
    if (networkOrder == adapter.address || (adapter.gateway != 0 && networkOrder == adapter.gateway))
        return AddressInNetwork::ThisComputerOrGateway;
    return AddressInNetwork::Usable;
}

NetworkAddresses AddressesInNetwork(const platform::BroadcastAdapter& adapter,
                                    const wxString& address) {
    wxString trimmed(address);
    trimmed.Trim(true).Trim(false);
    // A zero gateway is shown as kNoGateway rather than as 0.0.0.0.
    return NetworkAddresses{trimmed, AddressText(adapter.netmask),
                            adapter.gateway != 0 ? AddressText(adapter.gateway)
                                                 : wxString(kNoGateway),
                            false};
}
