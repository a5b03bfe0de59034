// UDP device search and the workstation's own addresses.
#pragma once

#include "core/device_info.h"
#include "core/protocol.h"
#include "core/result_name.h"
#include "platform/net.h"

#include <wx/arrstr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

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

SearchResult SearchDevices();

// True after a search that completed (whether or not anybody answered);
// false before the first search and after a failed one.
extern bool searchCompleted;

// Reads one search answer (the received bytes, not terminated) into a fresh
// record. Returns false when the answer must be dropped. Pure: safe on any input.
bool ParseSearchAnswer(const char* data, std::size_t length, DeviceInfo* device);

void ListLocalAddresses(wxArrayString& list);
// The local addresses joined by ", ", or "-" when there are none.
wxString FormatLocalAddresses();

// --- search addresses ---------------------------------------------------------
// Devices behind a router never hear a broadcast: the technician lists their
// addresses ("10.4.0.20") or subnets ("10.4.0.0/24") and every search also
// goes there, by unicast to an address and to a subnet's broadcast address.

// The list the searches use (loaded from and saved to the settings file by
// the application). Entries that do not parse are skipped.
extern wxArrayString searchAddresses;

enum class SearchAddressCheck { Usable, NotAnAddress, BadPrefix, NotUsable };
// Smallest prefix length accepted for a subnet entry.
constexpr long kSmallestSearchPrefix = 8;
// Checks one entry; when usable, *destination (may be null) receives where
// the request goes, in network order.
SearchAddressCheck ParseSearchAddress(const wxString& text, std::uint32_t* destination);
// Destinations of the usable entries of `searchAddresses`, each once.
std::vector<std::uint32_t> SearchDestinations();

// Shared by the search and command 5: sends one request out of every
// broadcast adapter and to each of `destinations`. Returns how many sends
// worked (> 0), or one of these when none did.
constexpr int kRequestNoAdapter = -1;
constexpr int kRequestSendFailed = -2;
int SendDeviceRequest(platform::Socket socket, const char* data, std::size_t length,
                      const std::vector<std::uint32_t>& destinations);
