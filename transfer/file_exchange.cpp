// The exchange's shared parts, the folder commands and the save of one file.
#include "transfer/file_exchange.h"

#include "core/network_operation.h"
#include "ftp/ftp_transfer.h"
#include "ftp/server_listing.h"
#include "transfer/exchange_run.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

// Each ToString gives the enumerator's own name; the "?" after the switch covers a value outside
// the listed cases and gives the function a return on every path.
const char* ToString(ReplaceAnswer answer) {
    switch (answer) {
    case ReplaceAnswer::Yes: return "Yes";
    case ReplaceAnswer::YesToAll: return "YesToAll";
    case ReplaceAnswer::No: return "No";
    case ReplaceAnswer::NoToAll: return "NoToAll";
    case ReplaceAnswer::Cancel: return "Cancel";
    }
    return "?";
}

const char* ToString(TransferStep step) {
    switch (step) {
    case TransferStep::Drop: return "Drop";
    case TransferStep::SendFile: return "SendFile";
    case TransferStep::MakeFolder: return "MakeFolder";
    case TransferStep::SaveFile: return "SaveFile";
    case TransferStep::SaveFolder: return "SaveFolder";
    case TransferStep::DeleteFile: return "DeleteFile";
    case TransferStep::DeleteFolder: return "DeleteFolder";
    case TransferStep::List: return "List";
    }
    return "?";
}

const char* ToString(TransferOutcome outcome) {
    switch (outcome) {
    case TransferOutcome::Done: return "Done";
    case TransferOutcome::Cancelled: return "Cancelled";
    case TransferOutcome::NotConnected: return "NotConnected";
    case TransferOutcome::NameRefused: return "NameRefused";
    case TransferOutcome::WindowsName: return "WindowsName";
    case TransferOutcome::KindClash: return "KindClash";
    case TransferOutcome::FolderUnread: return "FolderUnread";
    case TransferOutcome::LocalFailed: return "LocalFailed";
    case TransferOutcome::Broken: return "Broken";
    case TransferOutcome::UploadFailed: return "UploadFailed";
    case TransferOutcome::PlaceFailed: return "PlaceFailed";
    case TransferOutcome::OverBudget: return "OverBudget";
    }
    return "?";
}

const char* ToString(FolderCommand command) {
    switch (command) {
    case FolderCommand::DeleteFile: return "DeleteFile";
    case FolderCommand::DeleteFolder: return "DeleteFolder";
    case FolderCommand::MakeFolder: return "MakeFolder";
    }
    return "?";
}

