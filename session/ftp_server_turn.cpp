// Turns per FTP server; see ftp_server_turn.h.
#include "session/ftp_server_turn.h"

#include "core/cancel.h"
#include "core/protocol.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// How often a device waiting for its turn looks at its cancel flag: a cancel
// ends the wait well within a second.
constexpr auto kCancelLookInterval = std::chrono::milliseconds(100);

struct Turn {
    unsigned long long ticket;
    Clock::time_point until;
};

std::mutex turnsMutex;
std::condition_variable turnEnded;
std::map<wxString, Turn> turns;         // server -> the turn under way; under turnsMutex
unsigned long long lastTicket = 0;      // under turnsMutex

}  // namespace

FtpServerTurn::FtpServerTurn(const wxString& server) : server_(server) {
    server_.Trim(true).Trim(false);
    if (server_.empty()) {
        held_ = true;
        return;
    }
    std::unique_lock<std::mutex> lock(turnsMutex);
    for (;;) {
        if (CancelRequested()) return;
        const Clock::time_point now = Clock::now();
        const auto current = turns.find(server_);
        if (current == turns.end() || current->second.until <= now) break;
        turnEnded.wait_for(lock, std::min<Clock::duration>(kCancelLookInterval,
                                                           current->second.until - now));
    }
    ticket_ = ++lastTicket;
    turns[server_] = {ticket_, Clock::now() + std::chrono::milliseconds(kFtpServerTurnMs)};
    held_ = true;
}

FtpServerTurn::~FtpServerTurn() {
    if (!held_ || server_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(turnsMutex);
        const auto current = turns.find(server_);
        if (current != turns.end() && current->second.ticket == ticket_) turns.erase(current);
    }
    turnEnded.notify_all();
}
