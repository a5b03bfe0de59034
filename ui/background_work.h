// Work off the window's thread.
//
// Anything that waits for the network on the window's thread freezes the
// window for as long as the wait lasts. So a wait of seconds (the log-in test
// of the settings, the search for a free address) runs on a thread of its
// own with a small stack, under a cancel token of its own (core/cancel.h:
// Cancel shuts the work's sockets, so it returns within moments), while the
// window's thread either waits in short slices that keep a progress dialog
// painting (WaitPainting), or goes on with its events and is told of the end
// by the work itself (wxEvtHandler::CallAfter from the work). The connection
// test's pool (session/connection_check_pool.h) keeps threads of its own; the
// window waits for it the same way, by DialogCancelRequested between slices.
//
// Ownership: the object owns the thread and the token; the work must not
// outlive what it captures, so whoever holds the object stops it (Stop, or
// the destructor) before those go.
#pragma once

#include "core/cancel.h"
#include "platform/thread.h"

#include <wx/progdlg.h>

#include <atomic>
#include <functional>
#include <memory>

class BackgroundWork {
public:
    BackgroundWork() = default;
    // Cancels work still running and waits for it.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // On the window's thread: runs `work` on a new thread under this object's
    // cancel token (CancelRequested() is true there once Cancel was called).
    // False when the system would not start a thread: nothing runs then.
    // Work already started is stopped first.
    bool Start(std::function<void()> work);
    // Started and not yet joined.
    bool Running() const { return thread_ != nullptr; }
    // The work has returned: what it left may be read after Join.
    bool Finished() const { return finished_->load(std::memory_order_acquire); }
    // Any thread: the work stops at its next step.
    void Cancel();
    // Waits for the work to end; nothing when none runs.
    void Join();
    // Cancel, then Join.
    void Stop();
    // On the window's thread: returns once the work has ended (joined),
    // calling `keepGoing` every few milliseconds meanwhile; it lets a dialog
    // paint and says whether its Cancel is still unpressed. Its false, or the
    // program closing, cancels the work, which is still waited for.
    void WaitPainting(const std::function<bool()>& keepGoing);

private:
    std::unique_ptr<CancelToken> token_;
    std::unique_ptr<platform::Thread> thread_;
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

// Lets `dialog` paint and take a click on its Cancel button without moving its
// bar; true once the user cancelled. The window's side of every wait for work
// on other threads.
bool DialogCancelRequested(wxGenericProgressDialog& dialog);
