// Windows threads with a chosen stack size (thread_posix.cpp is the POSIX one).
#include "platform/thread.h"

#include <windows.h>
#include <process.h>

#include <utility>

namespace platform {

struct Thread::State {
    std::function<void()> body;
    HANDLE handle = nullptr;
};

namespace {

unsigned __stdcall Run(void* state) {
    static_cast<Thread::State*>(state)->body();
    return 0;
}

// Each select() call here waits on one socket, and Windows counts sockets in
// a set rather than limiting their numbers: the process's own bound is far.
constexpr unsigned kSocketBudget = 16384;

}  // namespace

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, std::size_t stackBytes) {
    if (state_ != nullptr) return false;
    State* state = new State{std::move(body), nullptr};
    // The size is the reservation; pages are committed as the stack grows.
    const uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), Run, state,
                                            STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        delete state;
        return false;
    }
    state->handle = reinterpret_cast<HANDLE>(handle);
    state_ = state;
    return true;
}

void Thread::Join() {
    if (state_ == nullptr) return;
    WaitForSingleObject(state_->handle, INFINITE);
    CloseHandle(state_->handle);
    delete state_;
    state_ = nullptr;
}

unsigned SocketBudget() { return kSocketBudget; }

}  // namespace platform
