// Windows: LockFileEx on the lock file, _chsize_s (process_lock_posix.cpp is
// the POSIX one).
#include "platform/process_lock.h"

#include <windows.h>
#include <io.h>

namespace platform {

ProcessLock::~ProcessLock() { Close(); }

bool ProcessLock::Open(const wxString& path) {
    Close();
    // Shared: every process opens the same file and takes turns at its lock.
    const HANDLE file = CreateFileW(path.wc_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void ProcessLock::Close() {
    if (handle_ == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool ProcessLock::IsOpen() const { return handle_ != -1; }

bool ProcessLock::Lock() {
    if (handle_ == -1) return false;
    OVERLAPPED at{};
    // The first byte, whether or not the file has one: a lock, not data.
    return LockFileEx(reinterpret_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0,
                      &at) != 0;
}

void ProcessLock::Unlock() {
    if (handle_ == -1) return;
    OVERLAPPED at{};
    UnlockFileEx(reinterpret_cast<HANDLE>(handle_), 0, 1, 0, &at);
}

bool TruncateFile(std::FILE* file) {
    if (file == nullptr || std::fflush(file) != 0) return false;
    return _chsize_s(_fileno(file), 0) == 0;
}

}  // namespace platform
