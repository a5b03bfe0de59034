// Windows: the IP Helper's adapter list. GetAdaptersAddresses rather than the
// older GetAdaptersInfo: it reports the interface type as the system knows it
// (wireless adapters have their own type there, not Ethernet's) and is the
// call that stays supported.
#include "platform/local_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <memory>

namespace platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

std::vector<std::string> EthernetIPv4Addresses() {
    std::vector<std::string> result;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                        GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
    // The list can grow between the call that sizes it and the one that
    // fills it (an adapter plugged in); a few tries with the size the system
    // asked for cover that, and a bounded loop cannot spin.
    ULONG size = 16 * 1024;
    std::unique_ptr<void, FreeDeleter> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.reset(std::malloc(size));
        if (!buffer) return result;
        status = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        static_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
    }
    if (status != NO_ERROR) return result;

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

}  // namespace platform
