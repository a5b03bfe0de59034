// Socket waits in slices with repaints between them.
#include "core/socket_wait.h"

#include "core/cancel.h"
#include "core/network_operation.h"

#include <wx/evtloop.h>
#include <wx/thread.h>

#include <algorithm>

namespace {

// Short enough that the window follows a drag of another window over it.
constexpr long kSliceMs = 100;

long SliceMs(SteadyDeadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    return std::max<long>(0, std::min<long>(kSliceMs, left));
}

template <typename Wait>
SocketWaitResult WaitSliced(SteadyDeadline deadline, Wait wait) {
    for (;;) {
        if (wait(SliceMs(deadline))) return SocketWaitResult::Ready;
        // The window is closing, or the work was cancelled (core/cancel.h):
        // nobody waits for the answer any more.
        if (Passed(deadline) || NetworkOperation::ShutdownRequested() || CancelRequested())
            return SocketWaitResult::TimedOut;
        KeepWindowPainting();
    }
}

}  // namespace

const char* ToString(SocketWaitResult result) {
    switch (result) {
    case SocketWaitResult::Ready: return "Ready";
    case SocketWaitResult::TimedOut: return "TimedOut";
    }
    return "unknown";
}

const char* ToString(ConnectResult result) {
    switch (result) {
    case ConnectResult::Connected: return "Connected";
    case ConnectResult::Refused: return "Refused";
    case ConnectResult::Failed: return "Failed";
    case ConnectResult::TimedOut: return "TimedOut";
    case ConnectResult::Cancelled: return "Cancelled";
    }
    return "unknown";
}

SteadyDeadline DeadlineIn(int seconds) {
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

bool Passed(SteadyDeadline deadline) { return std::chrono::steady_clock::now() >= deadline; }

SocketWaitResult WaitReadable(platform::Socket socket, SteadyDeadline deadline) {
    return WaitSliced(deadline, [socket](long ms) {
        platform::Readiness readiness;
        const platform::WaitResult wait =
            platform::WaitReadable(socket, static_cast<int>(ms), &readiness);
        // A wait that failed for good (not a signal) reports ready: the read
        // that follows fails and says why.
        return wait == platform::WaitResult::Ready ||
               (wait == platform::WaitResult::Failed &&
                platform::LastError() != platform::kErrInterrupted);
    });
}

SocketWaitResult WaitWritable(platform::Socket socket, SteadyDeadline deadline) {
    return WaitSliced(deadline, [socket](long ms) {
        const platform::WaitResult wait = platform::WaitWritable(socket, static_cast<int>(ms));
        return wait == platform::WaitResult::Ready ||
               (wait == platform::WaitResult::Failed &&
                platform::LastError() != platform::kErrInterrupted);
    });
}

ConnectResult ConnectWithin(std::uint32_t addressNetworkOrder, std::uint16_t port,
                            SteadyDeadline deadline, SocketWatch& watch,
                            platform::Socket* socket) {
    *socket = platform::kInvalidSocket;
    if (NetworkOperation::ShutdownRequested() || CancelRequested()) return ConnectResult::Cancelled;
    const platform::Socket s = platform::OpenTcpSocket();
    if (s == platform::kInvalidSocket) return ConnectResult::Failed;
    // Whatever way this ends without a connection, the socket is closed
    // (after it left the token).
    struct Pending {
        platform::Socket s;
        SocketWatch& watch;
        bool keep = false;
        ~Pending() {
            if (keep) return;
            watch.Detach();
            platform::CloseSocket(s);
        }
    } pending{s, watch};
    if (!platform::SetNonBlocking(s)) return ConnectResult::Failed;
    watch.Attach(s);
    if (platform::Connect(s, addressNetworkOrder, port) != 0) {
        if (platform::LastError() == platform::kErrConnectionRefused)
            return ConnectResult::Refused;
        if (platform::LastError() != platform::kErrWouldBlock) return ConnectResult::Failed;
        for (;;) {
            platform::ConnectState state = platform::ConnectState::Pending;
            const platform::WaitResult wait =
                platform::WaitConnects(&s, 1, static_cast<int>(SliceMs(deadline)), &state);
            // A cancel shuts the socket down (core/cancel.h), which ends the
            // connect at once, as a failure: it counts as the cancel.
            if (NetworkOperation::ShutdownRequested() || CancelRequested())
                return ConnectResult::Cancelled;
            if (wait == platform::WaitResult::Failed &&
                platform::LastError() != platform::kErrInterrupted)
                return ConnectResult::Failed;
            if (wait == platform::WaitResult::Ready) {
                if (state == platform::ConnectState::Connected) break;
                return state == platform::ConnectState::Refused ? ConnectResult::Refused
                                                                : ConnectResult::Failed;
            }
            if (Passed(deadline)) return ConnectResult::TimedOut;
            KeepWindowPainting();
        }
    }
    pending.keep = true;
    *socket = s;
    return ConnectResult::Connected;
}

void KeepWindowPainting() {
    if (!wxThread::IsMain()) return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // A yield inside a yield (a progress dialog's update) is refused by the
    // library with an assertion; the outer one paints anyway.
    if (loop == nullptr || loop->IsYielding()) return;
    loop->YieldFor(wxEVT_CATEGORY_UI);
}
