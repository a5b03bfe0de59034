// Command 5: new network settings for one device over UDP.
#pragma once

#include "core/device_info.h"
#include "core/result_name.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sent out of the adapters whose subnet holds the device's contact address
// (of every broadcast adapter when none does: a device with an address from
// elsewhere is heard on any of them), and by unicast to the contact address
// when that lies on none of their subnets (a device behind a router).
//
// The request names no serial: every device whose ninth word of the second
// text equals the one sent (an empty one included) takes the settings. So
// the answers of every serial are read, and another device's "taken" ends
// the command with OtherDevicesAnswered.
enum class NetworkConfigResult {
    // The device answered 1: it takes the settings at its next start.
    Taken = 0,
    // Serial 0 or a value that is not one word; nothing was sent.
    UnusableInput,
    NoSocket,
    NoNonBlockingMode,
    NoBroadcast,
    BindFailed,
    // Nothing could be sent: no adapter, or every send failed.
    SendFailed,
    ReceiveFailed,
    // No matching reply within ten seconds.
    NoReply,
    // The device answered -1: password wrong or needed.
    Refused,
    // The device answered 0.
    ChangeFailed,
    // Another device (another serial) took the settings too: the devices
    // that answered 1 now share the new settings. Nothing may go on as if
    // only one had moved.
    OtherDevicesAnswered,
};

const char* ToString(NetworkConfigResult result);

// One command-5 answer heard while waiting: the serial (as sent) and its
// outcome (1 taken, -1 refused, 0 failed).
struct NetworkConfigAnswer {
    std::int32_t serial = 0;
    wxString serialText;
    int outcome = 0;
};

// `answers` (may be null) receives every command-5 answer read, the device's
// own among them, in the order they came.
NetworkConfigResult SendNetworkConfig(const DeviceInfo& device,
                                      std::vector<NetworkConfigAnswer>* answers = nullptr);

// The other devices of `registry` that take a command 5 meant for `device`:
// the same ninth word of the second text (an empty word is the same as an
// empty word). In the registry's order.
std::vector<DeviceInfo> DevicesSharingCommandWord(DeviceSet& registry, const DeviceInfo& device);

// A value SendNetworkConfig sends: one word of 8-bit characters (blanks
// around it are allowed). Anything else is refused with UnusableInput.
bool IsNetworkConfigWord(const wxString& value);

wxString BuildNetworkConfigRequest(const DeviceInfo& device);
// Outcome of a reply for this serial: true with 1, -1 or 0 in *outcome when
// the datagram is a matching command-5 reply; false for anything else.
bool ParseNetworkConfigReply(const char* data, std::size_t length,
                             std::int32_t serial, int* outcome);
// The same for an answer of any serial: its serial in *serial (and as sent in
// *serialText, may be null).
bool ParseAnyNetworkConfigReply(const char* data, std::size_t length, std::int32_t* serial,
                                wxString* serialText, int* outcome);
