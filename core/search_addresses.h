// Search addresses: devices behind a router never hear a broadcast, so the
// technician lists their addresses ("10.4.0.20") or subnets ("10.4.0.0/24")
// and every device request also goes there, by unicast to an address and to
// a subnet's broadcast address. The settings file keeps the list; the search
// and command 5 send to it.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

// The list the searches use is the caller's (Workbench::searchAddresses,
// loaded from and saved to the settings file). Entries that do not parse are
// skipped.

enum class SearchAddressCheck { Usable, NotAnAddress, BadPrefix, NotUsable };
// Smallest prefix length accepted for a subnet entry.
constexpr long kSmallestSearchPrefix = 8;
// Checks one entry; when usable, *destination (may be null) receives where
// the request goes, in network order.
// `netmask` (may be null) receives the entry's netmask (all ones for an
// address), in network order.
SearchAddressCheck ParseSearchAddress(const wxString& text, std::uint32_t* destination,
                                      std::uint32_t* netmask = nullptr);
// True when a usable entry of `searchAddresses` names the address or a
// subnet that holds it (network order): the search reaches it on purpose.
bool SearchAddressesCover(const wxArrayString& searchAddresses,
                          std::uint32_t addressNetworkOrder);
// Destinations of the usable entries of `searchAddresses`, each once.
std::vector<std::uint32_t> SearchDestinations(const wxArrayString& searchAddresses);

// Where a device can be (network order): not "this network" (0/8), loopback,
// multicast, the reserved range or the limited broadcast. Link-local
// addresses stay: a device whose DHCP failed takes one and has to be found to
// be re-addressed.
bool CanBeDeviceAddress(std::uint32_t addressNetworkOrder);
