// Thin socket layer for the protocol code.
//
// The device protocols were designed around non-blocking BSD-style sockets with
// numeric error codes (would-block, interrupted, connection reset ...). This layer
// keeps those semantics on POSIX so the search, the configuration command and the
// reachability probe read the same way everywhere: every call returns a plain
// result and LastError() reports one of the codes below. net_posix.cpp and
// net_win.cpp implement it; CMake builds the one of the target system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

#ifdef _WIN32
// A Windows socket is a handle-sized number, INVALID_SOCKET being all ones.
using Socket = std::uintptr_t;
constexpr Socket kInvalidSocket = ~static_cast<Socket>(0);
#else
using Socket = int;
constexpr Socket kInvalidSocket = -1;
#endif

// Error codes as the protocol code tests for them. The numbers follow the
// classic socket-library values so that a result code seen in the field reads
// the same on every platform.
enum SocketError : int {
    kErrNone = 0,
    kErrInterrupted = 10004,
    kErrWouldBlock = 10035,
    kErrMessageTooLong = 10040,
    kErrConnectionReset = 10054,
    kErrConnectionRefused = 10061,
    kErrOther = 10000,
};

// Starts and stops the socket library for the life of the main window:
// Windows Sockets version 1.1 on Windows (the result is WSAStartup's), nothing
// on POSIX (always 0). The pair exists so callers keep one shape.
int StartSockets();
void CleanupSockets();

// The last error of this thread's socket calls, mapped to SocketError (errno
// values without a mapping come back as kErrOther + errno, Windows Sockets
// errors as their own WSAE... number).
int LastError();

Socket OpenUdpSocket();
Socket OpenTcpSocket();
void CloseSocket(Socket s);
// Shuts both directions of a socket without closing it: a thread blocked in a
// read, a wait or a connect on it returns at once, and its owner still closes
// it. Safe to call from another thread than the owner's.
void ShutdownSocket(Socket s);

// Owns a socket and closes it whichever way the caller's scope ends.
class ScopedSocket {
public:
    explicit ScopedSocket(Socket s) : socket_(s) {}
    ~ScopedSocket() { CloseSocket(socket_); }
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    Socket get() const { return socket_; }

private:
    Socket socket_;
};

bool SetNonBlocking(Socket s);
bool SetBroadcast(Socket s);
// Binds to 0.0.0.0:port. Reuse is not allowed: a second holder of the port
// must make the bind fail.
bool BindAny(Socket s, std::uint16_t port);

// Asks for a receive buffer of about `bytes` (the system may grant less): a
// search answered by hundreds of devices arrives as one burst. False when
// the call fails; the socket then keeps the system's default.
bool SetReceiveBuffer(Socket s, int bytes);

// Dotted quad to IPv4 address in network order; false for anything else.
bool ParseIPv4(const char* text, std::uint32_t* addressNetworkOrder);
constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;

// Returns the number of bytes sent or -1.
long SendTo(Socket s, const void* data, std::size_t length,
            std::uint32_t addressNetworkOrder, std::uint16_t port);

// Sends one datagram out of the adapter with the given system index, from
// that adapter's address `sourceNetworkOrder`, whatever the routing table
// says: a broadcast to 255.255.255.255 then leaves through that adapter even
// when no route covers it (a workstation without a gateway) or when the
// default route belongs to another adapter. Needs no privileges. Returns the
// number of bytes sent or -1.
long SendVia(Socket s, const void* data, std::size_t length, unsigned adapterIndex,
             std::uint32_t sourceNetworkOrder, std::uint32_t addressNetworkOrder,
             std::uint16_t port);

// Receives one datagram. Returns its length, or -1 with LastError() set:
// kErrWouldBlock when nothing is waiting, kErrMessageTooLong when the datagram
// did not fit into the buffer (it is consumed, as a datagram socket would).
// `sender`, when given, gets the sender's IPv4 address (network order).
long ReceiveFrom(Socket s, void* buffer, std::size_t capacity,
                 std::uint32_t* sender = nullptr);

// Asks the system to tell, with each datagram, the adapter it came in on
// (IP_PKTINFO). False when it cannot: ReceiveFromVia then reports none.
bool EnableArrivalAdapter(Socket s);
// ReceiveFrom, and the system's index of the adapter the datagram came in on
// in *adapterIndex (0 when unknown).
long ReceiveFromVia(Socket s, void* buffer, std::size_t capacity, unsigned* adapterIndex,
                    std::uint32_t* sender = nullptr);

// Starts a non-blocking connect. Returns 0 when connected at once, -1 with
// LastError() kErrWouldBlock while the connect is under way, or -1 with
// another error.
int Connect(Socket s, std::uint32_t addressNetworkOrder, std::uint16_t port);

