// Command 5: new network settings for one device over UDP.
#pragma once

#include "core/device_info.h"
#include "core/result_name.h"

#include <cstddef>

// Sent out of every broadcast adapter, and by unicast to the device's contact
// address when that lies on none of their subnets (a device behind a router).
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
};

const char* ToString(NetworkConfigResult result);

NetworkConfigResult SendNetworkConfig(const DeviceInfo& device);

// A value SendNetworkConfig sends: one word of 8-bit characters (blanks
// around it are allowed). Anything else is refused with UnusableInput.
bool IsNetworkConfigWord(const wxString& value);

wxString BuildNetworkConfigRequest(const DeviceInfo& device);
// Outcome of a reply for this serial: true with 1, -1 or 0 in *outcome when
// the datagram is a matching command-5 reply; false for anything else.
bool ParseNetworkConfigReply(const char* data, std::size_t length,
                             std::int32_t serial, int* outcome);
