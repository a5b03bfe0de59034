// Saving entries of a remote folder (files, and folders with everything in
// them) into a local folder, on one session: every file through a new file
// beside its target, a local file replaced only when the question agreed, and
// a server that lists a folder inside itself (a link to "." or to a parent)
// never taking the save round for ever.
#include "core/protocol.h"
#include "transfer/exchange_run.h"
#include "transfer/file_exchange.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <set>

using namespace exchange;

namespace {

// A name a device listed that can be a file of this computer's folder as it
// is: no separator, not "." or ".."; on Windows no drive either.
bool IsPlainLocalName(const wxString& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (wxUniChar c : name) {
        if (c == '/' || c == '\\' || c == 0) return false;
#ifdef __WINDOWS__
        if (c == ':') return false;
#endif
    }
    return true;
}

// A folder of a save, resolved as the server finds it: "." and ".." taken
// out, a link by the target its listing names.
wxString ResolvedFolderPath(const wxString& folder, const ListingEntry& entry, NameCase nameCase) {
    // An absolute target is a path of the server's own disk, not one of its
    // FTP paths: it says nothing here.
    if (entry.isLink && !entry.linkTarget.empty() && !entry.linkTarget.StartsWith("/"))
        return ResolvedFtpPath(folder + "/" + entry.linkTarget, nameCase);
    return ResolvedFtpPath(ChildFtpPath(folder, entry.name), nameCase);
}

class SaveRun {
public:
    SaveRun(const TransferPlace& place, const TransferCalls& calls, FtpClient& ftp,
            NameCase nameCase, const wxString& into)
        : place_(place), calls_(calls), ftp_(ftp), replace_(calls), nameCase_(nameCase) {
        report_.folder = into;
    }

    // The folder shown is being saved from: a link back to it is a loop.
    void StartIn(const std::vector<ListingEntry>& shown) {
        visited_.insert(ResolvedFtpPath(place_.folder, nameCase_));
        chain_.push_back(ListingFingerprint(shown));
    }

    // One remote entry (a file, or a folder with all in it) into `folder`
    // from `remotePath`: false with the report saying why the save stops;
    // `stop_` is set when the user stopped it.
    bool Save(const wxString& remotePath, const ListingEntry& entry, const wxString& folder) {
        if (StopAsked(calls_)) return Stopped();
        // The name comes from the device: it must name a file inside
        // `folder`, never a path that leads out of it.
        if (!IsPlainLocalName(entry.name))
            return Fail(TransferOutcome::NameRefused, TransferStep::SaveFile, entry.name);
        // Refused on every system: a file saved here goes on to Windows
        // computers (a stick, a share), where such a name cannot be opened.
        if (IsNameWindowsRefuses(entry.name))
            return Fail(TransferOutcome::WindowsName, TransferStep::SaveFile, entry.name);
        if (!Count(entry)) return false;
        const wxString local = wxFileName(folder, entry.name).GetFullPath();
        wxLogNull quiet;  // failures are told as the caller's own message, not the library's log
        return entry.isDirectory ? SaveFolder(remotePath, entry, local) : SaveFile(entry, local);
    }

    bool StoppedByUser() const { return stop_; }
    const std::vector<wxString>& Skipped() const { return skipped_; }
    TransferReport& Report() { return report_; }

private:
    bool Stopped() {
        stop_ = true;
        return true;
    }
    bool Fail(TransferOutcome outcome, TransferStep step, const wxString& name,
              FtpFailure failure = FtpFailure::None) {
        const wxString into = report_.folder;
        report_ = Failed(outcome, step, name, failure);
        report_.folder = into;
        return false;
    }

    // Counts an entry; false when the save is over its budget.
    bool Count(const ListingEntry& entry) {
        const FolderSaveBudget& budget = FolderSaveLimits();
        const std::uint64_t size = !entry.isDirectory && entry.size > 0
                                       ? static_cast<std::uint64_t>(entry.size)
                                       : 0;
        if (report_.entries < budget.entries && report_.bytes + size <= budget.bytes) {
            ++report_.entries;
            report_.bytes += size;
            return true;
        }
        const std::size_t entries = report_.entries;
        const std::uint64_t bytes = report_.bytes;
        Fail(TransferOutcome::OverBudget, TransferStep::SaveFile, entry.name);
        report_.entries = entries;
        report_.bytes = bytes;
        return false;
    }

