// Threads with a stack of a chosen size, and the process's socket budget.
//
// std::thread takes the system's default stack (8 MiB reserved on Linux, 1 MiB
// on Windows); the connection test runs one thread per device for hundreds of
// devices, and a device's test needs a small part of that. The budget says how
// many sockets the process may hold at once (the system's limit on open files,
// raised as far as it allows).
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

class Thread {
public:
    Thread() = default;
    // Joins a thread still running.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs `body` on a new thread whose stack is `stackBytes` (raised to the
    // system's minimum). False when the system would not start one (thread or
    // memory limits); nothing runs then.
    bool Start(std::function<void()> body, std::size_t stackBytes);
    // Waits for the thread to end; nothing when it never started.
    void Join();

    // What the new thread runs on; its layout is the implementation's.
    struct State;

private:
    State* state_ = nullptr;
};

// Raises the soft limit on open files to the hard limit (once; later calls
// only report) and returns how many sockets the process may have open at once:
// on POSIX that limit (at most 65536), on Windows (no such limit) a large
// number.
unsigned SocketBudget();

}  // namespace platform
