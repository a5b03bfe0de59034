// Cancel tokens and socket watches; see cancel.h.
#include "core/cancel.h"

#include <wx/thread.h>

#include <algorithm>
#include <chrono>

namespace {

thread_local CancelToken* currentToken = nullptr;

// How often a connect in progress looks at its token: well inside the one
// second a Cancel may take.
constexpr long kConnectSliceMs = 100;

}  // namespace

void CancelToken::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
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
    auto it = std::find(sockets_.begin(), sockets_.end(), socket);
    if (it != sockets_.end()) sockets_.erase(it);
}

CancelScope::CancelScope(CancelToken& token) : previous_(currentToken) {
    currentToken = &token;
}

CancelScope::~CancelScope() { currentToken = previous_; }

CancelToken* CurrentCancelToken() { return currentToken; }

bool CancelRequested() { return currentToken != nullptr && currentToken->IsCancelled(); }

void SocketWatch::Attach(platform::Socket socket) {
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

wxSocketFlags SocketFlagsForThisThread(wxSocketFlags flags) {
    return wxThread::IsMain() ? flags : (flags | wxSOCKET_BLOCK);
}

void BoundBlockingWaits(wxSocketBase& socket) {
    if ((socket.GetFlags() & wxSOCKET_BLOCK) && socket.IsOk())
        platform::SetNonBlocking(socket.GetSocket());
}

ConnectResult ConnectCancellable(wxSocketClient& client, const wxSockAddress& address,
                                 long timeoutSeconds, SocketWatch& watch) {
    if (CancelRequested()) return ConnectResult::Cancelled;
    // The plain socket connect, also for a class derived from the socket
    // whose own Connect would do more.
    if (client.wxSocketClient::Connect(address, false)) {
        watch.Attach(client.GetSocket());
        BoundBlockingWaits(client);
        return ConnectResult::Connected;
    }
    // Anything but "under way" failed at once (refused, no socket at all).
    if (!client.IsOk() || client.LastError() != wxSOCKET_WOULDBLOCK) return ConnectResult::Failed;
    watch.Attach(client.GetSocket());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        // True once the attempt has ended, either way; false when the slice
        // passed with the connect still under way.
        if (client.WaitOnConnect(0, kConnectSliceMs)) {
            if (!client.IsConnected()) return ConnectResult::Failed;
            BoundBlockingWaits(client);
            return ConnectResult::Connected;
        }
        if (CancelRequested()) return ConnectResult::Cancelled;
        if (std::chrono::steady_clock::now() >= deadline) return ConnectResult::TimedOut;
    }
}