namespace exchange {

// Each call builds a new session that is not yet connected; nothing goes over the network until
// Open.
DeviceFtpSession SessionFor(const DeviceAccess& access) {
    // Passive unless the settings ask for active mode: we open the data
    // connections, so a firewall here that takes no incoming ones is no bar.
    return DeviceFtpSession(access.address, access.ftp.user, access.ftp.password);
}

// On shutdown no socket is touched and the result is Cancelled, which OpenFailure and Enter turn
// into FtpFailure::Cancelled.
DeviceFtpResult Open(DeviceFtpSession& session) {
    // The window is closing: no new connection for an operation nobody waits for.
    if (NetworkOperation::ShutdownRequested()) return DeviceFtpResult::Cancelled;
    return session.Open();
}

// TimedOut and Cancelled keep their own failure; NoServer, NoClient, LogInRefused and any value
// not listed all become Broken.
FtpFailure OpenFailure(DeviceFtpResult opened) {
    switch (opened) {
    case DeviceFtpResult::Connected: return FtpFailure::None;
    case DeviceFtpResult::TimedOut: return FtpFailure::TimedOut;
    case DeviceFtpResult::Cancelled: return FtpFailure::Cancelled;
    case DeviceFtpResult::NoServer:
    case DeviceFtpResult::NoClient:
    case DeviceFtpResult::LogInRefused: break;
    }
    return FtpFailure::Broken;
}

// CWD is sent only when the session really opened; otherwise no command is sent and the result
// carries OpenFailure(opened), e.g. TimedOut gives FtpFailure::TimedOut.
FtpReplyResult Enter(DeviceFtpSession& session, DeviceFtpResult opened, const wxString& folder) {
    if (opened == DeviceFtpResult::Connected && session.IsOpen()) return session->ChDir(folder);
    FtpReplyResult refused;
    refused.failure = OpenFailure(opened);
    return refused;
}

// A null token leaves scope_ empty, so no token is made current; the scope lasts as long as the
// hold, which is why operations keep it as a local for their whole run.
CancelHold::CancelHold(CancelToken* token) {
    if (token != nullptr) scope_ = std::make_unique<CancelScope>(*token);
}

// Either source alone is enough; the token is asked first, and the observer only when the token
// has not been cancelled.
bool StopAsked(const TransferCalls& calls) {
    return (calls.cancel != nullptr && calls.cancel->IsCancelled()) ||
           (calls.observer != nullptr && calls.observer->Cancelled());
}

// Hooks from neither observer nor token stay default. The cancelled hook holds `calls` by
// reference, so the hooks must not outlive the TransferCalls they were made from; the observer
// pointer itself is copied.
TransferHooks HooksFor(const TransferCalls& calls) {
    TransferHooks hooks;
    if (calls.observer == nullptr && calls.cancel == nullptr) return hooks;
    TransferObserver* observer = calls.observer;
    if (observer != nullptr) hooks.update = [observer](std::uint64_t done) { observer->Moved(done); };
    hooks.cancelled = [&calls] { return StopAsked(calls); };
    return hooks;
}

void FileStarts(const TransferCalls& calls, const wxString& name, long long total) {
    if (calls.observer != nullptr) calls.observer->FileStarts(name, total);
}

// Errors for a missing or unreadable path are silenced; the date is shown as short month, day and
// hour:minute with no year, and an invalid time gives an empty date.
FileFacts LocalFacts(const wxString& path) {
    wxLogNull quiet;
    const wxDateTime date = wxFileName(path).GetModificationTime();
    FileFacts facts;
    facts.name = path;
    facts.size = static_cast<long long>(wxFileName::GetSize(path).GetValue());
    facts.date = date.IsValid() ? date.Format("%b %d %H:%M") : wxString();
    return facts;
}

// A "to all" answer is kept in mode_, so later questions in the same operation are answered
// without calling askReplace. `stop` is cleared first so that a replace or skip answer never
// carries an earlier stop.
bool ReplacePolicy::Replace(const ReplaceCase& question, bool* stop) {
    *stop = false;
    if (mode_ == Mode::kReplaceAll) return true;
    if (mode_ == Mode::kSkipAll) return false;
    // Nobody to ask: leaving the question must never replace the file.
    const ReplaceAnswer answer = calls_.askReplace ? calls_.askReplace(question)
                                                   : ReplaceAnswer::Cancel;
    switch (answer) {
    case ReplaceAnswer::Yes: return true;
    case ReplaceAnswer::YesToAll: mode_ = Mode::kReplaceAll; return true;
    case ReplaceAnswer::No: return false;
    case ReplaceAnswer::NoToAll: mode_ = Mode::kSkipAll; return false;
    case ReplaceAnswer::Cancel: break;
    }
    *stop = true;
    return false;
}

// Only these four fields are set; the rest keep TransferReport's defaults. Successful reports are
// built here too, with Done as the outcome.
TransferReport Failed(TransferOutcome outcome, TransferStep step, const wxString& name,
                      FtpFailure failure) {
    TransferReport report;
    report.outcome = outcome;
    report.step = step;
    report.name = name;
    report.failure = failure;
    return report;
}

// The SIZE reply wins; when the server refuses it, `listed` passes through unchanged, e.g. a
// refused SIZE with listed 1024 gives 1024, and listed -1 gives -1.
long long RemoteSize(FtpClient& ftp, const wxString& name, long long listed) {
    std::uint64_t size = 0;
    if (const FtpReplyResult answered = ftp.GetFileSize(name, &size); answered)
        return static_cast<long long>(size);
    return listed;
}

}  // namespace exchange

using namespace exchange;

FtpReplyResult ReadFolderListing(FtpClient& ftp, const wxString& path, FtpServerKind server,
                                 std::vector<ListingEntry>* entries) {
    // Cleared first so that a failed read leaves no entries from an earlier folder.
    entries->clear();
    // A workstation's server may be any server: its listing is parsed. The
    // devices' own lines keep their fixed column, cut from the bytes as they
    // came.
    if (server == FtpServerKind::kWorkstation) return ReadServerListing(ftp, path, entries);
    std::string text;
    const FtpReplyResult listed = ftp.GetListBytes(text, wxEmptyString, true);
    // Lines are parsed only when LIST succeeded; the returned result is LIST's, so a listing that
    // parses to nothing still counts as read.
    if (listed) ParseColumnListing(text, kDeviceListingNameColumn, entries);
    return listed;
}

TransferReport ListFolder(const DeviceAccess& access, const TransferPlace& place,
                          std::vector<ListingEntry>* entries, const TransferCalls& calls) {
    // Makes the token current for this operation's sockets until the function returns.
    const CancelHold hold(calls.cancel);
    entries->clear();
    DeviceFtpSession ftp = SessionFor(access);
    const DeviceFtpResult opened = Open(ftp);
    // A session that did not open gives NotConnected with the open's own result, so the caller can
    // tell a time-out from a refused log-in.
    if (opened != DeviceFtpResult::Connected) {
        TransferReport report = Failed(TransferOutcome::NotConnected, TransferStep::List,
                                       place.folder, OpenFailure(opened));
        report.opened = opened;
        return report;
    }
    if (calls.observer != nullptr) calls.observer->Connected();
    FtpReplyResult listed = ftp->ChDir(place.folder);
    if (listed) listed = ReadFolderListing(ftp.Client(), place.folder, place.server, entries);
    // Both outcomes come from Failed: Done carries the failure of a successful read, Broken
    // carries whatever stopped CWD or LIST.
    TransferReport report = Failed(listed ? TransferOutcome::Done : TransferOutcome::Broken,
                                   TransferStep::List, place.folder, listed.failure);
    ftp.Close();
    return report;
}

