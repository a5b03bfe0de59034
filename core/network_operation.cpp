// Counting the operations of the window's thread.
#include "core/network_operation.h"

#include <atomic>
#include <utility>

namespace {

// Only the window's thread makes operations; the flag is also read by waits
// in worker threads.
int running = 0;
std::atomic<bool> shutdownRequested{false};

std::function<void()>& AllEnded() {
    static std::function<void()> callback;
    return callback;
}

}  // namespace

NetworkOperation::NetworkOperation() { ++running; }

NetworkOperation::~NetworkOperation() {
    if (--running == 0 && AllEnded()) {
        // Taken out first: the callback may register a new one.
        std::function<void()> callback = std::move(AllEnded());
        AllEnded() = nullptr;
        callback();
    }
}

int NetworkOperation::Running() { return running; }

void NetworkOperation::RequestShutdown() { shutdownRequested = true; }

bool NetworkOperation::ShutdownRequested() { return shutdownRequested; }

void NetworkOperation::ClearShutdown() { shutdownRequested = false; }

void NetworkOperation::WhenAllEnded(std::function<void()> callback) {
    AllEnded() = std::move(callback);
}
