// Linux: getifaddrs for the addresses and flags, sysfs for the adapter type,
// the kernel's route table (/proc/net/route) for each adapter's gateway.
#include "platform/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

bool IsWireless(const std::string& interfaceName) {
    const std::string base = "/sys/class/net/" + interfaceName;
    struct stat st{};
    return ::stat((base + "/wireless").c_str(), &st) == 0 ||
           ::stat((base + "/phy80211").c_str(), &st) == 0;
}

bool IsWiredEthernet(const std::string& interfaceName) {
    std::ifstream typeFile("/sys/class/net/" + interfaceName + "/type");
    int type = -1;
    if (!(typeFile >> type) || type != ARPHRD_ETHER) return false;
    // Wireless adapters report the Ethernet link type too; sysfs marks them.
    return !IsWireless(interfaceName);
}

// The gateways of the default routes, per adapter name (network order). The
// file lists each route as hexadecimal words in the kernel's (network) byte
// order: interface, destination, gateway, flags, ...
std::map<std::string, std::uint32_t> DefaultGateways() {
    std::map<std::string, std::uint32_t> result;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line);  // the heading
    while (std::getline(routes, line)) {
        std::istringstream words(line);
        std::string name, destination, gateway, mask;
        unsigned flags = 0;
        if (!(words >> name >> destination >> gateway >> std::hex >> flags)) continue;
        // Up, with a gateway; destination 0: the default route.
        constexpr unsigned kRouteUp = 0x1, kRouteGateway = 0x2;
        if ((flags & (kRouteUp | kRouteGateway)) != (kRouteUp | kRouteGateway)) continue;
        unsigned long to = 0, via = 0;
        if (std::sscanf(destination.c_str(), "%lx", &to) != 1 ||
            std::sscanf(gateway.c_str(), "%lx", &via) != 1)
            continue;
        if (to != 0 || via == 0) continue;
        result.emplace(name, static_cast<std::uint32_t>(via));  // the first one counts
    }
    return result;
}

}  // namespace

std::vector<std::string> EthernetIPv4Addresses() {
    std::vector<std::string> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return result;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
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
    const std::map<std::string, std::uint32_t> gateways = DefaultGateways();
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK)) continue;
        BroadcastAdapter adapter;
        adapter.name = entry->ifa_name;
        adapter.index = ::if_nametoindex(entry->ifa_name);
        if (adapter.index == 0) continue;
        adapter.address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (adapter.address == 0) continue;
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
    std::stable_partition(result.begin(), result.end(),
                          [](const BroadcastAdapter& a) { return !a.wireless; });
    return result;
}

}  // namespace platform
