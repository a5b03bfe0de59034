// UDP device search and the workstation's own addresses.
#pragma once

#include "core/device_info.h"
#include "core/protocol.h"
#include "core/result_name.h"
#include "core/search_addresses.h"  // every search also reaches them
#include "core/workbench.h"

#include <wx/arrstr.h>

#include <cstddef>

// Sends the search request out of every adapter and to every search address,
// rebuilds `devices` from the answers of about one second, keeps or moves
// `selectedSerial` and looks for an FTP server on the workstation.
enum class SearchResult {
    // Done, with or without answers.
    Done = 0,
    NoSocket,
    NoNonBlockingMode,
    // Binding port 8003 failed: another program holds it.
    BindFailed,
    // A receive failed: the registry holds the answers read before.
    ReceiveFailed,
    NoAdapter,
    // Sending failed on every adapter and to every search address.
    SendFailed,
};

const char* ToString(SearchResult result);

// Fills bench.devices from the answers to a request sent to every adapter
// and to bench.searchAddresses, keeps bench.selectedSerial when that device
// answered (else the first one), and probes this workstation's FTP server
// (bench.localFtpServer*). bench.searchCompleted says whether it completed.
SearchResult SearchDevices(Workbench& bench);

// Reads one search answer (the received bytes, not terminated) into a fresh
// record. Returns false when the answer must be dropped. Pure: safe on any input.
bool ParseSearchAnswer(const char* data, std::size_t length, DeviceInfo* device);

void ListLocalAddresses(wxArrayString& list);
// The local addresses joined by ", ", or "-" when there are none.
wxString FormatLocalAddresses();
