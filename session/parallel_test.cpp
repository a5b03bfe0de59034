// Worker pool of the connection test; see parallel_test.h.
#include "session/parallel_test.h"

#include "session/device_test.h"

#include <wx/socket.h>

#include <algorithm>
#include <chrono>
#include <utility>

ParallelDeviceTest::ParallelDeviceTest(std::vector<DeviceInfo> records, unsigned workers)
    : records_(std::move(records)), taken_(records_.size(), false), remaining_(records_.size()) {
    // The library sets itself up on first use; that must not happen in a
    // worker (it registers with the main loop).
    if (!wxSocketBase::IsInitialized()) wxSocketBase::Initialize();
    std::size_t count = workers == 0 ? 1 : workers;
    if (count > records_.size()) count = records_.size();
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

ParallelDeviceTest::~ParallelDeviceTest() {
    token_.Cancel();
    for (std::thread& worker : workers_) worker.join();
}

std::size_t ParallelDeviceTest::NextFree() const {
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (taken_[i]) continue;
        if (std::find(busy_.begin(), busy_.end(), records_[i].ipAddress) == busy_.end()) return i;
    }
    return records_.size();
}

void ParallelDeviceTest::Work() {
    CancelScope scope(token_);
    for (;;) {
        std::size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Registry order, but a record whose address is under test waits
            // for that test to end.
            changed_.wait(lock, [this] {
                return remaining_ == 0 || NextFree() < records_.size();
            });
            if (remaining_ == 0) return;
            index = NextFree();
            taken_[index] = true;
            --remaining_;
            busy_.push_back(records_[index].ipAddress);
        }
        DeviceTestResult result;
        result.record = records_[index];
        if (!token_.IsCancelled()) {
            // Half a test is no result: a record the cancel cut short goes
            // back as it came.
            result.tested = TestDeviceRecord(result.record) && !token_.IsCancelled();
            if (!result.tested) result.record = records_[index];
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_.erase(std::find(busy_.begin(), busy_.end(), records_[index].ipAddress));
            ready_.push_back(std::move(result));
        }
        changed_.notify_all();
    }
}

bool ParallelDeviceTest::Collect(std::vector<DeviceTestResult>& out, unsigned waitMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (delivered_ == records_.size()) return false;
    if (ready_.empty())
        changed_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !ready_.empty(); });
    delivered_ += ready_.size();
    for (DeviceTestResult& result : ready_) out.push_back(std::move(result));
    ready_.clear();
    if (delivered_ < records_.size()) return true;
    lock.unlock();
    // Everything is in: the workers are on their way out.
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    return false;
}
