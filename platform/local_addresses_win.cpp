// Windows: the IP Helper's adapter list. GetAdaptersAddresses rather than the
// older GetAdaptersInfo: it reports the interface type as the system knows it
// (wireless adapters have their own type there, not Ethernet's) and is the
// call that stays supported.
#include "platform/local_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using AdapterList = std::unique_ptr<void, FreeDeleter>;

// The IPv4 view of every adapter, or an empty pointer when the call fails.
AdapterList QueryAdapters() {
    // The friendly name ("Ethernet") is what the user knows an adapter by;
    // the gateways are what a device moved into its subnet is given.
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                        GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_GATEWAYS;
    // The list can grow between the call that sizes it and the one that
    // fills it (an adapter plugged in); a few tries with the size the system
    // asked for cover that, and a bounded loop cannot spin.
    ULONG size = 16 * 1024;
    AdapterList buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.reset(std::malloc(size));
        if (!buffer) return AdapterList();
        status = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    if (status != NO_ERROR) return AdapterList();
    return buffer;
}

std::uint32_t PrefixToNetmask(unsigned length) {
    if (length == 0 || length > 32) return 0;
    return htonl(0xFFFFFFFFu << (32 - length));
}

std::string Utf8(const wchar_t* text) {
    if (text == nullptr || *text == 0) return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return std::string();
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));
    return result;
}

// The adapter's first IPv4 gateway in the subnet of `address`, or 0.
std::uint32_t GatewayIn(const IP_ADAPTER_ADDRESSES* adapter, std::uint32_t address,
                        std::uint32_t netmask) {
    for (auto* gateway = adapter->FirstGatewayAddress; gateway != nullptr;
         gateway = gateway->Next) {
        const sockaddr* at = gateway->Address.lpSockaddr;
        if (at == nullptr || at->sa_family != AF_INET) continue;
        const std::uint32_t via = reinterpret_cast<const sockaddr_in*>(at)->sin_addr.s_addr;
        if (via != 0 && (via & netmask) == (address & netmask)) return via;
    }
    return 0;
}

}  // namespace

std::vector<std::string> EthernetIPv4Addresses() {
    std::vector<std::string> result;
    const AdapterList buffer = QueryAdapters();
    for (auto* adapter = static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter != nullptr;
         adapter = adapter->Next) {
        // Wired Ethernet only: wireless (IF_TYPE_IEEE80211), loopback and
        // tunnels have types of their own.
        if (adapter->IfType != IF_TYPE_ETHERNET_CSMACD) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
            if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) == nullptr) continue;
            const std::string addressText = text;
            if (addressText == "127.0.0.1" || addressText == "0.0.0.0") continue;
            result.push_back(addressText);
        }
    }
    return result;
}

std::vector<BroadcastAdapter> BroadcastAdapters() {
    std::vector<BroadcastAdapter> result;
    const AdapterList buffer = QueryAdapters();
    for (auto* adapter = static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        // Windows has no "can broadcast" flag: loopback, tunnels and dial-up
        // links are the adapters that cannot carry one.
        switch (adapter->IfType) {
        case IF_TYPE_SOFTWARE_LOOPBACK:
        case IF_TYPE_TUNNEL:
        case IF_TYPE_PPP:
            continue;
        default:
            break;
        }
        if (adapter->IfIndex == 0) continue;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) continue;
            BroadcastAdapter entry;
            entry.name = adapter->AdapterName != nullptr ? adapter->AdapterName : "";
            entry.index = adapter->IfIndex;
            entry.address = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
            if (entry.address == 0) continue;
            entry.netmask = PrefixToNetmask(unicast->OnLinkPrefixLength);
            entry.wireless = adapter->IfType == IF_TYPE_IEEE80211;
            entry.displayName = Utf8(adapter->FriendlyName);
            if (entry.displayName.empty()) entry.displayName = entry.name;
            entry.gateway = GatewayIn(adapter, entry.address, entry.netmask);
            result.push_back(entry);
        }
    }
    std::stable_partition(result.begin(), result.end(),
                          [](const BroadcastAdapter& a) { return !a.wireless; });
    return result;
}

std::vector<AdapterAddress> AllAdapterAddresses() {
    std::vector<AdapterAddress> result;
    const AdapterList buffer = QueryAdapters();
    for (auto* adapter = static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter != nullptr;
         adapter = adapter->Next) {
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET) continue;
            AdapterAddress entry;
            entry.name = adapter->AdapterName != nullptr ? adapter->AdapterName : "";
            entry.address = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
            entry.netmask = PrefixToNetmask(unicast->OnLinkPrefixLength);
            entry.up = adapter->OperStatus == IfOperStatusUp;
            entry.wireless = adapter->IfType == IF_TYPE_IEEE80211;
            result.push_back(entry);
        }
    }
    return result;
}

std::vector<IPv4Route> IPv4Routes() {
    std::vector<IPv4Route> result;
    // Sized by a first call; the table may grow in between, so a few tries.
    ULONG size = 16 * 1024;
    AdapterList buffer;
    DWORD status = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < 4 && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.reset(std::malloc(size));
        if (!buffer) return result;
        status = ::GetIpForwardTable(static_cast<MIB_IPFORWARDTABLE*>(buffer.get()), &size, TRUE);
    }
    if (status != NO_ERROR) return result;
    // Adapter indexes to the names the adapter list uses.
    const AdapterList adapters = QueryAdapters();
    const auto* table = static_cast<const MIB_IPFORWARDTABLE*>(buffer.get());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPFORWARDROW& row = table->table[i];
        IPv4Route route;
        route.destination = row.dwForwardDest;
        route.netmask = row.dwForwardMask;
        route.gateway = row.dwForwardNextHop;
        route.metric = row.dwForwardMetric1;
        for (auto* adapter = static_cast<IP_ADAPTER_ADDRESSES*>(adapters.get()); adapter != nullptr;
             adapter = adapter->Next) {
            if (adapter->IfIndex == row.dwForwardIfIndex && adapter->AdapterName != nullptr)
                route.adapter = adapter->AdapterName;
        }
        if (route.adapter.empty()) route.adapter = std::to_string(row.dwForwardIfIndex);
        // A route to a directly attached network names the adapter's own
        // address as the next hop; it has no gateway.
        if (row.dwForwardType == MIB_IPROUTE_TYPE_DIRECT) route.gateway = 0;
        result.push_back(route);
    }
    return result;
}

}  // namespace platform
