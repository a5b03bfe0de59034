// UDP device search: the request broadcast out of every adapter and sent to
// every search address, about a second of listening after the last one, the
// registry rebuilt from the answers, then a look for an FTP server on the
// workstation's own addresses.
//
// A plain send to 255.255.255.255 follows the routing table: with no default
// route (a static address on an isolated machine network) it fails, and with
// the default route on another adapter (office network, Wi-Fi) it leaves
// where no device listens. So the request goes out of each adapter by name.
#include "device/device_search.h"

#include "core/protocol.h"
#include "core/tcp_probe.h"
#include "platform/local_addresses.h"
#include "platform/net.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>

namespace {

// The request is the text "0 1" and its terminating zero byte.
constexpr char kSearchRequest[] = "0 1";
constexpr std::size_t kSearchRequestLength = sizeof kSearchRequest;  // with the zero
// Answers are read for this long after the last request went out.
constexpr std::chrono::milliseconds kListenAfterLastRequest{1000};
// Room for a burst of about a thousand answers while the reader catches up.
constexpr int kSearchReceiveBuffer = 2 * 1024 * 1024;
constexpr std::size_t kFirstTextWords = 6;
constexpr std::size_t kSecondTextWords = 10;

// Addresses travel in network order; the subnet arithmetic wants numbers.
std::uint32_t FromNetworkOrder(std::uint32_t value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint32_t ToNetworkOrder(std::uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    std::uint32_t result = 0;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

bool IsWhiteSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Splits [begin, end) into at most maxWords words; absent words stay empty.
// Bytes are 8-bit characters, taken one to one.
void SplitWords(const char* begin, const char* end, std::size_t maxWords,
                wxString* words) {
    const char* p = begin;
    for (std::size_t i = 0; i < maxWords; ++i) {
        while (p < end && IsWhiteSpace(static_cast<unsigned char>(*p))) ++p;
        if (p == end) return;
        const char* wordBegin = p;
        while (p < end && !IsWhiteSpace(static_cast<unsigned char>(*p))) ++p;
        words[i] = wxString(wordBegin, wxConvISO8859_1, static_cast<std::size_t>(p - wordBegin));
    }
}

// The DHCP word is a whole decimal integer; only 0 and 1 let the reading go on.
bool ReadDhcpWord(const wxString& word, bool* dhcp) {
    long value = 0;
    if (word.empty() || !word.ToLong(&value, 10)) return false;
    if (value != 0 && value != 1) return false;
    *dhcp = value == 1;
    return true;
}

// Where a device can be: not "this network" (0/8), loopback, multicast, the
// reserved range or the limited broadcast. Link-local addresses stay: a
// device whose DHCP failed takes one and has to be found to be re-addressed.
bool IsUnicastHost(std::uint32_t host) {
    const unsigned first = host >> 24;
    return first != 0 && first != 127 && first < 224;
}

// A search answer's address is where the connection test sends the FTP and
// shell passwords: it must be a dotted quad of a host that can be a device.
bool IsDeviceAddress(const wxString& text) {
    std::uint32_t address = 0;
    return platform::ParseIPv4(text.mb_str(wxConvISO8859_1), &address) &&
           IsUnicastHost(FromNetworkOrder(address));
}

}  // namespace

bool ParseSearchAnswer(const char* data, std::size_t length, DeviceInfo* device) {
    *device = DeviceInfo();
    if (data == nullptr) return false;
    const char* const end = data + length;
    // The first text ends at the first zero byte or at the end of the datagram.
    const char* firstEnd = static_cast<const char*>(std::memchr(data, '\0', length));
    if (firstEnd == nullptr) firstEnd = end;

    wxString words[kFirstTextWords];
    SplitWords(data, firstEnd, kFirstTextWords, words);

    device->serialText = words[0];
    if (!ParseSerial(device->serialText, &device->serial)) return false;
    if (ReadDhcpWord(words[1], &device->dhcp)) {
        device->ipAddress = words[2];
        device->contactAddress = words[2];
        device->netmask = words[3];
        device->gateway = words[4];
        device->name = words[5];
    }
    if (device->serial == 0 || device->serialText.empty() || device->ipAddress.empty() ||
        device->name.empty() || !IsDeviceAddress(device->ipAddress))
        return false;

    // Bytes after the first zero byte form the second text, up to the next zero.
    if (firstEnd < end && firstEnd + 1 < end) {
        const char* secondBegin = firstEnd + 1;
        const char* secondEnd = static_cast<const char*>(
            std::memchr(secondBegin, '\0', static_cast<std::size_t>(end - secondBegin)));
        if (secondEnd == nullptr) secondEnd = end;
        wxString extended[kSecondTextWords];
        SplitWords(secondBegin, secondEnd, kSecondTextWords, extended);
        device->extendedField1 = extended[0];
        device->extendedField2 = extended[1];
        device->extendedField3 = extended[2];
        device->extendedField4 = extended[3];
        device->extendedField5 = extended[4];
        device->extendedField6 = extended[5];
        device->extendedField7 = extended[6];
        device->extendedField8 = extended[7];
        device->extendedField9 = extended[8];
        device->extendedField10 = extended[9];
    }
    return true;
}

bool searchCompleted = false;
wxArrayString searchAddresses;

SearchAddressCheck ParseSearchAddress(const wxString& text, std::uint32_t* destination) {
    wxString entry(text);
    entry.Trim(true).Trim(false);
    wxString addressText = entry;
    long prefix = 32;
    const int slash = entry.Find('/');
    if (slash != wxNOT_FOUND) {
        addressText = entry.Left(static_cast<std::size_t>(slash));
        const wxString prefixText = entry.Mid(static_cast<std::size_t>(slash) + 1);
        // One or two digits, no sign.
        if (prefixText.empty() || prefixText.length() > 2) return SearchAddressCheck::BadPrefix;
        for (wxUniChar c : prefixText) {
            if (c < '0' || c > '9') return SearchAddressCheck::BadPrefix;
        }
        if (!prefixText.ToLong(&prefix, 10)) return SearchAddressCheck::BadPrefix;
        // Below /8 the "subnet" would be a good part of the internet; /31 and
        // /32 have no broadcast address of their own (/32 is one address).
        if (prefix < kSmallestSearchPrefix || prefix == 31 || prefix > 32)
            return SearchAddressCheck::BadPrefix;
    }
    // Four decimal numbers and three dots, nothing else: inet_pton alone
    // would also take what a typing slip makes of an address.
    if (addressText.empty() || addressText.length() > 15) return SearchAddressCheck::NotAnAddress;
    int dots = 0;
    for (wxUniChar c : addressText) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return SearchAddressCheck::NotAnAddress;
    }
    std::uint32_t address = 0;
    if (dots != 3 || !platform::ParseIPv4(addressText.mb_str(wxConvISO8859_1), &address))
        return SearchAddressCheck::NotAnAddress;
    const std::uint32_t host = FromNetworkOrder(address);
    // The limited broadcast goes out on every adapter anyway.
    if (!IsUnicastHost(host)) return SearchAddressCheck::NotUsable;
    std::uint32_t target = host;
    if (prefix < 32) {
        const std::uint32_t mask = 0xFFFFFFFFu << (32 - prefix);
        target = (host & mask) | ~mask;
    }
    if (destination != nullptr) *destination = ToNetworkOrder(target);
    return SearchAddressCheck::Usable;
}

namespace {

// Sends one request through every broadcast adapter (to 255.255.255.255 out of
// that adapter, whatever the routes say) and to every extra destination.
// Returns how many sends worked.
int SendEverywhere(platform::Socket socket, const char* data, std::size_t length,
                   const std::vector<platform::BroadcastAdapter>& adapters,
                   const std::vector<std::uint32_t>& destinations) {
    int sent = 0;
    for (const platform::BroadcastAdapter& adapter : adapters) {
        if (platform::SendVia(socket, data, length, adapter.index, adapter.address,
                              platform::kBroadcastAddress, kDeviceServicePort) ==
            static_cast<long>(length))
            ++sent;
    }
    for (std::uint32_t destination : destinations) {
        if (platform::SendTo(socket, data, length, destination, kDeviceServicePort) ==
            static_cast<long>(length))
            ++sent;
    }
    return sent;
}

}  // namespace

std::vector<std::uint32_t> SearchDestinations() {
    std::vector<std::uint32_t> result;
    for (const wxString& entry : searchAddresses) {
        std::uint32_t destination = 0;
        if (ParseSearchAddress(entry, &destination) != SearchAddressCheck::Usable) continue;
        if (std::find(result.begin(), result.end(), destination) == result.end())
            result.push_back(destination);
    }
    return result;
}

int SendDeviceRequest(platform::Socket socket, const char* data, std::size_t length,
                      const std::vector<std::uint32_t>& destinations) {
    const std::vector<platform::BroadcastAdapter> adapters = platform::BroadcastAdapters();
    if (adapters.empty() && destinations.empty()) return kRequestNoAdapter;
    const int sent = SendEverywhere(socket, data, length, adapters, destinations);
    if (sent > 0) return sent;
    return adapters.empty() ? kRequestNoAdapter : kRequestSendFailed;
}

const char* ToString(SearchResult result) {
    switch (result) {
    case SearchResult::Done: return "Done";
    case SearchResult::NoSocket: return "NoSocket";
    case SearchResult::NoNonBlockingMode: return "NoNonBlockingMode";
    case SearchResult::BindFailed: return "BindFailed";
    case SearchResult::ReceiveFailed: return "ReceiveFailed";
    case SearchResult::NoAdapter: return "NoAdapter";
    case SearchResult::SendFailed: return "SendFailed";
    }
    return "unknown";
}

SearchResult SearchDevices() {
    devices.Clear();
    searchCompleted = false;
    const std::int32_t previousSerial = selectedSerial;
    selectedSerial = 0;

    {
        platform::ScopedSocket socket(platform::OpenUdpSocket());
        if (socket.get() == platform::kInvalidSocket) return SearchResult::NoSocket;
        if (!platform::SetNonBlocking(socket.get())) return SearchResult::NoNonBlockingMode;
        platform::SetBroadcast(socket.get());  // a failure shows as a failed send
        platform::SetReceiveBuffer(socket.get(), kSearchReceiveBuffer);  // best effort
        if (!platform::BindAny(socket.get(), kProgramPort)) return SearchResult::BindFailed;
        const int sent = SendDeviceRequest(socket.get(), kSearchRequest, kSearchRequestLength,
                                           SearchDestinations());
        if (sent == kRequestNoAdapter) return SearchResult::NoAdapter;
        if (sent == kRequestSendFailed) return SearchResult::SendFailed;

        // Listen for a fixed time after the last request, however many
        // answers come: a count of reads would let a plant with many devices,
        // or a burst of junk, end the search before the real answers are in.
        const auto deadline = std::chrono::steady_clock::now() + kListenAfterLastRequest;
        char buffer[kDatagramCapacity + 1];
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) break;
            const long n = platform::ReceiveFrom(socket.get(), buffer, kDatagramCapacity);
            if (n >= 0) {
                buffer[n] = '\0';
                DeviceInfo device;
                if (ParseSearchAnswer(buffer, static_cast<std::size_t>(n), &device))
                    devices.Insert(device);  // a serial already present keeps its first record
                continue;
            }
            const int error = platform::LastError();
            // One oversized datagram is outside input like any other: it is
            // dropped (the read consumed it) and the search goes on. A reset
            // is the socket library's report of an unreachable earlier
            // destination, not a fault of this socket.
            if (error == platform::kErrMessageTooLong || error == platform::kErrConnectionReset ||
                error == platform::kErrInterrupted)
                continue;
            if (error != platform::kErrWouldBlock) return SearchResult::ReceiveFailed;
            const auto remaining =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            platform::Readiness readiness;
            platform::WaitReadable(socket.get(), static_cast<int>(remaining) + 1, &readiness);
        }
    }

    if (!devices.IsEmpty()) {
        selectedSerial = devices.Find(previousSerial) != nullptr ? previousSerial
                                                                  : devices.begin()->serial;
    }

    wxArrayString addresses;
    ListLocalAddresses(addresses);
    localFtpServerAddress.clear();
    for (const wxString& address : addresses) {
        if (ProbeTcpPort(address, kFtpPort, kProbeSeconds) == ProbeResult::ServerAnswered) {
            localFtpServerAddress = address;
            break;
        }
    }
    localFtpServerFound = !localFtpServerAddress.empty();
    searchCompleted = true;
    return SearchResult::Done;
}

void ListLocalAddresses(wxArrayString& list) {
    list.Clear();
    for (const std::string& address : platform::EthernetIPv4Addresses()) {
        // The platform layer already leaves these out; the probe must never
        // reach them whatever it returns.
        if (address == "127.0.0.1" || address == "0.0.0.0") continue;
        list.Add(wxString(address.c_str(), wxConvISO8859_1));
    }
}

wxString FormatLocalAddresses() {
    wxArrayString list;
    ListLocalAddresses(list);
    if (list.IsEmpty()) return "-";
    wxString text;
    for (const wxString& address : list) {
        if (!text.empty()) text += ", ";
        text += address;
    }
    return text;
}
