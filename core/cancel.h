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
