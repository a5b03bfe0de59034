// TransferProgress: what a technician reads in the transfer dialog while a
// file moves: bytes done of the total, the speed, and the time left.
//
// A firmware image or a large NC program over a slow link takes minutes; a
// bar that stands still looks hung. The numbers come from the transfer's
// hooks, which report by time (not per chunk), so the dialog costs nothing
// at the speed of the wire.
#pragma once

#include "ftp/ftp_transfer.h"

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <cstdint>

class wxProgressDialog;

class TransferProgress {
public:
    // The bar of `dialog` runs from 0 to `maximum` over each file.
    TransferProgress(wxProgressDialog& dialog, int maximum);

    // A new file: `heading` is the first line of the message ("Copying file
    // ..."), `total` its size in bytes, negative when unknown.
    void Start(const wxString& heading, long long total);
    // Bytes of the current file moved so far.
    void Update(std::uint64_t done);
    bool Cancelled() const;
    // Hooks for ReceiveFile, SendFile and SafeUpload that update this.
    TransferHooks Hooks();

    // "3.2 MiB of 8.0 MiB, 1.1 MiB/s, 0:05 left"; without a total "3.2 MiB,
    // 1.1 MiB/s". The speed is left out until there is one to tell.
    static wxString Describe(std::uint64_t done, long long total, double bytesPerSecond);

private:
    wxProgressDialog& dialog_;
    int maximum_;
    wxString heading_;
    long long total_ = -1;
    wxStopWatch watch_;
};
