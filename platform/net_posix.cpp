// POSIX implementation of the socket layer (Linux; net_win.cpp is the Windows one).
#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

thread_local int lastError = kErrNone;

int MapErrno(int e) {
    switch (e) {
    case 0: return kErrNone;
    case EINTR: return kErrInterrupted;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: return kErrWouldBlock;
    case EMSGSIZE: return kErrMessageTooLong;
    case ECONNRESET: return kErrConnectionReset;
    case ECONNREFUSED: return kErrConnectionRefused;
    default: return kErrOther + e;
    }
}

void Remember() { lastError = MapErrno(errno); }

// One poll() over the entries. A negative descriptor is a caller's mistake
// that poll() would quietly skip until the time-out: refuse it at once.
WaitResult Poll(pollfd* entries, std::size_t count, int timeoutMs) {
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].fd < 0) {
            lastError = kErrOther + EBADF;
            return WaitResult::Failed;
        }
    }
    const int n = ::poll(entries, static_cast<nfds_t>(count), timeoutMs);
    if (n < 0) {
        Remember();
        return WaitResult::Failed;
    }
    return n == 0 ? WaitResult::Timeout : WaitResult::Ready;
}

sockaddr_in MakeAddress(std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = addressNetworkOrder;
    return a;
}

}  // namespace

int StartSockets() { return 0; }
void CleanupSockets() {}

int LastError() { return lastError; }

Socket OpenUdpSocket() {
    Socket s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) Remember();
    return s < 0 ? kInvalidSocket : s;
}

Socket OpenTcpSocket() {
    Socket s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) Remember();
    return s < 0 ? kInvalidSocket : s;
}

void CloseSocket(Socket s) {
    if (s != kInvalidSocket) ::close(s);
}

void ShutdownSocket(Socket s) {
    if (s != kInvalidSocket) ::shutdown(s, SHUT_RDWR);
}

bool SetNonBlocking(Socket s) {
    int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        Remember();
        return false;
    }
    return true;
}

bool SetBroadcast(Socket s) {
    int on = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0) {
        Remember();
        return false;
    }
    return true;
}

bool BindAny(Socket s, std::uint16_t port) {
    sockaddr_in a = MakeAddress(htonl(INADDR_ANY), port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        Remember();
        return false;
    }
    return true;
}

bool SetReceiveBuffer(Socket s, int bytes) {
    if (::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) < 0) {
        Remember();
        return false;
    }
    return true;
}

long SendTo(Socket s, const void* data, std::size_t length,
            std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    ssize_t n = ::sendto(s, data, length, MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n < 0) Remember();
    return n;
}

long SendVia(Socket s, const void* data, std::size_t length, unsigned adapterIndex,
             std::uint32_t sourceNetworkOrder, std::uint32_t addressNetworkOrder,
             std::uint16_t port) {
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    iovec part{const_cast<void*>(data), length};
    // IP_PKTINFO names the outgoing adapter and the source address for this
    // one datagram; the socket stays bound to 0.0.0.0 for the answers.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &a;
    message.msg_namelen = sizeof a;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(adapterIndex);
    info.ipi_spec_dst.s_addr = sourceNetworkOrder;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    const ssize_t n = ::sendmsg(s, &message, MSG_NOSIGNAL);
    if (n < 0) Remember();
    return n;
}

long ReceiveFrom(Socket s, void* buffer, std::size_t capacity, std::uint32_t* sender) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes the kernel report the datagram's real length, so an
    // oversized datagram is an error here as on other socket libraries instead
    // of being cut silently.
    ssize_t n = ::recvfrom(s, buffer, capacity, MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) {
        Remember();
        return -1;
    }
    if (sender != nullptr) *sender = from.sin_addr.s_addr;
    if (static_cast<std::size_t>(n) > capacity) {
        lastError = kErrMessageTooLong;
        return -1;
    }
    return n;
}

bool EnableArrivalAdapter(Socket s) {
    int on = 1;
    if (::setsockopt(s, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) < 0) {
        Remember();
        return false;
    }
    return true;
}

