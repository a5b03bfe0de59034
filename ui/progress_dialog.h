// Closing a progress dialog so that the program never stands still after it.
//
// On Windows the library shows its progress dialog from a thread of its own,
// and the dialog's destructor waits for that thread while it takes the
// window's messages. It looks at the thread again only after a message came
// out of the queue: when the thread's one wake-up was used up before the
// thread ended and what arrived then was no queued message (a message sent
// from another thread, or one the system handles itself), the wait has
// nothing to return on, and the program stays in it until some input comes.
// At a workstation the next mouse move ends it; a window nobody touches (the
// first refresh at start-up, a test under load) stayed there for good. A
// timer ticking while the dialog closes gives that wait a message to return
// on, so it sees within one tick that the thread has ended.
#pragma once

#include <wx/progdlg.h>

#include <memory>

// Deletes `dialog` with the timer ticking.
void CloseProgressDialog(wxProgressDialog* dialog);

struct ProgressDialogCloser {
    void operator()(wxProgressDialog* dialog) const { CloseProgressDialog(dialog); }
};

// A progress dialog the caller owns and that closes as above.
using ProgressDialogPtr = std::unique_ptr<wxProgressDialog, ProgressDialogCloser>;