enum class WaitResult { Timeout, Ready, Failed };
struct Readiness {
    bool readable = false;
    bool exceptional = false;
};
// Waits until the socket is readable or has an exceptional condition, for at
// most the given time. Failed sets LastError() (kErrInterrupted on a signal).
WaitResult WaitReadable(Socket s, int timeoutMs, Readiness* readiness);

// Reads SO_ERROR. Returns false when that call itself fails.
bool PendingError(Socket s, int* error);

// How a non-blocking connect stands.
enum class ConnectState { Pending, Connected, Refused, Failed };
// Waits until at least one of the connects under way ends, for at most the
// given time, and sets `states` (one per socket). A socket the system cannot
// wait on (too many at once) is reported Failed. Failed sets LastError()
// (kErrInterrupted on a signal).
WaitResult WaitConnects(const Socket* sockets, std::size_t count, int timeoutMs,
                        ConnectState* states);

// --- Stream sockets (the FTP client's control and data connections) --------
// Every one of them is non-blocking: a call returns at once, and the caller
// waits with WaitReadable/WaitWritable and its own deadline.

// Sends what fits now. Returns the number of bytes sent, or -1 with
// LastError() (kErrWouldBlock when nothing fits). Never raises SIGPIPE.
long Send(Socket s, const void* data, std::size_t length);
// Returns the number of bytes read, 0 when the peer closed the connection, or
// -1 with LastError() (kErrWouldBlock when nothing is waiting).
long Receive(Socket s, void* buffer, std::size_t capacity);
// Moves up to `capacity` bytes waiting on `s` into the open file `fd` (a C
// runtime descriptor) at its position, without passing them through the
// program where the system allows it (Linux: splice through a pipe), so a
// download costs one copy, as reading into a buffer alone would. Returns
// the bytes moved, 0 when the peer closed the connection, -1 with
// LastError() (kErrWouldBlock when nothing is waiting), or
// kFileWriteFailed when the file did not take them.
constexpr long kFileWriteFailed = -2;
long ReceiveToFile(Socket s, int fd, std::size_t capacity);
// Waits until the socket can take data (or failed), for at most the given
// time. Failed sets LastError() (kErrInterrupted on a signal).
WaitResult WaitWritable(Socket s, int timeoutMs);

// Binds to this address and port (0: any free port) and listens.
bool Listen(Socket s, std::uint32_t addressNetworkOrder, std::uint16_t port, int backlog);
// Takes one waiting connection off a listening non-blocking socket; the new
// socket is non-blocking too and not inherited by child processes. Returns
// kInvalidSocket with LastError() kErrWouldBlock when none is waiting (also
// when the one that made the listener readable was reset meanwhile): it never
// blocks. `peerNetworkOrder` (may be null) receives the connecting address.
Socket Accept(Socket listener, std::uint32_t* peerNetworkOrder);
// The socket's own and its peer's address and port; false when unknown.
bool LocalAddress(Socket s, std::uint32_t* addressNetworkOrder, std::uint16_t* port);
bool PeerAddress(Socket s, std::uint32_t* addressNetworkOrder, std::uint16_t* port);

// True when a host at this address answers a TCP connect to any of the ports
// within the time: it accepts, or it refuses (a refusal comes from a host
// that holds the address too). The connects run side by side and are closed
// again at once; nothing is sent.
bool HostAnswersTcp(std::uint32_t addressNetworkOrder, const std::uint16_t* ports,
                    std::size_t count, int timeoutMs);

// True unless the system has no route to the address at all (no adapter's
// subnet, no route, no default route). A lookup that fails for another reason
// says true: the caller only skips what surely cannot work.
bool HasRouteTo(std::uint32_t addressNetworkOrder);
// The port the route lookup and the address request name: "discard", which
// nothing the program talks to listens on.
constexpr std::uint16_t kDiscardPort = 9;

// True when a host on one of the workstation's segments answers an address
// request (ARP) for the address within the time: it holds the address even
// when it answers no TCP port (a firewall, a printer, a device booting).
// Only meaningful for an address in an adapter's subnet. Linux starts the
// resolution with a connect attempt and reads the neighbour table; Windows
// asks with SendARP (which keeps to its own bound of about three seconds).
bool NeighbourAnswers(std::uint32_t addressNetworkOrder, int timeoutMs);

// How long the system takes to report a refused TCP connect. Windows retries
// a connect that the peer refuses (RST) for about two seconds before it says
// so; Linux reports it at once. A wait for "does anything answer there" must
// add this, or a host that refuses every port looks like no host at all.
#ifdef _WIN32
constexpr int kRefusedConnectReportMs = 2000;
#else
constexpr int kRefusedConnectReportMs = 0;
#endif

// Blocks the calling thread for at least the given time.
void SleepMs(unsigned milliseconds);

}  // namespace platform
