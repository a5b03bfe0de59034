// Address check before re-addressing: the registry first (no traffic), then
// a TCP connect to the device ports, then, for an address on one of this
// computer's segments, an address request (a host that answers no port still
// answers that).
#include "config/address_in_use.h"

#include "core/device_info.h"
#include "core/protocol.h"
#include "platform/local_addresses.h"
#include "platform/net.h"

AddressUse CheckAddressFree(DeviceSet& registry, const wxString& address, std::int32_t serial,
                            wxString* holder) {
    for (DeviceInfo& device : registry) {
        if (device.serial == serial) continue;
        if (device.ipAddress == address || device.contactAddress == address) {
            if (holder != nullptr) *holder = device.name;
            return AddressUse::OtherDevice;
        }
    }
    std::uint32_t networkOrder = 0;
    if (!platform::ParseIPv4(address.mb_str(wxConvISO8859_1), &networkOrder))
        return AddressUse::Free;
    return AddressAnswers(networkOrder) ? AddressUse::Answers : AddressUse::Free;
}

bool AddressAnswers(std::uint32_t addressNetworkOrder) {
    const std::uint16_t ports[] = {kFtpPort, kCommandShellPort};
    if (platform::HostAnswersTcp(addressNetworkOrder, ports, 2, kAddressAnswerMs)) return true;
    // The connects above already asked for the address on its segment: an
    // answer is in the neighbour table by now, or comes within a moment.
    return platform::OnAdapterSubnet(platform::BroadcastAdapters(), addressNetworkOrder) &&
           platform::NeighbourAnswers(addressNetworkOrder, kNeighbourAnswerMs);
}
