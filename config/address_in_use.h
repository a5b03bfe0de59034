// Is an address free for a device that is to move there? Two devices with
// one address both drop off the network, so the page asks before it sends
// command 5 with an address that something else already holds.
#pragma once

#include <wx/string.h>

#include <cstdint>

enum class AddressUse {
    Free,
    OtherDevice,  // another device of the last search has it
    Answers,      // something answers TCP 21 or 23 there
};

// How long a host at the address gets to answer: a host on the same
// segment answers in milliseconds.
constexpr int kAddressAnswerMs = 1000;

// `serial` is the device that is to move (its own entry does not count).
// `holder` receives the other device's name for OtherDevice.
AddressUse CheckAddressFree(const wxString& address, std::int32_t serial, wxString* holder);
