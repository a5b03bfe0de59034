// Command 5: new network settings for one device, broadcast over UDP out of
// every adapter, and the wait for that device's answer.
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

bool ParseNetworkConfigReply(const char* data, std::size_t length, std::int32_t serial,
                             int* outcome) {
    std::size_t end = 0;
    while (end < length && data[end] != '\0') ++end;
    const wxString text(data, wxConvISO8859_1, end);
    wxStringTokenizer words(text, " \t\r\n\v\f", wxTOKEN_STRTOK);
    std::int32_t replySerial = 0;
    long command = 0;
    long result = 0;
    if (!words.HasMoreTokens() || !ParseSerial(words.GetNextToken(), &replySerial) ||
        replySerial != serial)
        return false;
    if (!words.HasMoreTokens() || !words.GetNextToken().ToLong(&command, 10) || command != 5)
        return false;
    if (!words.HasMoreTokens() || !words.GetNextToken().ToLong(&result, 10)) return false;
    if (result != 1 && result != -1 && result != 0) return false;
    *outcome = static_cast<int>(result);
    return true;
}

NetworkConfigResult SendNetworkConfig(const DeviceInfo& device) {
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
    // Out of every adapter, like the search: the device may sit in a subnet
    // of its own (that is when this command is needed) and the workstation
    // may have no route to it. A device found behind a router gets it by
    // unicast at the address it answered from.
    std::uint32_t contact = 0;
    if (platform::ParseIPv4(device.contactAddress.mb_str(wxConvISO8859_1), &contact) &&
        ParseSearchAddress(device.contactAddress, nullptr) == SearchAddressCheck::Usable &&
        !platform::OnAdapterSubnet(platform::BroadcastAdapters(), contact))
        exchange.destinations.push_back(contact);
    exchange.listen = kReplyWait;
    exchange.receiveBuffer = kReplyReceiveBuffer;
    exchange.broadcastRequired = true;
    int outcome = 0;
    bool replied = false;
    const wxString logDevice = LogDevice(device.serialText);
    session_log::Write(LogKind::NetworkCommand, logDevice,
                       "network settings sent: " + wxString(request.data(), wxConvISO8859_1,
                                                            request.size() - 1));
    const UdpExchangeResult exchanged =
        ExchangeDatagrams(exchange, [&](const char* data, std::size_t length) {
            replied = ParseNetworkConfigReply(data, length, device.serial, &outcome);
            if (replied)
                session_log::Write(LogKind::NetworkCommand, logDevice,
                                   wxString::Format("network settings answer: %d", outcome));
            return replied;
        });
    session_log::Write(LogKind::Result, logDevice,
                       wxString("network settings: ") + ToString(exchanged) +
                           (replied ? "" : ", no answer"));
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
    if (!replied) return NetworkConfigResult::NoReply;
    if (outcome == 1) return NetworkConfigResult::Taken;
    return outcome == -1 ? NetworkConfigResult::Refused : NetworkConfigResult::ChangeFailed;
}
