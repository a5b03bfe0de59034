// One device at a time per FTP server, for a device whose own FTP test is
// asked again.
//
// "msg tstftp" makes the device connect to the FTP server its CHIP.INI names.
// A hall's devices usually name the same server; they are all asked at once,
// and when the server passed some of them and failed others it was busy (a
// small server takes one or a few clients at a time), so the failed ones are
// asked again one at a time. A turn is taken before the device's log-in and
// holds the log-in, the question and the whole answer (not only its first
// word: the device answers as it hangs up, and the server may not have seen
// it go yet), so nobody ever waits inside a shell session. A turn also ends
// kFtpServerTurnLengthMs after it began: a device that does not answer must
// not hold up the whole hall for its session time-outs. Devices get their
// turns in the order they asked for them, and a hand-over wakes only the
// device whose turn it is.
#pragma once

#include "core/protocol.h"

#include <wx/string.h>

#include <cstddef>

// The log-in that opens a turn: the shell's greeting to the probe, the pause
// before the session and seven words, about half a second on a device that
// answers.
constexpr unsigned kFtpServerTurnLogInMs = 2000;
// How long a turn may run before the next device goes on without it.
constexpr unsigned kFtpServerTurnLengthMs = kFtpServerTurnLogInMs + kFtpServerTurnMs;

class FtpServerTurn {
public:
    // Waits until no other device is being asked about `server` (compared
    // without surrounding blanks) or the turn of the one asked ran out, or
    // until the calling thread's test is cancelled. An empty server name
    // waits for nothing.
    explicit FtpServerTurn(const wxString& server);
    // Releases the turn if Release() has not.
    ~FtpServerTurn();
    FtpServerTurn(const FtpServerTurn&) = delete;
    FtpServerTurn& operator=(const FtpServerTurn&) = delete;

    // False when the wait was cancelled: the question must not be asked.
    bool Held() const { return held_; }
    // Hands the turn to the next device waiting for this server (unless the
    // turn ran out and another device has it already). Later calls do nothing.
    void Release();

    // How many devices wait for a turn at `server` now.
    static std::size_t Waiting(const wxString& server);

private:
    wxString server_;
    bool held_ = false;
    unsigned long long ticket_ = 0;
};
