// POSIX: flock on the lock file, ftruncate (process_lock_win.cpp is the
// Windows one).
#include "platform/process_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

// Closing releases the flock as well, since the lock belongs to the descriptor.
ProcessLock::~ProcessLock() { Close(); }

bool ProcessLock::Open(const wxString& path) {
    // Reopening first drops the earlier descriptor, so it is neither leaked nor left holding a
    // lock.
    Close();
    // O_CLOEXEC keeps child programs from inheriting the descriptor; an inherited copy would keep
    // the lock held after we close ours.
    const int fd = open(path.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

void ProcessLock::Close() {
    if (handle_ < 0) return;
    close(static_cast<int>(handle_));
    handle_ = -1;
}

bool ProcessLock::IsOpen() const { return handle_ >= 0; }

bool ProcessLock::Lock() {
    if (handle_ < 0) return false;
    int result;
    // LOCK_EX blocks; a signal interrupts it with EINTR, so the wait resumes, while other errors
    // return false.
    do {
        result = flock(static_cast<int>(handle_), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void ProcessLock::Unlock() {
    if (handle_ >= 0) flock(static_cast<int>(handle_), LOCK_UN);
}

bool TruncateFile(std::FILE* file) {
    // Flushing first sends stdio's buffered bytes to the file, so they are cut as well rather than
    // written after the cut.
    if (file == nullptr || std::fflush(file) != 0) return false;
    return ftruncate(fileno(file), 0) == 0;
}

}  // namespace platform
