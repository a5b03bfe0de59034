#include "ui/background_work.h"

#include "core/network_operation.h"
#include "session/connection_check.h"

#include <wx/utils.h>

namespace {

// How often the window looks at work while it waits for it: often enough
// that the dialog paints smoothly and a Cancel is taken at once.
constexpr unsigned kPollMs = 30;

}  // namespace

BackgroundWork::~BackgroundWork() { Stop(); }

bool BackgroundWork::Start(std::function<void()> work) {
    Stop();
    token_ = std::make_unique<CancelToken>();
    thread_ = std::make_unique<platform::Thread>();
    finished_ = std::make_shared<std::atomic<bool>>(false);
    CancelToken* token = token_.get();
    std::shared_ptr<std::atomic<bool>> finished = finished_;
    const bool started = thread_->Start(
        [token, finished, work = std::move(work)] {
            {
                const CancelScope scope(*token);
                work();
            }
            finished->store(true, std::memory_order_release);
        },
        kDeviceTestStackBytes);
    if (!started) {
        thread_.reset();
        token_.reset();
    }
    return started;
}

void BackgroundWork::Cancel() {
    if (token_) token_->Cancel();
}

void BackgroundWork::Join() {
    if (thread_ == nullptr) return;
    thread_->Join();
    thread_.reset();
    token_.reset();
}

void BackgroundWork::Stop() {
    Cancel();
    Join();
}

void BackgroundWork::WaitPainting(const std::function<bool()>& keepGoing) {
    while (Running() && !Finished()) {
        const bool goOn = keepGoing ? keepGoing() : true;
        if (!token_->IsCancelled() && (NetworkOperation::ShutdownRequested() || !goOn)) Cancel();
        wxMilliSleep(kPollMs);
    }
    Join();
}

bool DialogCancelRequested(wxGenericProgressDialog& dialog) {
    // An update to the value it already has lets the dialog paint and take
    // a click on its Cancel button; at its maximum it has hidden itself and
    // there is nothing left to cancel.
    const int value = dialog.GetValue();
    if (value < dialog.GetRange()) dialog.Update(value);
    return dialog.WasCancelled();
}
