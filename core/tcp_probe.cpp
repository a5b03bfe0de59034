// TCP reachability probe: non-blocking connect, then wait until the server has
// said something. A port that merely accepts does not count as a server.
#include "core/tcp_probe.h"

#include "platform/net.h"

int ProbeTcpPort(const wxString& host, std::uint16_t port, int seconds) {
    platform::ScopedSocket socket(platform::OpenTcpSocket());
    if (socket.get() == platform::kInvalidSocket) return 1;

    // An unreadable host text becomes the "no address" value, as the classic
    // address conversion does; the connect to it then fails at once.
    std::uint32_t address = platform::kBroadcastAddress;
    if (!platform::ParseIPv4(host.mb_str(wxConvISO8859_1), &address))
        address = platform::kBroadcastAddress;

    if (!platform::SetNonBlocking(socket.get())) return 2;

    if (platform::Connect(socket.get(), address, port) == 0) return 0;
    if (platform::LastError() != platform::kErrWouldBlock) return 3;

    // Readability, not writability: the server must have sent its greeting
    // (or telnet negotiation) within the limit to count as present.
    platform::Readiness readiness;
    for (;;) {
        readiness = platform::Readiness();
        const platform::WaitResult wait =
            platform::WaitReadable(socket.get(), seconds * 1000, &readiness);
        if (wait == platform::WaitResult::Timeout) return 99;
        if (wait == platform::WaitResult::Ready) break;
        // A signal cut the wait short: wait again for the whole limit.
        if (platform::LastError() != platform::kErrInterrupted) return 4;
    }

    if (!readiness.readable) return 99;
    if (readiness.exceptional) return 6;
    if (platform::LastError() == platform::kErrConnectionReset) return 7;
    int pending = 0;
    if (!platform::PendingError(socket.get(), &pending)) return 8;
    // On Linux a refused connect makes the socket readable with ECONNREFUSED
    // pending, so it ends here with 9.
    if (pending != 0) return 9;
    return 0;
}
