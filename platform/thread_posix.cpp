// POSIX threads with a chosen stack size, and the open-file limit
// (thread_win.cpp is the Windows one).
#include "platform/thread.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace platform {

struct Thread::State {
    std::function<void()> body;
    pthread_t handle{};
};

namespace {

void* Run(void* state) {
    static_cast<Thread::State*>(state)->body();
    return nullptr;
}

// A hard limit of "unlimited" is not worth asking for in full: a hall is far
// smaller, and each descriptor costs the kernel memory.
constexpr rlim_t kMostOpenFiles = 65536;

}  // namespace

Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body, std::size_t stackBytes) {
    if (state_ != nullptr) return false;
    State* state = new State{std::move(body), {}};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete state;
        return false;
    }
    const std::size_t stack = std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN);
    const bool started = pthread_attr_setstacksize(&attributes, stack) == 0 &&
                         pthread_create(&state->handle, &attributes, Run, state) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        delete state;
        return false;
    }
    state_ = state;
    return true;
}

void Thread::Join() {
    if (state_ == nullptr) return;
    pthread_join(state_->handle, nullptr);
    delete state_;
    state_ = nullptr;
}

unsigned SocketBudget() {
    static std::once_flag raised;
    std::call_once(raised, [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
        const rlim_t wanted = std::min(limit.rlim_max, kMostOpenFiles);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    rlimit limit{};
    rlim_t open = kMostOpenFiles;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        open = limit.rlim_cur;
    return static_cast<unsigned>(std::min(open, kMostOpenFiles));
}

}  // namespace platform
