// Cancelling network work.
//
// A CancelToken is what a Cancel button (or the window closing) holds on to:
// Cancel() marks it and shuts down every socket that work under it has open,
// so a read, a wait or a connect in the middle of a time-out returns at once.
// The work checks the token between its steps and stops.
//
// The token reaches the protocol code as the current token of the thread that
// runs it (CancelScope), not as a parameter of every probe, log-in, query and
// FTP call: those keep the signatures the pages call them with, and whoever
// runs them - a worker of the connection test, a page on the user-interface
// thread - decides whether they can be cancelled. Without a scope nothing can
// cancel them and they behave exactly as before.
//
// Ownership: a token belongs to whoever created it and must outlive every
// scope and watch made with it. Sockets stay owned by the code that opened
// them; the token only shuts them down (never closes them), and a socket is
// taken off the token (SocketWatch) before its owner closes it, so a shutdown
// can never hit a descriptor number that has since been reused.
#pragma once

#include "core/socket_wait.h"
#include "platform/net.h"

#include <wx/socket.h>

#include <atomic>
#include <mutex>
#include <vector>

class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Any thread. Marks the token and shuts down every watched socket, and
    // every socket watched from now on.
    void Cancel();
    bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }

    // The owner's side; see SocketWatch.
    void Watch(platform::Socket socket);
    void Unwatch(platform::Socket socket);

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::vector<platform::Socket> sockets_;
};

// Makes `token` the current token of this thread while the scope lives.
class CancelScope {
public:
    explicit CancelScope(CancelToken& token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    CancelToken* previous_;
};

// The current token of this thread, or nullptr.
CancelToken* CurrentCancelToken();
// The current token exists and was cancelled: stop before the next step.
bool CancelRequested();

// Puts one socket under the current token (if there is one) while in scope.
// Detach before the socket is closed: a watch declared after the socket
// object it watches does that by itself.
class SocketWatch {
public:
    SocketWatch() = default;
    ~SocketWatch() { Detach(); }
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    void Attach(platform::Socket socket);
    void Detach();

private:
    CancelToken* token_ = nullptr;
    platform::Socket socket_ = platform::kInvalidSocket;
};

// wx socket flags for a socket made on the calling thread. Off the
// user-interface thread there is no event loop to hand socket events to, so
// the socket must block (the library then waits in select() with the socket's
// time-out); on that thread the flags stay as the caller gives them.
wxSocketFlags SocketFlagsForThisThread(wxSocketFlags flags);

// wxWidgets 3.2 puts a socket with wxSOCKET_BLOCK into blocking mode at the
// system level and then reads with a plain recv(): the socket's time-out is
// never applied, and a peer that says nothing holds the read for good. Put
// back into non-blocking mode, the library waits in select() with the
// time-out before each read and write, as it does for every other socket.
// Call once the socket is connected or accepted.
void BoundBlockingWaits(wxSocketBase& socket);

// Connects `client` (not yet connected) within `timeoutSeconds`. A blocking
// socket (see SocketFlagsForThisThread) connects in one system call, which
// nothing but the kernel's own limit ends; it follows a probe that found the
// server a moment before, so it returns at once unless the device went away
// in between. Afterwards its waits are bounded (BoundBlockingWaits). The wait
// goes in short slices so a cancel ends it, and the new socket is attached to
// `watch` as soon as it exists. Says whether the connect ran out of time
// (TimedOut) or was cancelled, as ConnectWithin does.
ConnectResult ConnectCancellable(wxSocketClient& client, const wxSockAddress& address,
                                 long timeoutSeconds, SocketWatch& watch);
