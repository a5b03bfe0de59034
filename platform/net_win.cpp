// Windows Sockets implementation of the socket layer.
//
// The result codes of net.h are the Windows Sockets error numbers, so most
// errors pass through as WSAGetLastError() reports them; the switch below only
// names the ones the protocol code tests for.
#include "platform/net.h"

#include <io.h>
#include <algorithm>
#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <mswsock.h>
#include <windows.h>
#include <iphlpapi.h>

#include <chrono>
#include <climits>
#include <cstring>

namespace platform {
namespace {

thread_local int lastError = kErrNone;

// From the Windows SDK's mstcpip.h; MinGW-w64's headers lack it.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

int MapWsaError(int e) {
    switch (e) {
    case 0: return kErrNone;
    case WSAEINTR: return kErrInterrupted;
    case WSAEWOULDBLOCK: return kErrWouldBlock;
    case WSAEMSGSIZE: return kErrMessageTooLong;
    case WSAECONNRESET: return kErrConnectionReset;
    case WSAECONNREFUSED: return kErrConnectionRefused;
    // Every other Windows Sockets error is already a number from 10000 up,
    // as the POSIX side reports kErrOther + errno.
    default: return e >= kErrOther ? e : kErrOther + e;
    }
}

void Remember() { lastError = MapWsaError(::WSAGetLastError()); }

sockaddr_in MakeAddress(std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetworkOrder;
    return a;
}

Socket Open(int type) {
    const SOCKET s = ::socket(AF_INET, type, 0);
    if (s == INVALID_SOCKET) {
        Remember();
        return kInvalidSocket;
    }
    // A program started from Varimesh (a file opened after a download) must
    // not inherit the socket and keep port 8003 busy after Varimesh ended.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<Socket>(s);
}

}  // namespace

int StartSockets() {
    WSADATA data{};
    // Version 1.1 is all the protocol code needs; the library counts starts,
    // so the wxWidgets socket classes keep their own start independent of ours.
    return ::WSAStartup(0x0101, &data);
}

void CleanupSockets() { ::WSACleanup(); }

int LastError() { return lastError; }

Socket OpenUdpSocket() {
    const Socket s = Open(SOCK_DGRAM);
    if (s == kInvalidSocket) return s;
    // Windows reports an ICMP "port unreachable" for an earlier datagram as
    // WSAECONNRESET on the next recvfrom of a UDP socket. A search or a
    // network command would then end with a receive error although answers
    // may still come, so that report is switched off; POSIX sockets that are
    // not connected never see it.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(static_cast<SOCKET>(s), SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0,
               &returned, nullptr, nullptr);
    return s;
}

Socket OpenTcpSocket() { return Open(SOCK_STREAM); }

void CloseSocket(Socket s) {
    if (s != kInvalidSocket) ::closesocket(static_cast<SOCKET>(s));
}

void ShutdownSocket(Socket s) {
    if (s != kInvalidSocket) ::shutdown(static_cast<SOCKET>(s), SD_BOTH);
}

bool SetNonBlocking(Socket s) {
    u_long on = 1;
    if (::ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &on) == SOCKET_ERROR) {
        Remember();
        return false;
    }
    return true;
}

bool SetBroadcast(Socket s) {
    BOOL on = TRUE;
    if (::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_BROADCAST,
                     reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR) {
        Remember();
        return false;
    }
    return true;
}

bool BindAny(Socket s, std::uint16_t port) {
    // Without exclusive use, a later socket with SO_REUSEADDR could bind the
    // same port and take the answers meant for us; with it a second holder
    // fails as on POSIX. The option is a hardening only: where it is not
    // supported the bind goes on as before.
    BOOL exclusive = TRUE;
    ::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in a = MakeAddress(htonl(INADDR_ANY), port);
    if (::bind(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), sizeof a) ==
        SOCKET_ERROR) {
        Remember();
        return false;
    }
    return true;
}

bool SetReceiveBuffer(Socket s, int bytes) {
    if (::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_RCVBUF,
                     reinterpret_cast<const char*>(&bytes), sizeof bytes) == SOCKET_ERROR) {
        Remember();
        return false;
    }
    return true;
}

long SendTo(Socket s, const void* data, std::size_t length,
            std::uint32_t addressNetworkOrder, std::uint16_t port) {
    if (length > static_cast<std::size_t>(INT_MAX)) {
        lastError = kErrMessageTooLong;
        return -1;
    }
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    const int n = ::sendto(static_cast<SOCKET>(s), static_cast<const char*>(data),
                           static_cast<int>(length), 0, reinterpret_cast<sockaddr*>(&a),
                           sizeof a);
    if (n == SOCKET_ERROR) {
        Remember();
        return -1;
    }
    return n;
}

