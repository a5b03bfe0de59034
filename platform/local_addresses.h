// The workstation's own IPv4 adapters: the wired Ethernet addresses (where we
// look for an FTP server on the workstation) and every adapter a device
// request can be broadcast on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Appends, in interface order, the IPv4 addresses of every adapter of Ethernet
// type. Loopback, wireless, tunnel and other link types contribute nothing, and
// "127.0.0.1" and "0.0.0.0" are never listed. A failing system call gives an
// empty list.
std::vector<std::string> EthernetIPv4Addresses();

// One IPv4 address of an adapter that can carry a broadcast.
struct BroadcastAdapter {
    std::string name;            // the system's name for the adapter
    // The name the user knows it by ("Ethernet", "eth0"), UTF-8.
    std::string displayName;
    unsigned index = 0;          // the system's adapter index (for SendVia)
    std::uint32_t address = 0;   // network order
    std::uint32_t netmask = 0;   // network order
    bool wireless = false;
    // The adapter's default gateway in its own subnet (network order), or 0
    // when it has none.
    std::uint32_t gateway = 0;
};

// Every IPv4 address of every adapter that is up, can broadcast and is not
// loopback; an adapter with two addresses is listed twice. Wired adapters
// come first, then wireless ones, each group in interface order. Wireless
// adapters are in: some machine networks are reached through a wireless
// bridge, and a device request costs another network nothing (the look for a
// local FTP server keeps to wired adapters). A failing system call gives an
// empty list.
std::vector<BroadcastAdapter> BroadcastAdapters();

// Every IPv4 address of every adapter, up or down, loopback included: what
// the diagnostics show of the workstation's network.
struct AdapterAddress {
    std::string name;            // the system's name for the adapter
    std::uint32_t address = 0;   // network order
    std::uint32_t netmask = 0;   // network order
    bool up = false;
    bool wireless = false;
};
std::vector<AdapterAddress> AllAdapterAddresses();

// One IPv4 route of the system's table. The gateway is 0 for a route to a
// directly attached network; the default route has destination and mask 0.
struct IPv4Route {
    std::string adapter;         // the system's name for the adapter
    std::uint32_t destination = 0;  // network order
    std::uint32_t netmask = 0;      // network order
    std::uint32_t gateway = 0;      // network order
    unsigned metric = 0;
};
// The routes in the system's order; empty when the table cannot be read.
std::vector<IPv4Route> IPv4Routes();

// True when `address` lies in the subnet of one of `adapters`.
bool OnAdapterSubnet(const std::vector<BroadcastAdapter>& adapters, std::uint32_t address);

}  // namespace platform
