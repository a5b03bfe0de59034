// This computer's networks and the devices outside all of them.
#include "core/local_networks.h"

#include "core/search_addresses.h"
#include "platform/net.h"

#include <cstring>

namespace {

// An adapter with netmask 0 has no subnet to compare against; the functions here skip it.
bool HasSubnet(const platform::BroadcastAdapter& adapter) { return adapter.netmask != 0; }

std::uint32_t HostOrder(std::uint32_t networkOrder) {
    unsigned char bytes[4];
    std::memcpy(bytes, &networkOrder, sizeof bytes);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

wxString DottedQuad(std::uint32_t networkOrder) {
    const std::uint32_t host = HostOrder(networkOrder);
    return wxString::Format("%u.%u.%u.%u", host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF,
                            host & 0xFF);
}

}  // namespace

int PrefixLength(std::uint32_t netmaskNetworkOrder) {
    int bits = 0;
    for (std::uint32_t mask = HostOrder(netmaskNetworkOrder); mask != 0; mask <<= 1) {
        if (mask & 0x80000000u) ++bits;
    }
    return bits;
}

wxString DescribeLocalNetwork(const platform::BroadcastAdapter& adapter) {
    // The display name wins; an adapter without one shows its system name, both read as UTF-8.
    const wxString name = wxString::FromUTF8(adapter.displayName.empty() ? adapter.name
                                                                         : adapter.displayName);
    return wxString::Format("%s %s/%d", name, DottedQuad(adapter.address),
                            PrefixLength(adapter.netmask));
}

wxString DescribeLocalNetworks(const std::vector<platform::BroadcastAdapter>& adapters) {
    wxString text;
    for (const platform::BroadcastAdapter& adapter : adapters) {
        // Adapters without a subnet are left out, so the text is empty when none has one.
        if (!HasSubnet(adapter)) continue;
        if (!text.empty()) text += ", ";
        text += DescribeLocalNetwork(adapter);
    }
    return text;
}

bool OutsideLocalNetworks(const std::vector<platform::BroadcastAdapter>& adapters,
                          const wxString& address) {
    std::uint32_t networkOrder = 0;
    // An address that does not parse counts as inside, and so does every address when no adapter
    // has a subnet, since nothing can then be judged outside.
    if (!platform::ParseIPv4(address.mb_str(wxConvISO8859_1), &networkOrder)) return false;
    bool anySubnet = false;
    for (const platform::BroadcastAdapter& adapter : adapters) anySubnet |= HasSubnet(adapter);
    return anySubnet && !platform::OnAdapterSubnet(adapters, networkOrder);
}

void MarkDevicesOutsideLocalNetworks(DeviceSet& registry,
                                     const std::vector<platform::BroadcastAdapter>& adapters,
                                     const wxArrayString& searchAddresses) {
    const wxString described = DescribeLocalNetworks(adapters);
    for (DeviceInfo& device : registry) {
        std::uint32_t networkOrder = 0;
        const bool outside =
            OutsideLocalNetworks(adapters, device.contactAddress) &&
            platform::ParseIPv4(device.contactAddress.mb_str(wxConvISO8859_1), &networkOrder) &&
            !SearchAddressesCover(searchAddresses, networkOrder);
        device.outsideLocalNetworks = outside;
        device.localNetworks = outside ? described : wxString();
    }
}

bool UnreachableOutsideLocalNetworks(const DeviceInfo& device) {
    // Only a record already marked outside can be unreachable; an unparsable address counts as
    // reachable, otherwise the system's route table decides.
    if (!device.outsideLocalNetworks) return false;
    std::uint32_t networkOrder = 0;
    if (!platform::ParseIPv4(device.contactAddress.mb_str(wxConvISO8859_1), &networkOrder))
        return false;
    return !platform::HasRouteTo(networkOrder);
}

std::vector<platform::BroadcastAdapter> AdaptersToMoveInto(
    const std::vector<platform::BroadcastAdapter>& adapters) {
    // A /30 subnet still has two host addresses besides its network and broadcast addresses, while
    // a /31 or /32 has none in the usual sense, so only adapters up to /30 are kept.
    constexpr int kLongestUsablePrefix = 30;
    std::vector<platform::BroadcastAdapter> result;
    for (const platform::BroadcastAdapter& adapter : adapters) {
        if (HasSubnet(adapter) && PrefixLength(adapter.netmask) <= kLongestUsablePrefix)
            result.push_back(adapter);
    }
    return result;
}