namespace {

// Sends one datagram from our own socket (so from its port, 8003) out of the
// adapter with this index: IP_UNICAST_IF makes the system take that adapter
// for this socket's sends, a limited broadcast among them, without a route
// of its own. The option is taken off again at once, so the next send
// follows the routes as before.
long SendFromOwnPortVia(SOCKET s, const void* data, std::size_t length, unsigned adapterIndex,
                        std::uint32_t addressNetworkOrder, std::uint16_t port) {
    // IPv4 wants the index in network order.
    DWORD index = htonl(static_cast<u_long>(adapterIndex));
    if (::setsockopt(s, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index),
                     sizeof index) == SOCKET_ERROR) {
        Remember();
        return -1;
    }
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    const int n = ::sendto(s, static_cast<const char*>(data), static_cast<int>(length), 0,
                           reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n == SOCKET_ERROR) Remember();
    DWORD none = 0;
    ::setsockopt(s, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&none),
                 sizeof none);
    return n == SOCKET_ERROR ? -1 : n;
}

}  // namespace

long SendVia(Socket s, const void* data, std::size_t length, unsigned adapterIndex,
             std::uint32_t sourceNetworkOrder, std::uint32_t addressNetworkOrder,
             std::uint16_t port) {
    // IP_PKTINFO through WSASendMsg names the adapter and the source address
    // of this one datagram, as on Linux: the request leaves from our own
    // socket, bound to port 8003 for the answers, through the adapter asked
    // for, whatever the routing table says. Where the system does not take
    // the adapter from it and finds no route of its own (Wine passes no
    // IP_PKTINFO on to Linux), the same socket names the adapter by
    // IP_UNICAST_IF for one more send. Never from a second socket: that one
    // would send from another port, and a device that answers the request's
    // source port would never be heard.
    if (length > static_cast<std::size_t>(INT_MAX)) {
        lastError = kErrMessageTooLong;
        return -1;
    }
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    WSABUF part{static_cast<ULONG>(length), static_cast<CHAR*>(const_cast<void*>(data))};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&a);
    message.namelen = sizeof a;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control.buf = control;
    message.Control.len = sizeof control;
    WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
    IN_PKTINFO info{};
    info.ipi_addr.s_addr = sourceNetworkOrder;
    info.ipi_ifindex = adapterIndex;
    std::memcpy(WSA_CMSG_DATA(header), &info, sizeof info);
    DWORD sent = 0;
    if (::WSASendMsg(static_cast<SOCKET>(s), &message, 0, &sent, nullptr, nullptr) !=
        SOCKET_ERROR)
        return static_cast<long>(sent);
    const int error = ::WSAGetLastError();
    if (error != WSAENETUNREACH && error != WSAEHOSTUNREACH) {
        lastError = MapWsaError(error);
        return -1;
    }
    return SendFromOwnPortVia(static_cast<SOCKET>(s), data, length, adapterIndex,
                              addressNetworkOrder, port);
}

long ReceiveFrom(Socket s, void* buffer, std::size_t capacity, std::uint32_t* sender) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int size = capacity > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                                    : static_cast<int>(capacity);
    // A datagram longer than the buffer fails with WSAEMSGSIZE and is
    // consumed, which is what the callers expect.
    const int n = ::recvfrom(static_cast<SOCKET>(s), static_cast<char*>(buffer), size, 0,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n == SOCKET_ERROR) {
        Remember();
        return -1;
    }
    if (sender != nullptr) *sender = from.sin_addr.s_addr;
    return n;
}

bool EnableArrivalAdapter(Socket s) {
    DWORD on = 1;
    if (::setsockopt(static_cast<SOCKET>(s), IPPROTO_IP, IP_PKTINFO,
                     reinterpret_cast<const char*>(&on), sizeof on) == SOCKET_ERROR) {
        Remember();
        return false;
    }
    return true;
}

namespace {

// WSARecvMsg is reached through a pointer the provider hands out; the one
// provider of IPv4 datagram sockets hands out the same one for every socket.
LPFN_WSARECVMSG LookUpRecvMsg(SOCKET s) {
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG function = nullptr;
    DWORD returned = 0;
    if (::WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &function,
                   sizeof function, &returned, nullptr, nullptr) == SOCKET_ERROR)
        return nullptr;
    return function;
}

}  // namespace

