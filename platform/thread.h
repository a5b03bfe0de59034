// Threads with a stack of a chosen size, and the process's socket budget.
//
// std::thread takes the system's default stack (8 MiB reserved on Linux, 1 MiB
// on Windows); the connection test runs one thread per device for hundreds of
// devices, and a device's test needs a small part of that. The budget says how
// many sockets the process may hold at once where every one of them can still
// be waited on (the socket library waits with select(), which on POSIX takes no
// descriptor number beyond FD_SETSIZE).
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
// only report) and returns how many sockets the process may have open at once
// with every one of them still usable by select(): on POSIX the smaller of
// that limit and FD_SETSIZE, on Windows (no such limit) a large number.
unsigned SocketBudget();

}  // namespace platform
