// Waiting on a socket with a deadline while the window keeps painting.
//
// The protocol code runs on the window's thread. A wait that blocks in the
// socket layer freezes the window for as long as the peer takes; a wait that
// runs the whole event loop lets the user close the window or start a second
// operation in the middle of this one. So the waits here block in short
// slices and, between them, let only paint and layout events through.
#pragma once

#include <wx/socket.h>

#include <chrono>

using SteadyDeadline = std::chrono::steady_clock::time_point;

// Now plus whole seconds.
SteadyDeadline DeadlineIn(int seconds);
bool Passed(SteadyDeadline deadline);

enum class SocketWaitResult { Ready, TimedOut };
// Waits until the socket is readable (data, the peer closed, or a pending
// connection on a listening socket) or writable. Times out at once when the
// window is closing (NetworkOperation::ShutdownRequested()). `socket` must be blocking
// (wxSOCKET_BLOCK), so that the library itself never runs the event loop.
SocketWaitResult WaitReadable(wxSocketBase& socket, SteadyDeadline deadline);
SocketWaitResult WaitWritable(wxSocketBase& socket, SteadyDeadline deadline);

// On the window's thread inside a running event loop: repaints what needs
// it, without user input, timers or idle processing. Elsewhere nothing.
void KeepWindowPainting();
