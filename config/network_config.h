// Command 5: new network settings for one device over UDP.
#pragma once

#include "core/device_info.h"

#include <cstddef>

// Sent out of every broadcast adapter, and by unicast to the device's contact
// address when that lies on none of their subnets (a device behind a router).
// 0 taken; 1 serial 0 or unusable values; 2-5 socket steps; 6 nothing could be
// sent (no adapter, every send failed); 7 receive error; 8 no reply within
// ten seconds; 9 refused (password); 10 change failed.
int SendNetworkConfig(const DeviceInfo& device);

// A value SendNetworkConfig sends: one word of 8-bit characters (blanks
// around it are allowed). Anything else is refused with result 1.
bool IsNetworkConfigWord(const wxString& value);

wxString BuildNetworkConfigRequest(const DeviceInfo& device);
// Outcome of a reply for this serial: true with 1, -1 or 0 in *outcome when
// the datagram is a matching command-5 reply; false for anything else.
bool ParseNetworkConfigReply(const char* data, std::size_t length,
                             std::int32_t serial, int* outcome);
