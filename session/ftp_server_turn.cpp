// Turns per FTP server; see ftp_server_turn.h.
#include "session/ftp_server_turn.h"

#include "core/cancel.h"
#include "core/protocol.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How often a device waiting for its turn looks at its cancel flag: a cancel
// ends the wait well within a second.
constexpr auto kCancelLookInterval = std::chrono::milliseconds(100);

// One device waiting for a server; woken on its own when the turn is handed
// to it.
struct Waiter {
    unsigned long long ticket;
    std::condition_variable handedOver;
};

struct Turn {
    unsigned long long ticket;   // the device asking now
    Clock::time_point until;     // when its turn runs out
    std::deque<Waiter*> waiting; // in the order they came
};

std::mutex turnsMutex;
std::map<wxString, Turn> turns;         // server -> the turn under way; under turnsMutex
unsigned long long lastTicket = 0;      // under turnsMutex

Clock::time_point TurnEnd() {
    return Clock::now() + std::chrono::milliseconds(kFtpServerTurnLengthMs);
}

}  // namespace

FtpServerTurn::FtpServerTurn(const wxString& server) : server_(server) {
    server_.Trim(true).Trim(false);
    if (server_.empty()) {
        held_ = true;
        return;
    }
    std::unique_lock<std::mutex> lock(turnsMutex);
    ticket_ = ++lastTicket;
    const auto found = turns.find(server_);
    if (found == turns.end()) {
        turns[server_] = Turn{ticket_, TurnEnd(), {}};
        held_ = true;
        return;
    }
    Turn& turn = found->second;
    Waiter self{ticket_, {}};
    turn.waiting.push_back(&self);
    for (;;) {
        if (turn.ticket == ticket_) break;  // handed over
        const Clock::time_point now = Clock::now();
        if (turn.until <= now && turn.waiting.front() == &self) {
            // The device asked before ran out of time: the next one in line
            // goes on without it.
            turn.waiting.pop_front();
            turn.ticket = ticket_;
            turn.until = TurnEnd();
            break;
        }
        if (CancelRequested()) {
            turn.waiting.erase(std::find(turn.waiting.begin(), turn.waiting.end(), &self));
            // The front may have changed: whoever is first now looks at the
            // clock itself.
            if (!turn.waiting.empty()) turn.waiting.front()->handedOver.notify_one();
            return;
        }
        const Clock::time_point wake =
            turn.waiting.front() == &self ? std::min(turn.until, now + kCancelLookInterval)
                                          : now + kCancelLookInterval;
        self.handedOver.wait_until(lock, wake);
    }
    held_ = true;
}

FtpServerTurn::~FtpServerTurn() { Release(); }

void FtpServerTurn::Release() {
    if (!held_) return;
    held_ = false;
    if (server_.empty()) return;
    std::lock_guard<std::mutex> lock(turnsMutex);
    const auto current = turns.find(server_);
    if (current == turns.end() || current->second.ticket != ticket_) return;
    Turn& turn = current->second;
    if (turn.waiting.empty()) {
        turns.erase(current);
        return;
    }
    Waiter* next = turn.waiting.front();
    turn.waiting.pop_front();
    turn.ticket = next->ticket;
    turn.until = TurnEnd();
    next->handedOver.notify_one();
}

std::size_t FtpServerTurn::Waiting(const wxString& server) {
    const wxString name = wxString(server).Trim(true).Trim(false);
    std::lock_guard<std::mutex> lock(turnsMutex);
    const auto found = turns.find(name);
    return found == turns.end() ? 0 : found->second.waiting.size();
}
