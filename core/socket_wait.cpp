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

SteadyDeadline DeadlineIn(int seconds) {
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

bool Passed(SteadyDeadline deadline) { return std::chrono::steady_clock::now() >= deadline; }

SocketWaitResult WaitReadable(wxSocketBase& socket, SteadyDeadline deadline) {
    return WaitSliced(deadline, [&socket](long ms) { return socket.WaitForRead(0, ms); });
}

SocketWaitResult WaitWritable(wxSocketBase& socket, SteadyDeadline deadline) {
    return WaitSliced(deadline, [&socket](long ms) { return socket.WaitForWrite(0, ms); });
}

void KeepWindowPainting() {
    if (!wxThread::IsMain()) return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // A yield inside a yield (a progress dialog's update) is refused by the
    // library with an assertion; the outer one paints anyway.
    if (loop == nullptr || loop->IsYielding()) return;
    loop->YieldFor(wxEVT_CATEGORY_UI);
}
