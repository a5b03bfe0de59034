// One device at a time per FTP server for the device's own FTP test.
//
// "msg tstftp" makes the device connect to the FTP server its CHIP.INI names.
// A hall's devices usually name the same server, and a small server takes only
// one or a few clients at a time: asked side by side, the devices would all
// connect at the same moment and those the server refuses would report a
// fault that is not there. So the question goes to one device per server at a
// time; everything else of the devices' tests still runs side by side. A turn
// ends when the whole answer has been read (not at its first word: the device
// answers as it hangs up, and the server may not have seen it go yet), or
// kFtpServerTurnMs after it began: a device that does not
// answer must not hold up the whole hall for its session time-out. Devices
// get their turns in the order they asked for them, and a hand-over wakes only
// the device whose turn it is: a hall of devices waiting on one server costs
// no more than the turns themselves.
#pragma once

#include <wx/string.h>

#include <cstddef>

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
