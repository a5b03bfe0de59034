// Waiting on a socket with a deadline while the window keeps painting.
//
// The protocol code runs on the window's thread. A wait that blocks in the
// socket layer freezes the window for as long as the peer takes; a wait that
// runs the whole event loop lets the user close the window or start a second
// operation in the middle of this one. So the waits here block in short
// slices and, between them, let only paint and layout events through.
#pragma once

#include "core/result_name.h"
#include "platform/net.h"

#include <chrono>
#include <cstdint>

class SocketWatch;

using SteadyDeadline = std::chrono::steady_clock::time_point;

// Now plus whole seconds.
SteadyDeadline DeadlineIn(int seconds);
bool Passed(SteadyDeadline deadline);

enum class SocketWaitResult { Ready, TimedOut };
const char* ToString(SocketWaitResult result);
// Waits until a non-blocking socket of our own (platform/net.h) is readable
// (data, the peer closed or reset the connection, or a listening socket has a
// connection waiting) or writable. Times out at once when the window is
// closing (NetworkOperation::ShutdownRequested()) or the work was cancelled.
SocketWaitResult WaitReadable(platform::Socket socket, SteadyDeadline deadline);
SocketWaitResult WaitWritable(platform::Socket socket, SteadyDeadline deadline);

enum class ConnectResult {
    Connected,
    Refused,    // the host answered the connect with a refusal
    Failed,     // no socket, no route, a reset or an unreachable host
    TimedOut,   // nothing came back within the deadline (a host that went away)
    Cancelled,  // the window is closing or the work was cancelled
};
const char* ToString(ConnectResult result);
// Opens a TCP socket, non-blocking from the start, and connects it within the
// deadline. A connect on a blocking socket would wait out the system's own
// limit (about two minutes) for a host that drops the packets; this one waits
// in slices, with repaints between them, and gives up at the deadline, on a
// cancel or when the window closes. The socket is put under `watch` as soon as
// it exists, so a cancel from another thread also ends the connect at once.
// Connected: `*socket` holds the connected socket, owned by the caller (who
// detaches `watch` before closing it); otherwise nothing is left open.
ConnectResult ConnectWithin(std::uint32_t addressNetworkOrder, std::uint16_t port,
                            SteadyDeadline deadline, SocketWatch& watch,
                            platform::Socket* socket);

// On the window's thread inside a running event loop: repaints what needs
// it, without user input, timers or idle processing. Elsewhere nothing.
void KeepWindowPainting();
