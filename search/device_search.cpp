// UDP device search: the request broadcast out of every adapter and sent to
// every search address, about a second of listening after the last one, the
// registry rebuilt from the answers, then a look for an FTP server on the
// workstation's own addresses.
#include "search/device_search.h"

#include "core/local_networks.h"
#include "core/protocol.h"
#include "core/search_addresses.h"
#include "core/session_log.h"
#include "core/tcp_probe.h"
#include "core/udp_exchange.h"
#include "platform/local_addresses.h"
#include "platform/net.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <utility>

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

// A search answer's address is where the connection test sends the FTP and
// shell passwords: it must be a dotted quad of a host that can be a device.
bool IsDeviceAddress(const wxString& text) {
    std::uint32_t address = 0;
    return platform::ParseIPv4(text.mb_str(wxConvISO8859_1), &address) &&
           CanBeDeviceAddress(address);
}

// What a search hears besides one answer per device: datagrams that are no
// answer (any host on the network can send them) and answers repeating a
// serial already heard. One line per kind and sender at the end of the
// search, with a count and the first one's bytes, instead of a line each: a
// burst of them would push the whole session log out of its files.
class StrayDatagrams {
public:
    enum Kind { kNoAnswer, kRepeatedSerial };

    void Count(Kind kind, std::uint32_t sender, const char* data, std::size_t length) {
        const auto key = std::make_pair(static_cast<int>(kind), sender);
        auto found = tally_.find(key);
        if (found == tally_.end()) {
            if (tally_.size() == kSendersNamed) {
                ++others_;
                return;
            }
            found = tally_.emplace(key, Tally{0, wxString(data, wxConvISO8859_1,
                                                          std::min(length, kSampleBytes))})
                        .first;
        }
        ++found->second.count;
    }

    void WriteToLog() const {
        for (const auto& [key, tally] : tally_) {
            const wxString sender = Dotted(key.second);
            session_log::Write(
                LogKind::Search, sender,
                key.first == kNoAnswer
                    ? wxString::Format("%zu datagrams that are no answer from %s, the first: ",
                                       tally.count, sender) +
                          tally.first
                    : wxString::Format("%zu answers from %s repeating a serial already heard, "
                                       "the first: ",
                                       tally.count, sender) +
                          tally.first);
        }
        if (others_ > 0)
            session_log::Write(LogKind::Search, wxString(),
                               wxString::Format("%zu more datagrams that are no answer or repeat "
                                                "one, from other senders",
                                                others_));
    }

private:
    // Senders named one by one; beyond them only a count.
    static constexpr std::size_t kSendersNamed = 32;
    // Of the first datagram of each, this much is shown (escaped by the log).
    static constexpr std::size_t kSampleBytes = 64;

    struct Tally {
        std::size_t count;
        wxString first;
    };

    static wxString Dotted(std::uint32_t networkOrder) {
        unsigned char b[4];
        std::memcpy(b, &networkOrder, sizeof b);
        return wxString::Format("%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    }

    std::map<std::pair<int, std::uint32_t>, Tally> tally_;
    std::size_t others_ = 0;
};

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

SearchResult SearchDevices(Workbench& bench) {
    DeviceSet& devices = bench.devices;
    devices.Clear();
    bench.searchCompleted = false;
    const std::int32_t previousSerial = bench.selectedSerial;
    bench.selectedSerial = 0;

    UdpExchange exchange;
    exchange.data = kSearchRequest;
    exchange.length = kSearchRequestLength;
    exchange.destinations = SearchDestinations(bench.searchAddresses);
    // Listen for a fixed time after the last request, however many answers
    // come: a count of reads would let a plant with many devices, or a burst
    // of junk, end the search before the real answers are in.
    exchange.listen = kListenAfterLastRequest;
    exchange.receiveBuffer = kSearchReceiveBuffer;
    unsigned arrival = 0;  // command 5 goes back out of the adapter an answer came in on
    exchange.arrivalAdapter = &arrival;
    session_log::Write(LogKind::Search, wxString(),
                       wxString::Format("search request to every adapter and %zu addresses",
                                        exchange.destinations.size()));
    StrayDatagrams strays;
    const UdpExchangeResult exchanged = ExchangeDatagramsFrom(
        exchange,
        [&strays, &arrival, &devices](const char* data, std::size_t length,
                                      std::uint32_t sender) {
            DeviceInfo device;
            if (!ParseSearchAnswer(data, length, &device)) {
                strays.Count(StrayDatagrams::kNoAnswer, sender, data, length);
                return false;
            }
            device.heardOnAdapter = arrival;
            if (devices.Insert(device)) {
                session_log::Write(LogKind::Search, device.serialText,
                                   wxString::Format("answer: %s %s mask %s gateway %s dhcp %d",
                                                    device.name, device.ipAddress, device.netmask,
                                                    device.gateway, device.dhcp ? 1 : 0));
            } else {
                // A serial already present keeps its first record.
                strays.Count(StrayDatagrams::kRepeatedSerial, sender, data, length);
            }
            return false;
        });
    strays.WriteToLog();
    session_log::Write(LogKind::Result, wxString(),
                       wxString::Format("search: %s, %zu devices", ToString(exchanged),
                                        static_cast<std::size_t>(devices.Count())));
    switch (exchanged) {
    case UdpExchangeResult::Done: break;
    case UdpExchangeResult::NoSocket: return SearchResult::NoSocket;
    case UdpExchangeResult::NoNonBlockingMode: return SearchResult::NoNonBlockingMode;
    // Not asked for: a socket that cannot broadcast shows as failed sends.
    case UdpExchangeResult::NoBroadcast: return SearchResult::SendFailed;
    case UdpExchangeResult::BindFailed: return SearchResult::BindFailed;
    case UdpExchangeResult::NoAdapter: return SearchResult::NoAdapter;
    case UdpExchangeResult::SendFailed: return SearchResult::SendFailed;
    case UdpExchangeResult::ReceiveFailed: return SearchResult::ReceiveFailed;
    }

    // Which answers came from outside this computer's networks: the list
    // says so, and the connection test does not try what cannot work.
    MarkDevicesOutsideLocalNetworks(devices, platform::BroadcastAdapters(),
                                    bench.searchAddresses);
    // Devices that answered with one address (new units with the factory
    // address): the search tells them apart by serial, nothing else can.
    MarkDevicesSharingAddress(devices);
    for (const DeviceInfo& device : devices) {
        if (device.addressSharedWith > 0)
            session_log::Write(LogKind::Search, device.serialText,
                               wxString::Format("answered with %s as %u other devices did: "
                                                "not tested, a connection there reaches any "
                                                "one of them",
                                                device.contactAddress, device.addressSharedWith));
    }

    if (!devices.IsEmpty()) {
        bench.selectedSerial = devices.Find(previousSerial) != nullptr ? previousSerial
                                                                        : devices.begin()->serial;
    }

    wxArrayString addresses;
    ListLocalAddresses(addresses);
    bench.localFtpServerAddress.clear();
    for (const wxString& address : addresses) {
        if (ProbeTcpPort(address, kFtpPort, kProbeSeconds) == ProbeResult::ServerAnswered) {
            bench.localFtpServerAddress = address;
            break;
        }
    }
    bench.localFtpServerFound = !bench.localFtpServerAddress.empty();
    session_log::Write(LogKind::Result, wxString(),
                       bench.localFtpServerFound
                           ? "FTP server on this workstation at " + bench.localFtpServerAddress
                           : wxString("no FTP server on this workstation"));
    bench.searchCompleted = true;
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
