// A lock that processes share, held on a file of its own, and cutting an
// open file short: the window and the command line append to one session
// log, and one of them rotates it while the other still writes.
//
// POSIX: flock on the lock file (released by the system when a process
// dies). Windows: LockFileEx on the lock file (likewise released when the
// handle goes with its process).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <cstdio>

namespace platform {

class ProcessLock {
public:
    ProcessLock() = default;
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Opens the lock file, created owner-only when missing. False when it
    // cannot be opened; Lock then fails too.
    bool Open(const wxString& path);
    void Close();
    bool IsOpen() const;
    // Waits until no other process holds the lock, then holds it. False when
    // the system refused (no file open); the caller goes on unlocked.
    bool Lock();
    void Unlock();

private:
    std::intptr_t handle_ = -1;  // a descriptor on POSIX, a HANDLE on Windows
};

// Cuts `file` (open for appending) to zero bytes; its later writes start at
// the beginning. False when the system refused.
bool TruncateFile(std::FILE* file);

}  // namespace platform