TransferReport RunFolderCommand(const DeviceAccess& access, const TransferPlace& place,
                                FolderCommand command, const wxString& name) {
    // MakeFolder is the default, so any command other than the two deletes runs MKD; the member
    // pointer lets one call site serve all three commands.
    TransferStep step = TransferStep::MakeFolder;
    FtpReplyResult (FtpClient::*call)(const wxString&) = &FtpClient::MkDir;
    if (command == FolderCommand::DeleteFile) {
        step = TransferStep::DeleteFile;
        call = &FtpClient::RmFile;
    } else if (command == FolderCommand::DeleteFolder) {
        step = TransferStep::DeleteFolder;
        call = &FtpClient::RmDir;
    }
    // The name is checked before connecting, so a refused name costs no log-in.
    if (!IsSendableFtpName(name)) return Failed(TransferOutcome::NameRefused, step, name);
    DeviceFtpSession ftp = SessionFor(access);
    const DeviceFtpResult opened = Open(ftp);
    FtpReplyResult result = Enter(ftp, opened, place.folder);
    // The command runs only once CWD succeeded; otherwise `result` still holds the log-in or CWD
    // failure for the report.
    if (result) result = (ftp.Client().*call)(name);
    TransferReport report = Failed(result ? TransferOutcome::Done : TransferOutcome::Broken, step,
                                   name, result.failure);
    report.opened = opened;
    ftp.Close();
    return report;
}

TransferReport SaveFile(const DeviceAccess& access, const TransferPlace& place,
                        const wxString& name, long long listedSize, const wxString& localPath,
                        const TransferCalls& calls) {
    const CancelHold hold(calls.cancel);
    const TransferStep step = TransferStep::SaveFile;
    if (!IsSendableFtpName(name)) return Failed(TransferOutcome::NameRefused, step, name);
    const wxString localName = wxFileName(localPath).GetFullName();
    if (IsNameWindowsRefuses(localName)) return Failed(TransferOutcome::WindowsName, step, localName);
    // The file chooser asked before a file there is replaced; one that
    // appears while the download runs is not.
    const bool replaceAgreed = wxFileExists(localPath);
    // The download goes to a new file beside the target and replaces it only
    // when complete: a broken or cancelled transfer must not cost the user
    // the file of that name they already had.
    wxLogNull quiet;  // failures are told as the caller's own message, not the library's log
    wxString partial;
    wxFile out;
    // The partial file is made before connecting, so a local failure never costs a log-in.
    if (!CreatePartialDownload(localPath, &out, &partial))
        return Failed(TransferOutcome::LocalFailed, step, name);

    TransferResult result = TransferResult::Broken;
    bool connected = false;
    FtpFailure failure = FtpFailure::None;
    // Always assigned inside the block below before it is read.
    DeviceFtpResult opened;
    {
        DeviceFtpSession ftp = SessionFor(access);
        opened = Open(ftp);
        const FtpReplyResult entered = Enter(ftp, opened, place.folder);
        failure = entered.failure;
        if (entered) {
            connected = true;
            if (calls.observer != nullptr) calls.observer->Connected();
            FileStarts(calls, name, RemoteSize(ftp.Client(), name, listedSize));
            const FileTransferResult received =
                ReceiveFile(ftp.Client(), name, out, HooksFor(calls));
            result = received.result;
            // Why the transfer stopped, as the client saw it.
            failure = received.failure;
        }
        // The session closes before `out` is closed, within the block that owns it.
        ftp.Close();
    }
    // A failed close of the local file means the download is not whole, even when the transfer
    // reported Done.
    const bool written = out.Close();

    // All three must hold: e.g. a transfer that ended Done but whose local close failed is not
    // whole, and its partial file is removed.
    const bool whole = connected && result == TransferResult::Done && written;
    // A placed download returns a default report; in every other case the partial file is deleted
    // below, including when placing it failed.
    if (whole && PlaceDownload(partial, localPath, replaceAgreed)) return TransferReport();
    wxRemoveFile(partial);
    TransferReport report;
    // A whole download that could not be placed reports the target path and whether replacing it
    // had been agreed, for the caller's message.
    if (whole) {
        report = Failed(TransferOutcome::PlaceFailed, step, name);
        report.local = localPath;
        report.replaceAgreed = replaceAgreed;
    } else if (connected && result == TransferResult::Cancelled) {
        report = Failed(TransferOutcome::Cancelled, step, name);
    } else {
        report = Failed(connected ? TransferOutcome::Broken : TransferOutcome::NotConnected, step,
                        name, failure);
    }
    report.opened = opened;
    return report;
}
