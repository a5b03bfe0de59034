// Command 5: new network settings for one device, broadcast over UDP out of
// the adapters it can be on, and the wait for its answer and for the answers
// of any other device that took the settings too.
#include "config/network_config.h"
#include "core/session_log.h"
#include "core/latin1.h"

#include "core/search_addresses.h"
#include "core/udp_exchange.h"
#include "platform/local_addresses.h"
#include "platform/net.h"

#include <wx/tokenzr.h>

#include <chrono>
#include <ostream>
#include <string>

namespace {

// How long we wait for the device's reply after the request went out. A
// fixed time, not a count of reads: unrelated datagrams must not shorten it.
constexpr std::chrono::seconds kReplyWait{10};
// After the first answer, how long we still listen for more: every device
// that matches the request takes it from the same broadcast and answers at
// about the same time, so a second device that moved too is heard.
constexpr std::chrono::milliseconds kMoreAnswersWait{1000};
// Unrelated traffic may arrive in bursts; the reply must still find room.
constexpr int kReplyReceiveBuffer = 1024 * 1024;
const char kCommandWord[] = "5";
const char kNoAddressWord[] = "0.0.0.0";

bool IsBlank(wxUniChar c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The device splits the request at white space and takes the words by their
// position: a value with a blank inside would move every later word, and a
// NUL would end the text early. Such a value is not sent at all.
bool IsOneWord(const wxString& value) {
    wxString trimmed(value);
    trimmed.Trim(true).Trim(false);
    for (wxUniChar c : value) {
        if (c == 0 || c == '\r' || c == '\n' || !IsLatin1(c)) return false;
    }
    for (wxUniChar c : trimmed) {
        if (IsBlank(c)) return false;
    }
    return true;
}

}  // namespace

const char* ToString(NetworkConfigResult result) {
    switch (result) {
    case NetworkConfigResult::Taken: return "Taken";
    case NetworkConfigResult::UnusableInput: return "UnusableInput";
    case NetworkConfigResult::NoSocket: return "NoSocket";
    case NetworkConfigResult::NoNonBlockingMode: return "NoNonBlockingMode";
    case NetworkConfigResult::NoBroadcast: return "NoBroadcast";
    case NetworkConfigResult::BindFailed: return "BindFailed";
    case NetworkConfigResult::SendFailed: return "SendFailed";
    case NetworkConfigResult::ReceiveFailed: return "ReceiveFailed";
    case NetworkConfigResult::NoReply: return "NoReply";
    case NetworkConfigResult::Refused: return "Refused";
    case NetworkConfigResult::ChangeFailed: return "ChangeFailed";
    case NetworkConfigResult::OtherDevicesAnswered: return "OtherDevicesAnswered";
    }
    return "unknown";
}

bool IsNetworkConfigWord(const wxString& value) { return IsOneWord(value); }

// The device takes its words by position: an empty one would move the rest.
// 0.0.0.0 is what the device itself reports for "none" (no gateway).
static wxString AddressWord(const wxString& value) {
    wxString word(value);
    word.Trim(true).Trim(false);
    return word.empty() ? wxString(kNoAddressWord) : word;
}

wxString BuildNetworkConfigRequest(const DeviceInfo& device) {
    wxString text;
    text << device.extendedField9 << ' ' << kCommandWord << ' ' << (device.dhcp ? "1" : "0")
         << ' ' << AddressWord(device.ipAddress) << ' ' << AddressWord(device.netmask) << ' '
         << AddressWord(device.gateway);
    return text;
}

bool ParseAnyNetworkConfigReply(const char* data, std::size_t length, std::int32_t* serial,
                                wxString* serialText, int* outcome) {
    std::size_t end = 0;
    while (end < length && data[end] != '\0') ++end;
    const wxString text(data, wxConvISO8859_1, end);
    wxStringTokenizer words(text, " \t\r\n\v\f", wxTOKEN_STRTOK);
    std::int32_t replySerial = 0;
    long command = 0;
    long result = 0;
    if (!words.HasMoreTokens()) return false;
    const wxString serialWord = words.GetNextToken();
    // No device has serial 0 (the search drops it too).
    if (!ParseSerial(serialWord, &replySerial) || replySerial == 0) return false;
    if (!words.HasMoreTokens() || !words.GetNextToken().ToLong(&command, 10) || command != 5)
        return false;
    if (!words.HasMoreTokens() || !words.GetNextToken().ToLong(&result, 10)) return false;
    if (result != 1 && result != -1 && result != 0) return false;
    *serial = replySerial;
    if (serialText != nullptr) *serialText = serialWord;
    *outcome = static_cast<int>(result);
    return true;
}

bool ParseNetworkConfigReply(const char* data, std::size_t length, std::int32_t serial,
                             int* outcome) {
    std::int32_t replySerial = 0;
    int replyOutcome = 0;
    if (!ParseAnyNetworkConfigReply(data, length, &replySerial, nullptr, &replyOutcome) ||
        replySerial != serial)
        return false;
    *outcome = replyOutcome;
    return true;
}

std::vector<DeviceInfo> DevicesSharingCommandWord(DeviceSet& registry, const DeviceInfo& device) {
    std::vector<DeviceInfo> others;
    for (const DeviceInfo& other : registry) {
        if (other.serial != device.serial && other.extendedField9 == device.extendedField9)
            others.push_back(other);
    }
    return others;
}

NetworkConfigResult SendNetworkConfig(const DeviceInfo& device,
                                      std::vector<NetworkConfigAnswer>* answers) {
    if (answers != nullptr) answers->clear();
    if (device.serial == 0) return NetworkConfigResult::UnusableInput;
    if (!IsOneWord(device.extendedField9) || !IsOneWord(device.ipAddress) ||
        !IsOneWord(device.netmask) || !IsOneWord(device.gateway))
        return NetworkConfigResult::UnusableInput;

    // 8-bit text (every character was checked to have a byte), and the NUL
    // goes with it: the device reads a C string.
    std::string request;
    for (wxUniChar c : BuildNetworkConfigRequest(device)) request += static_cast<char>(c.GetValue());
    request += '\0';

    UdpExchange exchange;
    exchange.data = request.data();
    exchange.length = request.size();
    // Out of the adapter the device was heard on: every other network (Wi-Fi,
    // a VPN) may hold a device with the same first word. When that is not
    // known, out of the adapters whose subnet holds the device, or, for a
    // device whose address lies in no adapter's subnet (the case this
    // command is for), out of every adapter and by unicast too. A device that
    // a search address names (behind a router) gets it by unicast alone: no
    // broadcast of ours reaches it, only the devices beside us.
    std::uint32_t contact = 0;
    const bool contactKnown =
        platform::ParseIPv4(device.contactAddress.mb_str(wxConvISO8859_1), &contact) &&
        ParseSearchAddress(device.contactAddress, nullptr) == SearchAddressCheck::Usable;
    const std::vector<platform::BroadcastAdapter> adapters = platform::BroadcastAdapters();
    const bool onSubnet = contactKnown && platform::OnAdapterSubnet(adapters, contact);
    if (contactKnown && !onSubnet && !device.outsideLocalNetworks) {
        exchange.destinations.push_back(contact);
        exchange.unicastOnly = true;
    } else {
        // None chosen (the adapter went away since the search, or nothing is
        // known): out of every adapter.
        for (const platform::BroadcastAdapter& adapter : adapters) {
            const bool chosen = device.heardOnAdapter != 0
                                    ? adapter.index == device.heardOnAdapter
                                    : onSubnet && platform::OnAdapterSubnet({adapter}, contact);
            if (chosen) exchange.onlyAdapters.push_back(adapter.address);
        }
        if (contactKnown && !onSubnet) exchange.destinations.push_back(contact);
    }
    exchange.listen = kReplyWait;
    exchange.receiveBuffer = kReplyReceiveBuffer;
    exchange.broadcastRequired = true;
    auto endBy = std::chrono::steady_clock::time_point::max();
    exchange.endBy = &endBy;
    int outcome = 0;
    bool replied = false;
    bool otherTook = false;
    wxString tookIt;  // serials that answered 1, for the log
    const wxString logDevice = LogDevice(device.serialText);
    session_log::Write(LogKind::NetworkCommand, logDevice,
                       "network settings sent: " + wxString(request.data(), wxConvISO8859_1,
                                                            request.size() - 1));
    const UdpExchangeResult exchanged =
        ExchangeDatagrams(exchange, [&](const char* data, std::size_t length) {
            NetworkConfigAnswer answer;
            if (!ParseAnyNetworkConfigReply(data, length, &answer.serial, &answer.serialText,
                                            &answer.outcome))
                return false;
            if (answers != nullptr) answers->push_back(answer);
            if (answer.outcome == 1) tookIt << (tookIt.empty() ? "" : ", ") << answer.serialText;
            if (answer.serial == device.serial) {
                if (!replied) {
                    replied = true;
                    outcome = answer.outcome;
                }
                session_log::Write(LogKind::NetworkCommand, logDevice,
                                   wxString::Format("network settings answer: %d", answer.outcome));
            } else {
                session_log::Write(
                    LogKind::NetworkCommand, answer.serialText,
                    wxString::Format("network settings meant for %s answered by this device: %d",
                                     device.serialText, answer.outcome));
                if (answer.outcome == 1) otherTook = true;
            }
            // The first answer opens a short wait for more, then it ends.
            if (endBy == std::chrono::steady_clock::time_point::max())
                endBy = std::chrono::steady_clock::now() + kMoreAnswersWait;
            return false;
        });
    session_log::Write(LogKind::Result, logDevice,
                       wxString("network settings: ") + ToString(exchanged) +
                           (replied ? "" : ", no answer") +
                           (otherTook ? ", taken by another device too" : ""));
    if (otherTook)
        session_log::Write(LogKind::Result, logDevice,
                           "network settings taken by a device they were not meant for; "
                           "taken by: " + tookIt);
    switch (exchanged) {
    case UdpExchangeResult::Done: break;
    case UdpExchangeResult::NoSocket: return NetworkConfigResult::NoSocket;
    case UdpExchangeResult::NoNonBlockingMode: return NetworkConfigResult::NoNonBlockingMode;
    case UdpExchangeResult::NoBroadcast: return NetworkConfigResult::NoBroadcast;
    case UdpExchangeResult::BindFailed: return NetworkConfigResult::BindFailed;
    case UdpExchangeResult::NoAdapter:
    case UdpExchangeResult::SendFailed: return NetworkConfigResult::SendFailed;
    case UdpExchangeResult::ReceiveFailed: return NetworkConfigResult::ReceiveFailed;
    }
    if (otherTook) return NetworkConfigResult::OtherDevicesAnswered;
    if (!replied) return NetworkConfigResult::NoReply;
    if (outcome == 1) return NetworkConfigResult::Taken;
    return outcome == -1 ? NetworkConfigResult::Refused : NetworkConfigResult::ChangeFailed;
}