long ReceiveFromVia(Socket s, void* buffer, std::size_t capacity, unsigned* adapterIndex,
                    std::uint32_t* sender) {
    *adapterIndex = 0;
    sockaddr_in from{};
    iovec part{buffer, capacity};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_TRUNC: an oversized datagram is reported, not cut (as ReceiveFrom).
    const ssize_t n = ::recvmsg(s, &message, MSG_TRUNC);
    if (n < 0) {
        Remember();
        return -1;
    }
    if (sender != nullptr) *sender = from.sin_addr.s_addr;
    if (static_cast<std::size_t>(n) > capacity || (message.msg_flags & MSG_TRUNC) != 0) {
        lastError = kErrMessageTooLong;
        return -1;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(header), sizeof info);
        *adapterIndex = static_cast<unsigned>(info.ipi_ifindex);
    }
    return n;
}

int Connect(Socket s, std::uint32_t addressNetworkOrder, std::uint16_t port) {
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 0;
    Remember();
    return -1;
}

WaitResult WaitReadable(Socket s, int timeoutMs, Readiness* readiness) {
    // poll() rather than select(): a process holding more than FD_SETSIZE
    // descriptors (a test of a whole hall at once) gets numbers select()
    // cannot take.
    pollfd entry{s, POLLIN | POLLPRI, 0};
    const WaitResult waited = Poll(&entry, 1, timeoutMs);
    if (waited != WaitResult::Ready) return waited;
    // As select() did: an end or an error reads as readable (the read then
    // says which), urgent data is the exceptional condition.
    readiness->readable = (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    readiness->exceptional = (entry.revents & POLLPRI) != 0;
    return WaitResult::Ready;
}

bool PendingError(Socket s, int* error) {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &value, &length) < 0) {
        Remember();
        return false;
    }
    *error = value;
    return true;
}

WaitResult WaitConnects(const Socket* sockets, std::size_t count, int timeoutMs,
                        ConnectState* states) {
    std::vector<pollfd> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        states[i] = ConnectState::Pending;
        entries[i] = pollfd{sockets[i], POLLOUT, 0};
    }
    if (count == 0) return WaitResult::Ready;
    // A connect that ended, either way, makes its socket writable (or reports
    // an error or hang-up); SO_ERROR tells which way.
    const WaitResult waited = Poll(entries.data(), entries.size(), timeoutMs);
    if (waited != WaitResult::Ready) return waited;
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].revents == 0) continue;
        if ((entries[i].revents & POLLNVAL) != 0) {
            states[i] = ConnectState::Failed;
            continue;
        }
        int error = 0;
        if (!PendingError(sockets[i], &error)) states[i] = ConnectState::Failed;
        else if (error == 0) states[i] = ConnectState::Connected;
        else if (error == ECONNREFUSED) states[i] = ConnectState::Refused;
        else states[i] = ConnectState::Failed;
    }
    return WaitResult::Ready;
}