    bool SaveFolder(const wxString& remotePath, const ListingEntry& entry, const wxString& local) {
        const TransferStep step = TransferStep::SaveFolder;
        const wxString inside = ChildFtpPath(remotePath, entry.name);
        if (!IsSendableFtpName(entry.name) || depth_ >= kFolderMaxDepth)
            return Fail(TransferOutcome::NameRefused, step, entry.name);
        // A folder reached a second time (".", a parent, a link whose target
        // the listing names) is saved once.
        if (!visited_.insert(ResolvedFolderPath(remotePath, entry, nameCase_)).second) {
            skipped_.push_back(inside);
            return true;
        }
        // Told from the first folder on, with Cancel: listing a deep tree
        // takes its time before any file is found.
        if (calls_.observer != nullptr && !calls_.observer->ReadingFolder(inside)) return Stopped();
        std::vector<ListingEntry> children;
        FtpReplyResult listed = ftp_.ChDir(inside);
        if (listed) listed = ReadFolderListing(ftp_, inside, place_.server, &children);
        if (!listed) return Fail(TransferOutcome::Broken, step, entry.name, listed.failure);
        if (StopAsked(calls_)) return Stopped();
        // A link the listing does not show as one (a server that follows
        // links) lists the very folder it leads back to: the same entries,
        // sizes and dates as a folder this one is inside.
        const wxString print = ListingFingerprint(children);
        const bool hasFolders = std::any_of(children.begin(), children.end(),
                                            [](const ListingEntry& child) {
                                                return child.isDirectory && child.name != "..";
                                            });
        if (hasFolders && std::find(chain_.begin(), chain_.end(), print) != chain_.end()) {
            skipped_.push_back(inside);
            const FtpReplyResult back = ftp_.ChDir(remotePath);
            if (!back) return Fail(TransferOutcome::Broken, step, entry.name, back.failure);
            return true;
        }
        if (!wxDirExists(local) && !wxFileName::Mkdir(local, wxS_DIR_DEFAULT))
            return Fail(TransferOutcome::LocalFailed, step, entry.name);
        chain_.push_back(print);
        ++depth_;
        bool went = true;
        for (const ListingEntry& child : children) {
            if (child.name == "..") continue;
            if (!Save(inside, child, local)) {
                went = false;
                break;
            }
            if (stop_) break;
        }
        --depth_;
        chain_.pop_back();
        if (!went) return false;
        if (stop_) return true;
        const FtpReplyResult back = ftp_.ChDir(remotePath);
        if (!back) return Fail(TransferOutcome::Broken, step, entry.name, back.failure);
        return true;
    }

    bool SaveFile(const ListingEntry& entry, const wxString& local) {
        const TransferStep step = TransferStep::SaveFile;
        if (!IsSendableFtpName(entry.name)) return Fail(TransferOutcome::NameRefused, step, entry.name);
        bool replaceAgreed = false;
        if (wxFileExists(local)) {
            ReplaceCase question;
            question.name = entry.name;
            question.existing = LocalFacts(local);
            question.incoming = FileFacts{entry.name, entry.size, entry.modified};
            if (!replace_.Replace(question, &stop_)) return true;
            replaceAgreed = true;
        }
        // Into a new file beside the target, which replaces it only when complete.
        wxString partial;
        wxFile out;
        if (!CreatePartialDownload(local, &out, &partial))
            return Fail(TransferOutcome::LocalFailed, step, entry.name);
        FileStarts(calls_, entry.name, RemoteSize(ftp_, entry.name, entry.size));
        const FileTransferResult received = ReceiveFile(ftp_, entry.name, out, HooksFor(calls_));
        const bool written = out.Close();
        const bool whole = received.result == TransferResult::Done && written;
        if (whole && PlaceDownload(partial, local, replaceAgreed)) return true;
        wxRemoveFile(partial);
        if (whole) {
            Fail(TransferOutcome::PlaceFailed, step, entry.name);
            report_.local = local;
            report_.replaceAgreed = replaceAgreed;
            return false;
        }
        if (received.result == TransferResult::Cancelled) return Stopped();
        return Fail(TransferOutcome::Broken, step, entry.name, received.failure);
    }

    const TransferPlace& place_;
    const TransferCalls& calls_;
    FtpClient& ftp_;
    ReplacePolicy replace_;
    NameCase nameCase_;
    TransferReport report_;
    // Folders entered, by resolved path (ResolvedFtpPath).
    std::set<wxString> visited_;
    // Listings (ListingFingerprint) of the folders being saved, from the one
    // the save started in inwards.
    std::vector<wxString> chain_;
    int depth_ = 0;
    bool stop_ = false;
    // Folders left out because they lead back (remote paths).
    std::vector<wxString> skipped_;
};

}  // namespace

TransferReport SaveEntriesInto(const DeviceAccess& access, const TransferPlace& place,
                               const std::vector<ListingEntry>& entries,
                               const std::vector<ListingEntry>& shown, NameCase nameCase,
                               const wxString& into, const TransferCalls& calls) {
    const CancelHold hold(calls.cancel);
    const wxString first = entries.empty() ? wxString() : entries.front().name;
    DeviceFtpSession ftp = SessionFor(access);
    const DeviceFtpResult opened = Open(ftp);
    const FtpReplyResult entered = Enter(ftp, opened, place.folder);
    if (!entered) {
        TransferReport report = Failed(TransferOutcome::NotConnected, TransferStep::SaveFile, first,
                                       entered.failure);
        report.opened = opened;
        ftp.Close();
        return report;
    }
    // The fixed pause before the log-in is not the transfer's time.
    if (calls.observer != nullptr) calls.observer->Connected();
    SaveRun run(place, calls, ftp.Client(), nameCase, into);
    run.StartIn(shown);
    bool ok = true;
    for (const ListingEntry& entry : entries) {
        if (!run.Save(place.folder, entry, into)) {
            ok = false;
            break;
        }
        if (run.StoppedByUser()) break;
    }
    TransferReport report = std::move(run.Report());
    // A cancel is the user's own: nothing to tell. A failure before it
    // stays in the report; a step the token's cut ended is the cancel.
    const bool cutByToken = calls.cancel != nullptr && calls.cancel->IsCancelled() &&
                            report.failure == FtpFailure::Cancelled;
    if ((ok && (run.StoppedByUser() || StopAsked(calls))) || cutByToken)
        report = Failed(TransferOutcome::Cancelled, TransferStep::SaveFile, first);
    report.skipped = run.Skipped();
    ftp.Close();
    return report;
}
