// The parts of the adapter list that are the same on every system.
#include "platform/local_addresses.h"

namespace platform {

bool OnAdapterSubnet(const std::vector<BroadcastAdapter>& adapters, std::uint32_t address) {
    for (const BroadcastAdapter& adapter : adapters) {
        if (adapter.netmask == 0) continue;  // says nothing about a subnet
        if ((adapter.address & adapter.netmask) == (address & adapter.netmask)) return true;
    }
    return false;
}

}  // namespace platform
