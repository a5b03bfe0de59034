// The connection test of many devices side by side: a bounded pool of worker
// threads with small stacks, each testing one device at a time from start to
// end. The pool is as large as the number of devices up to the caller's limit,
// so a hall is usually tested in one round.
//
// What a worker may touch: its own copy of one record (taken from the
// registry by the caller before the workers start) and its own copy of the
// access to that device, and the sockets it opens itself (watched by the
// run's cancel token). It never touches the registry, a window or a dialog: finished
// records go into a queue that the caller empties on its own thread
// (Collect), and the caller writes them into the registry.
//
// A device is tested by one worker only, so its own traffic keeps the order
// and the pauses of a test on its own and never has two connections at once.
// Two records with the same address (two devices set to one address, or one
// device answering twice) are never tested at the same time either: they
// would be one host getting two log-ins at once.
#pragma once

#include "core/cancel.h"
#include "core/device_access.h"
#include "core/device_info.h"
#include "session/device_queries.h"

#include "platform/thread.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

struct DeviceTestResult {
    // The record as the test left it, or as it came in when not tested.
    DeviceInfo record;
    // The test ran to its end (it was not cancelled on the way).
    bool tested = false;
    // What the device's own FTP test ("msg tstftp") answered, when it was
    // asked: the caller tells a server that is down from one that is busy by
    // the answers of all devices naming it.
    std::optional<FtpTestResult> ftpTest;
};

// What a worker does with one record: fills `result` (record, ftpTest) and
// says whether it ran to its end. The record comes in as the caller gave it,
// the access is the worker's own copy.
using DeviceTestStep = std::function<bool(DeviceTestResult& result, const DeviceAccess& access)>;

class ParallelDeviceTest {
public:
    // Each record is reached with `logIns` at its address (AccessTo).
    // Starts min(workers, records) workers at once, each with a stack of
    // stackBytes; workers 0 counts as 1. When the system starts fewer, the
    // ones it started do the work; when it starts none, every record comes
    // back untested. Each record goes through `step`; without one, through
    // the whole connection test (TestDeviceRecord).
    // Call on the user-interface thread: it makes sure the socket library
    // is set up there before any worker opens a socket.
    ParallelDeviceTest(std::vector<DeviceInfo> records, const DeviceLogIns& logIns,
                       unsigned workers, std::size_t stackBytes, DeviceTestStep step = nullptr);
    // Cancels what is still running and waits for every worker.
    ~ParallelDeviceTest();
    ParallelDeviceTest(const ParallelDeviceTest&) = delete;
    ParallelDeviceTest& operator=(const ParallelDeviceTest&) = delete;

    // Any thread. Workers stop at their next step (their sockets are shut
    // down at once); devices not finished come back with tested false.
    void Cancel() { token_.Cancel(); }
    bool IsCancelled() const { return token_.IsCancelled(); }

    // Waits up to waitMs for results and appends every one ready to `out`,
    // in the order they finished. False once every result has been handed
    // out (and all workers have ended), true while more are to come.
    bool Collect(std::vector<DeviceTestResult>& out, unsigned waitMs);

private:
    void Work();
    // The first record not yet taken whose address is not under test, or
    // records_.size() when none can start now. Under mutex_.
    std::size_t NextFree();

    const std::vector<DeviceInfo> records_;
    // One per record, in the same order; read only.
    std::vector<DeviceAccess> accesses_;
    const DeviceTestStep step_;
    CancelToken token_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> taken_;          // under mutex_
    std::size_t firstUntaken_ = 0;     // every record before it is taken; under mutex_
    std::set<wxString> busy_;          // addresses under test; under mutex_
    std::size_t remaining_ = 0;        // records not taken yet; under mutex_
    std::size_t delivered_ = 0;        // results handed out; under mutex_
    std::vector<DeviceTestResult> ready_;  // under mutex_
    std::vector<std::unique_ptr<platform::Thread>> workers_;
};
