// TCP reachability probe: non-blocking connect, then wait until the server has
// said something. A port that merely accepts does not count as a server.
#include "core/tcp_probe.h"

#include "core/cancel.h"
#include "core/session_log.h"
#include "platform/net.h"

#include <algorithm>
#include <chrono>
#include <ostream>

namespace {

// The wait is taken in slices so that a cancelled probe ends within one of
// them instead of at the end of its limit.
constexpr int kProbeSliceMs = 100;

}  // namespace

const char* ToString(ProbeResult result) {
    switch (result) {
    case ProbeResult::ServerAnswered: return "ServerAnswered";
    case ProbeResult::NoSocket: return "NoSocket";
    case ProbeResult::NoNonBlockingMode: return "NoNonBlockingMode";
    case ProbeResult::ConnectFailed: return "ConnectFailed";
    case ProbeResult::WaitFailed: return "WaitFailed";
    case ProbeResult::ReadableAndExceptional: return "ReadableAndExceptional";
    case ProbeResult::ConnectionReset: return "ConnectionReset";
    case ProbeResult::PendingErrorUnreadable: return "PendingErrorUnreadable";
    case ProbeResult::PendingError: return "PendingError";
    case ProbeResult::NoAnswer: return "NoAnswer";
    }
    return "unknown";
}

namespace {
ProbeResult ProbeSteps(const wxString& host, std::uint16_t port, int seconds);
}  // namespace

ProbeResult ProbeTcpPort(const wxString& host, std::uint16_t port, int seconds) {
    const ProbeResult result = ProbeSteps(host, port, seconds);
    session_log::Write(LogKind::Connect, LogDevice(host),
                       wxString::Format("probe %s:%u: %s", host, static_cast<unsigned>(port),
                                        ToString(result)));
    return result;
}

namespace {

// ProbeTcpPort without its log line.
ProbeResult ProbeSteps(const wxString& host, std::uint16_t port, int seconds) {
    platform::ScopedSocket socket(platform::OpenTcpSocket());
    if (socket.get() == platform::kInvalidSocket) return ProbeResult::NoSocket;

    // An unreadable host text becomes the "no address" value, as the classic
    // address conversion does; the connect to it then fails at once.
    std::uint32_t address = platform::kBroadcastAddress;
    if (!platform::ParseIPv4(host.mb_str(wxConvISO8859_1), &address))
        address = platform::kBroadcastAddress;

    if (!platform::SetNonBlocking(socket.get())) return ProbeResult::NoNonBlockingMode;

    if (platform::Connect(socket.get(), address, port) == 0) return ProbeResult::ServerAnswered;
    if (platform::LastError() != platform::kErrWouldBlock) return ProbeResult::ConnectFailed;

    // Readability, not writability: the server must have sent its greeting
    // (or telnet negotiation) within the limit to count as present.
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    platform::Readiness readiness;
    for (;;) {
        readiness = platform::Readiness();
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - Clock::now()).count();
        const int slice = static_cast<int>(std::max<long long>(0, std::min<long long>(left, kProbeSliceMs)));
        const platform::WaitResult wait = platform::WaitReadable(socket.get(), slice, &readiness);
        if (wait == platform::WaitResult::Ready) break;
        if (wait == platform::WaitResult::Timeout) {
            if (CancelRequested() || Clock::now() >= deadline) return ProbeResult::NoAnswer;
            continue;
        }
        // A signal cut the wait short: wait again for the whole limit.
        if (platform::LastError() != platform::kErrInterrupted) return ProbeResult::WaitFailed;
        deadline = Clock::now() + std::chrono::seconds(seconds);
    }

    if (!readiness.readable) return ProbeResult::NoAnswer;
    if (readiness.exceptional) return ProbeResult::ReadableAndExceptional;
    if (platform::LastError() == platform::kErrConnectionReset) return ProbeResult::ConnectionReset;
    int pending = 0;
    if (!platform::PendingError(socket.get(), &pending)) return ProbeResult::PendingErrorUnreadable;
    // On Linux a refused connect makes the socket readable with ECONNREFUSED
    // pending, so it ends here with PendingError.
    if (pending != 0) return ProbeResult::PendingError;
    return ProbeResult::ServerAnswered;
}

}  // namespace
