// Is an address free for a device that is to move there? Two devices with
// one address both drop off the network, so the page asks before it sends
// command 5 with an address that something else already holds.
#pragma once

#include "core/device_info.h"
#include "platform/net.h"

#include <wx/string.h>

#include <cstdint>

enum class AddressUse {
    Free,
    OtherDevice,  // another device of the last search has it
    Answers,      // something answers TCP 21 or 23, or an address request, there
};

// How long a host at the address gets to answer: a host on the same
// segment answers in milliseconds, plus the time the system takes to report a
// refusal (2 s on Windows: the workstation's own address, which refuses 21
// and 23, would otherwise be reported free there).
constexpr int kAddressAnswerMs = 1000 + platform::kRefusedConnectReportMs;

// After the TCP connects, how long an address request (ARP) still gets: the
// connects started it, and a host on the segment answers in milliseconds.
constexpr int kNeighbourAnswerMs = 300;

// True when a host answers at the address (network order): TCP 21 or 23
// within kAddressAnswerMs, or, on one of this computer's segments, an
// address request.
bool AddressAnswers(std::uint32_t addressNetworkOrder);

// `serial` is the device of `registry` that is to move (its own entry does
// not count). `holder` receives the other device's name for OtherDevice.
AddressUse CheckAddressFree(DeviceSet& registry, const wxString& address, std::int32_t serial,
                            wxString* holder);
