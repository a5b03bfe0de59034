// Cancel tokens and socket watches; see cancel.h.
#include "core/cancel.h"

#include <algorithm>

namespace {

// Each thread has its own current token, so a CancelScope on one thread leaves work on every other
// thread without one, and CancelRequested there stays false.
thread_local CancelToken* currentToken = nullptr;

}  // namespace

void CancelToken::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is set under the same mutex Watch takes, so a socket is either in sockets_ when
    // this loop runs or sees the flag in Watch; it is shut down either way, and stays open for its
    // owner to close.
    cancelled_.store(true, std::memory_order_release);
    for (platform::Socket socket : sockets_) platform::ShutdownSocket(socket);
}

void CancelToken::Watch(platform::Socket socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.push_back(socket);
    // Cancelled between the owner's last check and this call: the socket
    // must not start a wait that nothing would end.
    if (cancelled_.load(std::memory_order_relaxed)) platform::ShutdownSocket(socket);
}

void CancelToken::Unwatch(platform::Socket socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first matching entry is removed, so a socket watched twice stays watched once.
    auto it = std::find(sockets_.begin(), sockets_.end(), socket);
    if (it != sockets_.end()) sockets_.erase(it);
}

// Scopes nest: each keeps the token it replaces and its destructor puts it back, so they must end
// in reverse order.
CancelScope::CancelScope(CancelToken& token) : previous_(currentToken) {
    currentToken = &token;
}

CancelScope::~CancelScope() { currentToken = previous_; }

CancelToken* CurrentCancelToken() { return currentToken; }

bool CancelRequested() { return currentToken != nullptr && currentToken->IsCancelled(); }

void SocketWatch::Attach(platform::Socket socket) {
    // Dropping any earlier watch first keeps one SocketWatch on at most one socket; with no
    // current token or an invalid socket nothing is watched and Detach does nothing.
    Detach();
    if (currentToken == nullptr || socket == platform::kInvalidSocket) return;
    token_ = currentToken;
    socket_ = socket;
    token_->Watch(socket_);
}

void SocketWatch::Detach() {
    if (token_ != nullptr) token_->Unwatch(socket_);
    token_ = nullptr;
    socket_ = platform::kInvalidSocket;
}
