// The parts of the socket layer that are the same on every system, written
// over the primitives of net_posix.cpp and net_win.cpp.
#include "platform/net.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace platform {

// Strictly four decimal parts of 0 to 255 without leading zeros, as
// inet_pton takes them: not inet_addr's "10.1", octal or hexadecimal forms.
bool ParseIPv4(const char* text, std::uint32_t* addressNetworkOrder) {
    if (text == nullptr) return false;
    unsigned char bytes[4];
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        if (*p < '0' || *p > '9') return false;
        unsigned value = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits == 1 && value == 0) return false;
            value = value * 10 + static_cast<unsigned>(*p - '0');
            if (value > 255) return false;
        }
        bytes[part] = static_cast<unsigned char>(value);
    }
    if (*p != '\0') return false;
    // The bytes in the order they are written are the address in network order.
    std::memcpy(addressNetworkOrder, bytes, sizeof bytes);
    return true;
}

bool HostAnswersTcp(std::uint32_t addressNetworkOrder, const std::uint16_t* ports,
                    std::size_t count, int timeoutMs) {
    std::vector<Socket> pending;
    bool answered = false;
    for (std::size_t i = 0; i < count && !answered; ++i) {
        const Socket s = OpenTcpSocket();
        if (s == kInvalidSocket) continue;
        if (!SetNonBlocking(s)) {
            CloseSocket(s);
            continue;
        }
        if (Connect(s, addressNetworkOrder, ports[i]) == 0 ||
            LastError() == kErrConnectionRefused) {
            answered = true;
        } else if (LastError() == kErrWouldBlock) {
            pending.push_back(s);
            continue;
        }
        CloseSocket(s);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<ConnectState> states;
    while (!answered && !pending.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        states.resize(pending.size());
        const WaitResult wait =
            WaitConnects(pending.data(), pending.size(), static_cast<int>(left), states.data());
        if (wait == WaitResult::Failed && LastError() == kErrInterrupted) continue;
        if (wait != WaitResult::Ready) break;
        std::vector<Socket> still;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (states[i] == ConnectState::Pending) {
                still.push_back(pending[i]);
                continue;
            }
            if (states[i] != ConnectState::Failed) answered = true;
            CloseSocket(pending[i]);
        }
        pending.swap(still);
    }
    for (Socket s : pending) CloseSocket(s);
    return answered;
}

}  // namespace platform