long ReceiveFromVia(Socket s, void* buffer, std::size_t capacity, unsigned* adapterIndex,
                    std::uint32_t* sender) {
    *adapterIndex = 0;
    static const LPFN_WSARECVMSG recvMsg = LookUpRecvMsg(static_cast<SOCKET>(s));
    if (recvMsg == nullptr) return ReceiveFrom(s, buffer, capacity, sender);
    sockaddr_in from{};
    const ULONG size = capacity > static_cast<std::size_t>(INT_MAX)
                           ? static_cast<ULONG>(INT_MAX)
                           : static_cast<ULONG>(capacity);
    WSABUF part{size, static_cast<CHAR*>(buffer)};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&from);
    message.namelen = sizeof from;
    message.lpBuffers = &part;
    message.dwBufferCount = 1;
    message.Control.buf = control;
    message.Control.len = sizeof control;
    DWORD received = 0;
    // A datagram longer than the buffer fails with WSAEMSGSIZE and is
    // consumed, as with recvfrom.
    if (recvMsg(static_cast<SOCKET>(s), &message, &received, nullptr, nullptr) ==
        SOCKET_ERROR) {
        Remember();
        return -1;
    }
    if (sender != nullptr) *sender = from.sin_addr.s_addr;
    for (WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message); header != nullptr;
         header = WSA_CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
        IN_PKTINFO info{};
        std::memcpy(&info, WSA_CMSG_DATA(header), sizeof info);
        *adapterIndex = static_cast<unsigned>(info.ipi_ifindex);
    }
    return static_cast<long>(received);
}

int Connect(Socket s, std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    if (::connect(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return 0;
    Remember();
    return -1;
}

WaitResult WaitReadable(Socket s, int timeoutMs, Readiness* readiness) {
    fd_set readSet;
    fd_set exceptSet;
    FD_ZERO(&readSet);
    FD_SET(static_cast<SOCKET>(s), &readSet);
    exceptSet = readSet;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // The first argument is ignored by Windows Sockets.
    const int n = ::select(0, &readSet, nullptr, &exceptSet, &tv);
    if (n == SOCKET_ERROR) {
        Remember();
        return WaitResult::Failed;
    }
    if (n == 0) return WaitResult::Timeout;
    readiness->readable = FD_ISSET(static_cast<SOCKET>(s), &readSet) != 0;
    readiness->exceptional = FD_ISSET(static_cast<SOCKET>(s), &exceptSet) != 0;
    return WaitResult::Ready;
}

bool PendingError(Socket s, int* error) {
    int value = 0;
    int length = sizeof value;
    if (::getsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_ERROR,
                     reinterpret_cast<char*>(&value), &length) == SOCKET_ERROR) {
        Remember();
        return false;
    }
    *error = value;
    return true;
}

WaitResult WaitConnects(const Socket* sockets, std::size_t count, int timeoutMs,
                        ConnectState* states) {
    fd_set writeSet;
    fd_set exceptSet;
    FD_ZERO(&writeSet);
    FD_ZERO(&exceptSet);
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < count; ++i) {
        states[i] = ConnectState::Pending;
        if (waiting == FD_SETSIZE) {
            states[i] = ConnectState::Failed;
            continue;
        }
        FD_SET(static_cast<SOCKET>(sockets[i]), &writeSet);
        FD_SET(static_cast<SOCKET>(sockets[i]), &exceptSet);
        ++waiting;
    }
    if (waiting == 0) return WaitResult::Ready;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // A connect that succeeded makes its socket writable; one that failed is
    // reported in the exception set (Windows Sockets' way).
    const int n = ::select(0, nullptr, &writeSet, &exceptSet, &tv);
    if (n == SOCKET_ERROR) {
        Remember();
        return WaitResult::Failed;
    }
    if (n == 0) return WaitResult::Timeout;
    for (std::size_t i = 0; i < count; ++i) {
        if (states[i] != ConnectState::Pending) continue;
        if (FD_ISSET(static_cast<SOCKET>(sockets[i]), &writeSet)) {
            states[i] = ConnectState::Connected;
        } else if (FD_ISSET(static_cast<SOCKET>(sockets[i]), &exceptSet)) {
            int error = 0;
            states[i] = PendingError(sockets[i], &error) && error == WSAECONNREFUSED
                            ? ConnectState::Refused
                            : ConnectState::Failed;
        }
    }
    return WaitResult::Ready;
}

