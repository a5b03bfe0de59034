// TransferProgress: what a technician reads in the transfer dialog while a
// file moves: bytes done of the total, the speed, and the time left.
//
// A firmware image or a large NC program over a slow link takes minutes; a
// bar that stands still looks hung. The numbers come from the transfer's
// hooks, which report by time (not per chunk), so the dialog costs nothing
// at the speed of the wire. The dialog itself appears only once the work
// has taken longer than a moment, as a file manager's does: a transfer that
// is over in a blink is not held up by making and painting a window.
#pragma once

#include "ftp/ftp_transfer.h"

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

class wxGenericProgressDialog;
class wxWindow;

class TransferProgress {
public:
    // The dialog (title, first message, style of wxGenericProgressDialog) is made
    // on `parent` once the work has run longer than the delay; its bar runs
    // from 0 to `maximum` over each file. It is the library's own dialog, as
    // for the refresh: Windows' native one runs in a GUI thread of its own
    // and can leave its owner waiting for good when it closes.
    TransferProgress(wxWindow* parent, const wxString& title, const wxString& message,
                     int maximum, int style);
    ~TransferProgress();
    TransferProgress(const TransferProgress&) = delete;
    TransferProgress& operator=(const TransferProgress&) = delete;

    // The delay counts from now (after a connection with its fixed pause).
    void RestartDelay();
    // A step of the work with its own message: false when the user
    // cancelled.
    bool Say(int value, const wxString& message);
    // Work without a known end (folders being read): the bar pulses with
    // `message`. False when the user cancelled.
    bool Pulse(const wxString& message);
    // The last step: shown only when the dialog is there.
    void Finish(const wxString& message);

    // A new file: `heading` is the first line of the message ("Copying file
    // ..."), `total` its size in bytes, negative when unknown.
    void Start(const wxString& heading, long long total);
    // Bytes of the current file moved so far.
    void Update(std::uint64_t done);
    bool Cancelled() const;
    // Hooks for ReceiveFile, SendFile and SafeUpload that update this.
    TransferHooks Hooks();
    // Null until the dialog is shown.
    wxGenericProgressDialog* Dialog() const { return dialog_.get(); }

    // "3.2 MiB of 8.0 MiB, 1.1 MiB/s, 0:05 left"; without a total "3.2 MiB,
    // 1.1 MiB/s". The speed is left out until there is one to tell.
    static wxString Describe(std::uint64_t done, long long total, double bytesPerSecond);

private:
    // The dialog, made when it is due; null before.
    wxGenericProgressDialog* Shown();

    wxWindow* parent_;
    wxString title_;
    wxString message_;
    int maximum_;
    int style_;
    std::unique_ptr<wxGenericProgressDialog> dialog_;
    wxStopWatch sinceStart_;
    wxString heading_;
    long long total_ = -1;
    wxStopWatch watch_;
};
