// UDP device search and the workstation's own addresses.
#pragma once

#include "core/device_info.h"
#include "core/protocol.h"

#include <wx/arrstr.h>

#include <cstddef>
#include <cstdint>


// Broadcasts the search request, rebuilds `devices` from the answers, keeps or
// moves `selectedSerial` and looks for an FTP server on the workstation.
// 0 done; 1 socket; 2 non-blocking mode; 3 bind or send; 4 receive error.
int SearchDevices();

// Reads one search answer (the received bytes, not terminated) into a fresh
// record. Returns false when the answer must be dropped. Pure: safe on any input.
bool ParseSearchAnswer(const char* data, std::size_t length, DeviceInfo* device);

void ListLocalAddresses(wxArrayString& list);
// The local addresses joined by ", ", or "-" when there are none.
wxString FormatLocalAddresses();
