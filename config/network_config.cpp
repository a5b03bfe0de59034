// Command 5: new network settings for one device, broadcast over UDP, and the
// wait for that device's answer.
#include "config/network_config.h"

#include "core/protocol.h"
#include "platform/net.h"

#include <wx/tokenzr.h>

#include <string>

namespace {

// About ten seconds on a silent network; each unrelated datagram uses up one
// attempt without the pause.
constexpr int kReceiveAttempts = 1000;
constexpr unsigned kAttemptPauseMs = 10;
const char kCommandWord[] = "5";

enum Result {
    kTaken = 0,
    kUnusableInput = 1,
    kNoSocket = 2,
    kNoNonBlocking = 3,
    kNoBroadcast = 4,
    kNoBind = 5,
    kSendFailed = 6,
    kReceiveFailed = 7,
    kNoReply = 8,
    kRefused = 9,
    kChangeFailed = 10,
};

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
        if (c == 0 || c == '\r' || c == '\n' || c.GetValue() > 0xFF) return false;
    }
    for (wxUniChar c : trimmed) {
        if (IsBlank(c)) return false;
    }
    return true;
}

}  // namespace

bool IsNetworkConfigWord(const wxString& value) { return IsOneWord(value); }

wxString BuildNetworkConfigRequest(const DeviceInfo& device) {
    wxString text;
    text << device.extendedField9 << ' ' << kCommandWord << ' ' << (device.dhcp ? "1" : "0")
         << ' ' << device.ipAddress << ' ' << device.netmask << ' ' << device.gateway;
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

int SendNetworkConfig(const DeviceInfo& device) {
    if (device.serial == 0) return kUnusableInput;
    if (!IsOneWord(device.extendedField9) || !IsOneWord(device.ipAddress) ||
        !IsOneWord(device.netmask) || !IsOneWord(device.gateway))
        return kUnusableInput;

    // 8-bit text (every character was checked to have a byte), and the NUL
    // goes with it: the device reads a C string.
    std::string request;
    for (wxUniChar c : BuildNetworkConfigRequest(device)) request += static_cast<char>(c.GetValue());
    request += '\0';

    const platform::ScopedSocket socket(platform::OpenUdpSocket());
    const platform::Socket s = socket.get();
    if (s == platform::kInvalidSocket) return kNoSocket;
    if (!platform::SetNonBlocking(s)) return kNoNonBlocking;
    if (!platform::SetBroadcast(s)) return kNoBroadcast;
    if (!platform::BindAny(s, kProgramPort)) return kNoBind;
    if (platform::SendTo(s, request.data(), request.size(), platform::kBroadcastAddress,
                         kDeviceServicePort) != static_cast<long>(request.size()))
        return kSendFailed;

    char reply[kDatagramCapacity];
    for (int attempt = 0; attempt < kReceiveAttempts; ++attempt) {
        const long got = platform::ReceiveFrom(s, reply, sizeof reply);
        if (got < 0) {
            // A datagram longer than the buffer is an error like any other.
            if (platform::LastError() != platform::kErrWouldBlock) return kReceiveFailed;
            platform::SleepMs(kAttemptPauseMs);
            continue;
        }
        int outcome = 0;
        if (!ParseNetworkConfigReply(reply, static_cast<std::size_t>(got), device.serial,
                                     &outcome))
            continue;
        if (outcome == 1) return kTaken;
        return outcome == -1 ? kRefused : kChangeFailed;
    }
    return kNoReply;
}
