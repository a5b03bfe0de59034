// Worker pool of the connection test; see connection_check_pool.h.
#include "session/connection_check_pool.h"

#include "session/connection_check.h"

#include <chrono>
#include <utility>

namespace {

bool WholeTest(DeviceTestResult& result, const DeviceAccess& access) {
    return TestDeviceRecord(result.record, access, &result.ftpTest);
}

}  // namespace

ParallelDeviceTest::ParallelDeviceTest(std::vector<DeviceInfo> records,
                                       const DeviceLogIns& logIns, unsigned workers,
                                       std::size_t stackBytes, DeviceTestStep step)
    : records_(std::move(records)),
      step_(step ? std::move(step) : DeviceTestStep(WholeTest)),
      taken_(records_.size(), false),
      remaining_(records_.size()) {
    accesses_.reserve(records_.size());
    for (const DeviceInfo& record : records_) accesses_.push_back(AccessTo(record, logIns));
    std::size_t count = workers == 0 ? 1 : workers;
    if (count > records_.size()) count = records_.size();
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto worker = std::make_unique<platform::Thread>();
        // Out of threads or memory: the ones running share the rest.
        if (!worker->Start([this] { Work(); }, stackBytes)) break;
        workers_.push_back(std::move(worker));
    }
    if (workers_.empty()) {
        // Nobody to test: every record goes back as it came.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const DeviceInfo& record : records_) ready_.push_back({record, false, std::nullopt});
        remaining_ = 0;
    }
}

ParallelDeviceTest::~ParallelDeviceTest() {
    token_.Cancel();
    for (auto& worker : workers_) worker->Join();
}

std::size_t ParallelDeviceTest::NextFree() {
    while (firstUntaken_ < records_.size() && taken_[firstUntaken_]) ++firstUntaken_;
    for (std::size_t i = firstUntaken_; i < records_.size(); ++i) {
        if (taken_[i]) continue;
        if (busy_.count(accesses_[i].address) == 0) return i;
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
            busy_.insert(accesses_[index].address);
        }
        DeviceTestResult result;
        result.record = records_[index];
        const DeviceAccess access = accesses_[index];
        if (!token_.IsCancelled()) {
            // Half a test is no result: a record the cancel cut short goes
            // back as it came.
            result.tested = step_(result, access) && !token_.IsCancelled();
            if (!result.tested) {
                result.record = records_[index];
                result.ftpTest.reset();
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_.erase(accesses_[index].address);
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
    for (auto& worker : workers_) worker->Join();
    workers_.clear();
    return false;
}
