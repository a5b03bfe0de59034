// This computer's networks and the devices outside all of them.
//
// A device that answers the search from another subnet on the same wire (a
// new controller with its factory address, one moved from another hall)
// hears the broadcast, which leaves through every adapter whatever the
// subnets, and its answer comes back; but nothing else reaches it: no route
// leads the FTP and shell connections there. The search marks such a device
// so the list, the report and the command line can say why it shows grey,
// and the connection test does not try what cannot work.
#pragma once

#include "core/device_info.h"
#include "platform/local_addresses.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

// The number of one bits of a netmask (network order): 24 for 255.255.255.0.
int PrefixLength(std::uint32_t netmaskNetworkOrder);
// "eth0 198.18.0.1/26": the adapter's name, address and prefix length.
wxString DescribeLocalNetwork(const platform::BroadcastAdapter& adapter);
// Every adapter with a subnet, described and joined by ", ".
wxString DescribeLocalNetworks(const std::vector<platform::BroadcastAdapter>& adapters);

// True when `address` (dotted quad) lies outside the subnet of every adapter.
// False when it is no address, or when no adapter has a subnet: then there
// is nothing to say it is outside of.
bool OutsideLocalNetworks(const std::vector<platform::BroadcastAdapter>& adapters,
                          const wxString& address);

// Sets outsideLocalNetworks and localNetworks of every record: a device is
// marked when its contact address is outside every adapter's subnet and no
// search address names it (a device behind a router is reached on purpose).
void MarkDevicesOutsideLocalNetworks(DeviceSet& registry,
                                     const std::vector<platform::BroadcastAdapter>& adapters,
                                     const wxArrayString& searchAddresses);

// True when the connection test cannot reach the device: it is marked
// outside and the system has no route to it either. A device with a route
// (a router that carries both subnets, a route set by hand) is tested as
// any other.
bool UnreachableOutsideLocalNetworks(const DeviceInfo& device);

// The adapters a device can be moved into: those whose subnet has room for
// a host besides the adapter (prefix length 30 or shorter).
std::vector<platform::BroadcastAdapter> AdaptersToMoveInto(
    const std::vector<platform::BroadcastAdapter>& adapters);