long Send(Socket s, const void* data, std::size_t length) {
    ssize_t n;
    do {
        n = ::send(s, data, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Remember();
    return n;
}

long Receive(Socket s, void* buffer, std::size_t capacity) {
    ssize_t n;
    do {
        n = ::recv(s, buffer, capacity, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Remember();
    return n;
}

namespace {

// The most one call moves into a file.
constexpr std::size_t kFileChunk = 1024 * 1024;

// Writes all of `size` bytes to the file; false when it did not take them.
bool WriteWhole(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

long ReceiveThroughBuffer(Socket s, int fd, std::size_t capacity) {
    static thread_local std::vector<char> buffer(kFileChunk);
    const long got = Receive(s, buffer.data(), std::min(capacity, buffer.size()));
    if (got <= 0) return got;
    return WriteWhole(fd, buffer.data(), static_cast<std::size_t>(got)) ? got : kFileWriteFailed;
}

#ifdef __linux__
// The pipe between the socket and the file, one per thread, kept for the
// next transfer; -1 where none could be made (the buffer is used then).
struct SplicePipe {
    int ends[2] = {-1, -1};
    SplicePipe() { Open(); }
    SplicePipe(const SplicePipe&) = delete;
    SplicePipe& operator=(const SplicePipe&) = delete;
    void Open() {
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ends[0] = ends[1] = -1;
            return;
        }
        // A larger pipe moves more per call; the default still works.
        ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(kFileChunk));
    }
    ~SplicePipe() { Close(); }
    void Close() {
        for (int& end : ends) {
            if (end >= 0) ::close(end);
            end = -1;
        }
    }
    bool Usable() const { return ends[0] >= 0; }
};
#endif

}  // namespace

long ReceiveToFile(Socket s, int fd, std::size_t capacity) {
#ifdef __linux__
    static thread_local SplicePipe pipe;
    if (pipe.Usable()) {
        ssize_t n;
        do {
            n = ::splice(s, nullptr, pipe.ends[1], nullptr, std::min(capacity, kFileChunk),
                         SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno == EINVAL) {
            // A socket or file that cannot be spliced: the buffer serves.
            return ReceiveThroughBuffer(s, fd, capacity);
        }
        if (n <= 0) {
            if (n < 0) Remember();
            return n;
        }
        for (ssize_t left = n; left > 0;) {
            const ssize_t out = ::splice(pipe.ends[0], nullptr, fd, nullptr,
                                         static_cast<std::size_t>(left), SPLICE_F_MOVE);
            if (out < 0 && errno == EINTR) continue;
            if (out <= 0) {
                // What is left in the pipe must not reach the next file.
                pipe.Close();
                pipe.Open();
                return kFileWriteFailed;
            }
            left -= out;
        }
        return n;
    }
#endif
    return ReceiveThroughBuffer(s, fd, capacity);
}

WaitResult WaitWritable(Socket s, int timeoutMs) {
    pollfd entry{s, POLLOUT, 0};
    return Poll(&entry, 1, timeoutMs);
}

bool Listen(Socket s, std::uint32_t addressNetworkOrder, std::uint16_t port, int backlog) {
    sockaddr_in a = MakeAddress(addressNetworkOrder, port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || ::listen(s, backlog) < 0) {
        Remember();
        return false;
    }
    return true;
}

Socket Accept(Socket listener, std::uint32_t* peerNetworkOrder) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    Socket s;
    // accept4 makes the new socket non-blocking in the same call: an accepted
    // socket does not take the listener's mode on Linux.
    do {
        s = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &fromLength,
                      SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (s < 0 && errno == EINTR);
    if (s < 0) {
        // A connection that was reset in the queue is reported by some
        // systems as an error of its own; for the caller nothing is waiting.
        if (errno == ECONNABORTED || errno == EPROTO) errno = EAGAIN;
        Remember();
        return kInvalidSocket;
    }
    if (peerNetworkOrder != nullptr) *peerNetworkOrder = from.sin_addr.s_addr;
    return s;
}

namespace {

bool AddressOf(bool peer, Socket s, std::uint32_t* addressNetworkOrder, std::uint16_t* port) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const int rc = peer ? ::getpeername(s, reinterpret_cast<sockaddr*>(&a), &length)
                        : ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    if (rc < 0) {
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

bool HasRouteTo(std::uint32_t addressNetworkOrder) {
    // Connecting a datagram socket looks the route up and sends nothing.
    const ScopedSocket probe(OpenUdpSocket());
    if (probe.get() == kInvalidSocket) return true;
    sockaddr_in a = MakeAddress(addressNetworkOrder, kDiscardPort);
    if (::connect(probe.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    return errno != ENETUNREACH;
}

namespace {

// The kernel's neighbour table as /proc/net/arp lists it: "IP address, HW
// type, Flags, HW address, Mask, Device"; flag 0x2 marks an entry whose
// owner answered.
bool NeighbourEntryComplete(std::uint32_t addressNetworkOrder) {
    std::ifstream table("/proc/net/arp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream words(line);
        std::string ip, type, flags;
        if (!(words >> ip >> type >> flags)) continue;
        std::uint32_t address = 0;
        if (!ParseIPv4(ip.c_str(), &address) || address != addressNetworkOrder) continue;
        unsigned long value = 0;
        try {
            value = std::stoul(flags, nullptr, 16);
        } catch (...) {
            continue;
        }
        constexpr unsigned long kEntryComplete = 0x2;
        if (value & kEntryComplete) return true;
    }
    return false;
}

}  // namespace

bool NeighbourAnswers(std::uint32_t addressNetworkOrder, int timeoutMs) {
    if (NeighbourEntryComplete(addressNetworkOrder)) return true;
    // A connect makes the kernel ask for the address; the SYN itself only
    // goes out once somebody answered.
    const ScopedSocket trigger(OpenTcpSocket());
    if (trigger.get() != kInvalidSocket && SetNonBlocking(trigger.get()))
        Connect(trigger.get(), addressNetworkOrder, kDiscardPort);
    constexpr int kLookEveryMs = 20;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        SleepMs(kLookEveryMs);
        if (NeighbourEntryComplete(addressNetworkOrder)) return true;
    }
    return false;
}

void SleepMs(unsigned milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
