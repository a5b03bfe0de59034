// Whole-file transfers between a local file and an open FtpClient, with the
// hooks a progress dialog needs. Result codes only; the caller shows messages.
#pragma once

#include "core/result_name.h"
#include "ftp/ftp_client.h"

#include <wx/file.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>

struct TransferHooks {
    // Called with the bytes moved so far: before the first chunk, then by
    // time (at most ten times a second, never per chunk: moving a progress
    // dialog yields to the event loop, which is too slow to do for every
    // chunk), and once at the end of a whole transfer.
    std::function<void(std::uint64_t done)> update;
    // Called before every chunk; true ends the transfer at once.
    std::function<bool()> cancelled;
};

// The numbers are the ones the transfers have always logged.
enum class TransferResult {
    Done = 0,
    Cancelled = 1,    // cancelled through the hooks, a cancel token or the
                      // window closing: the connection has been dropped
    NoStream = 2,     // RETR/STOR refused or no data connection
    LocalFailed = 3,  // local read or write failed
    Broken = 4,       // the data connection failed, or the server did not
                      // confirm the whole transfer
    TimedOut = 5,     // the server stopped answering or sending in the middle
                      // of it: the connection has been dropped
};

const char* ToString(TransferResult result);

// What a whole-file transfer came to, and the client's failure of its last
// step (None when the network side did not fail, e.g. a local file did).
struct FileTransferResult {
    TransferResult result = TransferResult::Done;
    FtpFailure failure = FtpFailure::None;
};

// RETR `name` in the connection's directory into `out`.
FileTransferResult ReceiveFile(FtpClient& ftp, const wxString& name, wxFile& out,
                               const TransferHooks& hooks);
// STOR the whole of `in` as `name` in the connection's directory.
FileTransferResult SendFile(FtpClient& ftp, const wxString& name, wxFile& in,
                            const TransferHooks& hooks);

// A name for the partial download beside `target`, so that the finished file
// can replace the target by a rename and a failed one leaves it untouched.
wxString PartialDownloadPath(const wxString& target);
// Creates the partial download beside `target` as a new file, never one that
// is there (".NAME.part" may be the user's own, of another program or of an
// earlier run): ".NAME.part", else ".NAME.1.part", ".NAME.2.part" ... Its
// path goes to `partial`. False when no new file could be made.
bool CreatePartialDownload(const wxString& target, wxFile* out, wxString* partial);
// Moves the finished download to `target`. A file there is replaced only
// with `replaceAgreed` (the user said so after seeing it); one that came
// meanwhile is left alone and the move fails.
bool PlaceDownload(const wxString& partial, const wxString& target, bool replaceAgreed);