namespace {

int ClampedLength(std::size_t length) {
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

}  // namespace

long Send(Socket s, const void* data, std::size_t length) {
    // Windows Sockets raise no signal on a closed connection.
    const int n = ::send(static_cast<SOCKET>(s), static_cast<const char*>(data),
                         ClampedLength(length), 0);
    if (n == SOCKET_ERROR) {
        Remember();
        return -1;
    }
    return n;
}

long Receive(Socket s, void* buffer, std::size_t capacity) {
    const int n = ::recv(static_cast<SOCKET>(s), static_cast<char*>(buffer),
                         ClampedLength(capacity), 0);
    if (n == SOCKET_ERROR) {
        Remember();
        return -1;
    }
    return n;
}

long ReceiveToFile(Socket s, int fd, std::size_t capacity) {
    // Windows has no splice: through a buffer of this thread's.
    constexpr std::size_t kFileChunk = 1024 * 1024;
    static thread_local std::vector<char> buffer(kFileChunk);
    const long got = Receive(s, buffer.data(), std::min(capacity, buffer.size()));
    if (got <= 0) return got;
    const char* data = buffer.data();
    for (long left = got; left > 0;) {
        const int n = ::_write(fd, data, static_cast<unsigned>(left));
        if (n <= 0) return kFileWriteFailed;
        data += n;
        left -= n;
    }
    return got;
}

WaitResult WaitWritable(Socket s, int timeoutMs) {
    fd_set writeSet;
    fd_set exceptSet;
    FD_ZERO(&writeSet);
    FD_SET(static_cast<SOCKET>(s), &writeSet);
    exceptSet = writeSet;
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // A failed connection shows in the exception set only; the send that
    // follows reports the error.
    const int n = ::select(0, nullptr, &writeSet, &exceptSet, &tv);
    if (n == SOCKET_ERROR) {
        Remember();
        return WaitResult::Failed;
    }
    return n == 0 ? WaitResult::Timeout : WaitResult::Ready;
}

bool Listen(Socket s, std::uint32_t addressNetworkOrder, std::uint16_t port, int backlog) {
    BOOL exclusive = TRUE;
    ::setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    if (::bind(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), sizeof a) ==
            SOCKET_ERROR ||
        ::listen(static_cast<SOCKET>(s), backlog) == SOCKET_ERROR) {
        Remember();
        return false;
    }
    return true;
}

Socket Accept(Socket listener, std::uint32_t* peerNetworkOrder) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    // A connection reset before this call is gone from the queue on Windows:
    // the listener was readable, and on a blocking socket the call would wait
    // for the next one. The listener is non-blocking, so it reports
    // WSAEWOULDBLOCK instead.
    const SOCKET s = ::accept(static_cast<SOCKET>(listener), reinterpret_cast<sockaddr*>(&from),
                              &fromLength);
    if (s == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        lastError = error == WSAECONNRESET ? kErrWouldBlock : MapWsaError(error);
        return kInvalidSocket;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // An accepted socket takes the listener's mode; set it all the same, so
    // it never depends on that.
    if (!SetNonBlocking(static_cast<Socket>(s))) {
        ::closesocket(s);
        return kInvalidSocket;
    }
    if (peerNetworkOrder != nullptr) *peerNetworkOrder = from.sin_addr.s_addr;
    return static_cast<Socket>(s);
}

namespace {

bool AddressOf(bool peer, Socket s, std::uint32_t* addressNetworkOrder, std::uint16_t* port) {
    sockaddr_in a{};
    int length = sizeof a;
    const int rc = peer ? ::getpeername(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a),
                                        &length)
                        : ::getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a),
                                        &length);
    if (rc == SOCKET_ERROR) {
        Remember();
        return false;
    }
    if (a.sin_family != AF_INET) return false;
    *addressNetworkOrder = a.sin_addr.s_addr;
    *port = ntohs(a.sin_port);
    return true;
}

}  // namespace

bool LocalAddress(Socket s, std::uint32_t* addressNetworkOrder, std::uint16_t* port) {
    return AddressOf(false, s, addressNetworkOrder, port);
}

bool PeerAddress(Socket s, std::uint32_t* addressNetworkOrder, std::uint16_t* port) {
    return AddressOf(true, s, addressNetworkOrder, port);
}

// Sleep() counts in timer ticks (about 15.6 ms unless a program asked the
// system for a finer one) and can wake up to a tick early. The protocol's
// pauses are minimums a device relies on, so this sleeps until the steady clock
// says the whole time has passed: Sleep(10) may come back after 9 ms, this
// never does. (timeBeginPeriod would make 10 ms last 10 ms rather than a tick,
// but it changes the timer of the whole system; a longer pause does no harm.)
bool HasRouteTo(std::uint32_t addressNetworkOrder) {
    // Connecting a datagram socket looks the route up and sends nothing.
    const ScopedSocket probe(OpenUdpSocket());
    if (probe.get() == kInvalidSocket) return true;
    sockaddr_in a = MakeAddress(addressNetworkOrder, kDiscardPort);
    if (::connect(static_cast<SOCKET>(probe.get()), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return true;
    // Only "no route" says no; any other failure leaves the caller trying.
    return ::WSAGetLastError() != WSAENETUNREACH;
}

bool NeighbourAnswers(std::uint32_t addressNetworkOrder, int /*timeoutMs*/) {
    // SendARP waits by itself, about three seconds at most, and cannot be
    // given a shorter time.
    ULONG mac[2] = {};
    ULONG length = sizeof mac;
    return ::SendARP(static_cast<IPAddr>(addressNetworkOrder), 0, mac, &length) == NO_ERROR &&
           length > 0;
}

void SleepMs(unsigned milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        ::Sleep(static_cast<DWORD>(left.count()));
    }
}

}  // namespace platform
