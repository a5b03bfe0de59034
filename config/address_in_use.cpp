// Address check before re-addressing: the registry first (no traffic), then
// a TCP connect to the device ports.
#include "config/address_in_use.h"

#include "core/device_info.h"
#include "core/protocol.h"
#include "platform/net.h"

AddressUse CheckAddressFree(const wxString& address, std::int32_t serial, wxString* holder) {
    for (DeviceInfo& device : devices) {
        if (device.serial == serial) continue;
        if (device.ipAddress == address || device.contactAddress == address) {
            if (holder != nullptr) *holder = device.name;
            return AddressUse::OtherDevice;
        }
    }
    std::uint32_t networkOrder = 0;
    if (!platform::ParseIPv4(address.mb_str(wxConvISO8859_1), &networkOrder))
        return AddressUse::Free;
    const std::uint16_t ports[] = {kFtpPort, kCommandShellPort};
    return platform::HostAnswersTcp(networkOrder, ports, 2, kAddressAnswerMs)
               ? AddressUse::Answers
               : AddressUse::Free;
}
