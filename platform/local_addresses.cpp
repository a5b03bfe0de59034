// Linux: getifaddrs for the addresses, sysfs for the adapter type.
#include "platform/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <fstream>

namespace platform {
namespace {

bool IsWiredEthernet(const std::string& interfaceName) {
    const std::string base = "/sys/class/net/" + interfaceName;
    std::ifstream typeFile(base + "/type");
    int type = -1;
    if (!(typeFile >> type) || type != ARPHRD_ETHER) return false;
    // Wireless adapters report the Ethernet link type too; sysfs marks them.
    struct stat st{};
    return ::stat((base + "/wireless").c_str(), &st) != 0 &&
           ::stat((base + "/phy80211").c_str(), &st) != 0;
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

}  // namespace platform
