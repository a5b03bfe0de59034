// Linux: getifaddrs for the addresses and flags, sysfs for the adapter type,
// /proc/net/route for the routes (and each adapter's gateway).
#include "platform/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

// True when sysfs shows a "wireless" or "phy80211" entry under the interface's directory; only
// whether the entry exists matters, and an interface with no sysfs directory counts as not
// wireless.
bool IsWireless(const std::string& interfaceName) {
    const std::string base = "/sys/class/net/" + interfaceName;
    struct stat st{};
    return ::stat((base + "/wireless").c_str(), &st) == 0 ||
           ::stat((base + "/phy80211").c_str(), &st) == 0;
}

bool IsWiredEthernet(const std::string& interfaceName) {
    // The type file holds the ARPHRD link-type number; a missing file or text that is not a number
    // leaves `type` at -1, so the adapter is not wired Ethernet.
    std::ifstream typeFile("/sys/class/net/" + interfaceName + "/type");
    int type = -1;
    if (!(typeFile >> type) || type != ARPHRD_ETHER) return false;
    // Wireless adapters report the Ethernet link type too; sysfs marks them.
    return !IsWireless(interfaceName);
}

// The gateways of the default routes, per adapter name (network order); the
// first one of an adapter counts.
std::map<std::string, std::uint32_t> DefaultGateways() {
    std::map<std::string, std::uint32_t> result;
    for (const IPv4Route& route : IPv4Routes()) {
        // Only default routes (destination and mask 0) that name a gateway count. Emplace leaves
        // an existing key untouched, so a later default route on the same adapter does not replace
        // the first.
        if (route.destination == 0 && route.netmask == 0 && route.gateway != 0)
            result.emplace(route.adapter, route.gateway);
    }
    return result;
}

}  // namespace

std::vector<std::string> EthernetIPv4Addresses() {
    std::vector<std::string> result;
    ifaddrs* list = nullptr;
    // A failing getifaddrs gives an empty list. Every skipped entry continues the loop, so
    // freeifaddrs is always reached once the list exists.
    if (::getifaddrs(&list) != 0) return result;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        // getifaddrs lists each address separately, so an adapter with two IPv4 addresses has its
        // sysfs type read twice and contributes both addresses.
        if (!IsWiredEthernet(entry->ifa_name)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) == nullptr) continue;
        const std::string address_text = text;
        if (address_text == "127.0.0.1" || address_text == "0.0.0.0") continue;
        result.push_back(address_text);
    }
    ::freeifaddrs(list);
    return result;
}

std::vector<BroadcastAdapter> BroadcastAdapters() {
    std::vector<BroadcastAdapter> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    // The route table is read once per call, before any adapter is examined.
    const std::map<std::string, std::uint32_t> gateways = DefaultGateways();
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK)) continue;
        BroadcastAdapter adapter;
        adapter.name = entry->ifa_name;
        adapter.index = ::if_nametoindex(entry->ifa_name);
        // An index of 0 means the name has no system index (for example, the adapter went away
        // meanwhile). SendVia needs the index, so the entry is dropped.
        if (adapter.index == 0) continue;
        adapter.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (adapter.address == 0) continue;
        // Without a netmask the field stays 0. OnAdapterSubnet then skips this entry, and the
        // gateway test below matches any gateway, because x & 0 is always 0.
        if (entry->ifa_netmask != nullptr)
            adapter.netmask =
                reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        adapter.wireless = IsWireless(adapter.name);
        adapter.displayName = adapter.name;
        // A gateway counts for this address only when it lies in its subnet.
        const auto gateway = gateways.find(adapter.name);
        if (gateway != gateways.end() &&
            (gateway->second & adapter.netmask) == (adapter.address & adapter.netmask))
            adapter.gateway = gateway->second;
        result.push_back(adapter);
    }
    ::freeifaddrs(list);
    // stable_partition moves wired entries ahead of wireless ones and keeps the getifaddrs order
    // inside each group.
    std::stable_partition(result.begin(), result.end(),
                          [](const BroadcastAdapter& a) { return !a.wireless; });
    return result;
}

std::vector<AdapterAddress> AllAdapterAddresses() {
    std::vector<AdapterAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // Unlike BroadcastAdapters, nothing is filtered here except non-IPv4 entries: down,
        // loopback and zero addresses are all listed.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        AdapterAddress adapter;
        adapter.name = entry->ifa_name;
        adapter.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (entry->ifa_netmask != nullptr)
            adapter.netmask =
                reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
        adapter.up = (entry->ifa_flags & IFF_UP) != 0;
        adapter.wireless = IsWireless(adapter.name);
        result.push_back(adapter);
    }
    ::freeifaddrs(list);
    return result;
}

std::vector<IPv4Route> IPv4Routes() {
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask ...": the
    // addresses as hexadecimal numbers of the bytes in memory order, so read
    // into an integer they are in network order again.
    std::vector<IPv4Route> result;
    std::ifstream table("/proc/net/route");
    std::string line;
    // A missing or empty table gives an empty list.
    if (!std::getline(table, line)) return result;  // the heading
    // The table of a namespace is short; this bounds a strange one.
    constexpr std::size_t kMostRoutes = 4096;
    while (result.size() < kMostRoutes && std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refs, use, metric, mask;
        // A line with fewer than eight fields is skipped, not treated as an error.
        if (!(fields >> name >> destination >> gateway >> flags >> refs >> use >> metric >> mask))
            continue;
        IPv4Route route;
        route.adapter = name;
        const auto hex = [](const std::string& field) {
            return static_cast<std::uint32_t>(std::strtoul(field.c_str(), nullptr, 16));
        };
        route.destination = hex(destination);
        route.gateway = hex(gateway);
        route.netmask = hex(mask);
        // Unlike the address fields, the metric column is decimal.
        route.metric = static_cast<unsigned>(std::strtoul(metric.c_str(), nullptr, 10));
        result.push_back(route);
    }
    return result;
}

}  // namespace platform
