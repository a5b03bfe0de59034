// The workstation's own IPv4 addresses on wired Ethernet adapters.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Appends, in interface order, the IPv4 addresses of every adapter of Ethernet
// type. Loopback, wireless, tunnel and other link types contribute nothing, and
// "127.0.0.1" and "0.0.0.0" are never listed. A failing system call gives an
// empty list.
std::vector<std::string> EthernetIPv4Addresses();

}  // namespace platform
