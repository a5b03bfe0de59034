// A drop: local files and folders sent into a folder of the server on one
// session, each file that is there replaced only when the question agreed
// and never lost on the way (SafeUpload).
#include "core/network_operation.h"
#include "core/protocol.h"
#include "ftp/kept_files.h"
#include "transfer/exchange_run.h"
#include "transfer/file_exchange.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

using namespace exchange;

namespace {

class DropRun {
public:
    DropRun(const DeviceAccess& access, const TransferPlace& place, const TransferCalls& calls,
            FtpClient& ftp, NameCase nameCase)
        : access_(access), place_(place), calls_(calls), ftp_(ftp), replace_(calls),
          nameCase_(nameCase), path_(place.folder) {}

    // One dropped entry: true to go on with the next one; false with report_
    // saying why the drop stops.
    bool Send(const wxString& localPath) {
        return wxDirExists(localPath) ? SendFolder(localPath) : SendFile(localPath);
    }
    TransferReport& Report() { return report_; }
    NameCase Case() const { return nameCase_; }
    // Something of this drop reached the server (a file, a folder).
    bool Changed() const { return changed_; }

private:
    bool Stop(TransferOutcome outcome, TransferStep step, const wxString& name,
              FtpFailure failure = FtpFailure::None) {
        report_ = Failed(outcome, step, name, failure);
        return false;
    }

    // Notes why a step on the connection failed, for a connection found
    // unusable later (the listing and the case probe answer more than yes or no).
    const FtpReplyResult& Saw(const FtpReplyResult& result) {
        seen_ = result.failure;
        return result;
    }

    // The listed entry a dropped `name` would replace, or null. On a
    // workstation server whose case rule is not known yet, a name listed only
    // in another case is asked about (ProbeNameCase).
    const ListingEntry* Find(const wxString& name, bool directory) {
        const ListingEntry* other = nullptr;
        for (const ListingEntry& entry : listing_) {
            if (SameFileName(entry.name, name, nameCase_)) return &entry;
            if (other == nullptr && SameFileName(entry.name, name, NameCase::kIgnoredAscii))
                other = &entry;
        }
        // IIS and FileZilla Server find "A.TXT" when asked for "a.txt", and a
        // STOR of "a.txt" then overwrites it. Only a name listed in another
        // case needs the server's answer; once it found one, all names
        // compare so.
        if (other == nullptr || nameCase_ == NameCase::kIgnoredAscii) return nullptr;
        if (ProbeNameCase(ftp_, path_, name, directory, &seen_) == NameCase::kExact) return nullptr;
        nameCase_ = NameCase::kIgnoredAscii;
        return other;
    }

    // The current remote folder's entries for the questions, read once per
    // folder. A listing that failed (refused, no data connection, a time-out)
    // tells nothing: any file may be there. Taking the folder for empty would
    // store over a file without the question and without keeping it, and the
    // server's own STOR overwrites without a word. Without the listing
    // nothing is sent into the folder.
    bool KnowFolder() {
        if (listingKnown_) return true;
        std::vector<ListingEntry> entries;
        if (!Saw(ReadFolderListing(ftp_, path_, place_.server, &entries))) return false;
        listing_ = std::move(entries);
        listingKnown_ = true;
        return true;
    }

    bool FolderUnread() {
        report_ = Failed(TransferOutcome::FolderUnread, TransferStep::SendFile, wxString(), seen_);
        report_.folder = path_;
        report_.noConnectBack = seen_ == FtpFailure::NoConnectBack;
        return false;
    }

    bool SendFile(const wxString& localPath) {
        const TransferStep step = TransferStep::SendFile;
        const wxString name = wxFileName(localPath).GetFullName();
        if (!IsSendableFtpName(name)) return Stop(TransferOutcome::NameRefused, step, name);

        // The name the device lists: on a FAT drive "boot.bin" is the
        // "BOOT.BIN" there, and that file is what gets replaced.
        if (!KnowFolder()) return FolderUnread();
        const ListingEntry* there = Find(name, false);
        const bool exists = there != nullptr;
        const wxString listed = exists ? there->name : name;
        if (!ftp_.IsUsable()) {
            // The connection broke (no connect-back, a limit, a time-out):
            // nothing more goes over it.
            Stop(TransferOutcome::Broken, step, name, seen_);
            report_.noConnectBack = seen_ == FtpFailure::NoConnectBack;
            return false;
        }
        bool replace = false;
        if (exists) {
            if (there->isDirectory) return Stop(TransferOutcome::KindClash, step, name);
            ReplaceCase question;
            question.name = listed;
            question.existing = FileFacts{listed, there->size, there->modified};
            question.incoming = LocalFacts(localPath);
            bool stop = false;
            if (!replace_.Replace(question, &stop)) {
                if (!stop) return true;
                return Stop(TransferOutcome::Cancelled, step, name);
            }
            replace = true;
        }

        // Opened before STOR so an unreadable file does not leave an empty
        // one on the device.
        wxFile in;
        bool opened;
        {
            wxLogNull quiet;  // told as the caller's own message instead
            opened = wxFileExists(localPath) && in.Open(localPath, wxFile::read);
        }
        if (!opened) return Stop(TransferOutcome::LocalFailed, step, name);
        FileStarts(calls_, localPath, static_cast<long long>(in.Length()));
        // The server cannot rename: the old file has to go before the new one
        // is stored, so it is kept here until the new one is whole. A device
        // that went away is told once, in the upload's own report.
        const wxString folder = path_;
        const DeviceAccess& access = access_;
        const FtpReconnect reconnect = [&access, folder]() -> std::shared_ptr<FtpClient> {
            if (NetworkOperation::ShutdownRequested()) return nullptr;
            DeviceFtpSession fresh = SessionFor(access);
            if (fresh.Open() != DeviceFtpResult::Connected || !fresh->ChDir(folder)) return nullptr;
            return std::shared_ptr<FtpClient>(fresh.Release());
        };
        SafeUploadTarget target;
        target.name = replace ? listed : name;
        target.nameCase = nameCase_;
        target.keepFolder = place_.server == FtpServerKind::kWorkstation
                                ? LocalServerKeptFilesFolder()
                                : DeviceKeptFilesFolder(place_.serial);
        const SafeUploadResult result = SafeUpload(ftp_, reconnect, target, in, replace,
                                                   HooksFor(calls_));
        seen_ = result.failure;
        if (result.device == DeviceFileState::kNew) {
            changed_ = true;
            if (!exists) {
                ListingEntry stored;
                stored.name = name;
                stored.size = static_cast<long long>(in.Length());
                listing_.push_back(stored);
            }
            return true;
        }
        // What stopped the drop's own connection (the fresh ones only put back).
        Stop(TransferOutcome::UploadFailed, step, target.name, result.failure);
        report_.upload = result;
        report_.noConnectBack = result.failure == FtpFailure::NoConnectBack;
        return false;
    }

    // A dropped folder: made (MKD) or found in the current remote folder,
    // entered, filled, and left again.
    bool SendFolder(const wxString& localFolder) {
        const TransferStep step = TransferStep::MakeFolder;
        wxFileName folderName = wxFileName::DirName(localFolder);
        const wxString name = folderName.GetDirs().empty() ? wxString() : folderName.GetDirs().Last();
        if (name.empty() || !IsSendableFtpName(name) || depth_ >= kFolderMaxDepth)
            return Stop(TransferOutcome::NameRefused, step, name);
        if (!KnowFolder()) return FolderUnread();
        // On a FAT drive "data" is the "DATA" that is there: that one is filled.
        wxString remoteName = name;
        bool exists = false;
        if (const ListingEntry* entry = Find(name, true)) {
            if (!entry->isDirectory) return Stop(TransferOutcome::KindClash, step, name);
            remoteName = entry->name;
            exists = true;
        }
        if (!ftp_.IsUsable()) return Stop(TransferOutcome::Broken, step, name, seen_);
        if (!exists) {
            const FtpReplyResult created = Saw(ftp_.MkDir(name));
            if (!created) return Stop(TransferOutcome::Broken, step, name, created.failure);
            changed_ = true;
            ListingEntry made;
            made.name = name;
            made.isDirectory = true;
            listing_.push_back(made);
        }
        const wxString parent = path_;
        const wxString inside = ChildFtpPath(parent, remoteName);
        const FtpReplyResult entered = Saw(ftp_.ChDir(inside));
        if (!entered) return Stop(TransferOutcome::Broken, step, name, entered.failure);
        // The parent's entries wait while the folder is filled.
        std::vector<ListingEntry> parentListing = std::move(listing_);
        path_ = inside;
        listing_.clear();
        // A folder made just now is empty: no listing needed.
        listingKnown_ = !exists;

        wxArrayString children;
        {
            wxLogNull quiet;
            wxDir dir(localFolder);
            wxString child;
            if (dir.IsOpened()) {
                for (bool more = dir.GetFirst(&child, wxEmptyString,
                                              wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
                     more; more = dir.GetNext(&child)) {
                    children.Add(wxFileName(localFolder, child).GetFullPath());
                }
            }
        }
        children.Sort();
        bool went = true;
        ++depth_;
        for (const wxString& child : children) {
            if (StopAsked(calls_)) {
                Stop(TransferOutcome::Cancelled, step, name);
                went = false;
                break;
            }
            if (!Send(child)) {
                went = false;
                break;
            }
        }
        --depth_;
        path_ = parent;
        listing_ = std::move(parentListing);
        listingKnown_ = true;
        // Back where the rest of the drop goes; a connection that broke has
        // been reported already.
        if (!went) return false;
        const FtpReplyResult back = Saw(ftp_.ChDir(parent));
        if (!back) return Stop(TransferOutcome::Broken, step, name, back.failure);
        return true;
    }

    const DeviceAccess& access_;
    const TransferPlace& place_;
    const TransferCalls& calls_;
    FtpClient& ftp_;
    ReplacePolicy replace_;
    NameCase nameCase_;
    // The current remote folder and what is known to be in it.
    wxString path_;
    bool listingKnown_ = false;
    std::vector<ListingEntry> listing_;
    // Folders entered by the transfer of a whole folder (kFolderMaxDepth).
    int depth_ = 0;
    bool changed_ = false;
    // The client's failure of the last step the run saw (Saw).
    FtpFailure seen_ = FtpFailure::None;
    TransferReport report_;
};

}  // namespace

TransferReport DropFiles(const DeviceAccess& access, const TransferPlace& place,
                         const wxArrayString& paths, const TransferCalls& calls,
                         const std::function<wxString()>& listAfter) {
    // The token is asked between the steps and the chunks, but not made the
    // current one: cutting the sockets would also cut the put-back of a file
    // that was being replaced, which must run whatever stopped the upload.
    DeviceFtpSession ftp = SessionFor(access);
    // Without the target folder the files would land wherever the log-in left
    // us; treat it like a failed connection.
    const DeviceFtpResult opened = Open(ftp);
    const FtpReplyResult entered = Enter(ftp, opened, place.folder);
    if (!entered) {
        TransferReport report = Failed(TransferOutcome::NotConnected, TransferStep::Drop, wxString(),
                                       entered.failure);
        report.opened = opened;
        ftp.Close();
        return report;
    }
    // A device's drives are FAT. A server on Windows says so; its names
    // ignore case. Learned anew for every drop, as the server may have been
    // changed meanwhile.
    NameCase nameCase = NameCase::kIgnoredAscii;
    if (place.server == FtpServerKind::kWorkstation) {
        nameCase = NameCase::kExact;
        wxString system;
        const FtpReplyResult answered = ftp->GetSystem(&system);
        if (answered && SystemIgnoresCase(system)) nameCase = NameCase::kIgnoredAscii;
    }
    // The fixed pause before the log-in is not the transfer's time.
    if (calls.observer != nullptr) calls.observer->Connected();
    DropRun run(access, place, calls, ftp.Client(), nameCase);
    for (const wxString& path : paths) {
        if ((calls.observer != nullptr && !calls.observer->EntryStarts(path)) ||
            (calls.cancel != nullptr && calls.cancel->IsCancelled())) {
            run.Report() = Failed(TransferOutcome::Cancelled, TransferStep::Drop, path);
            break;
        }
        if (!run.Send(path)) break;
    }
    TransferReport report = std::move(run.Report());
    report.changed = run.Changed();
    report.nameCase = run.Case();
    // The new files are shown from a listing over the drop's own connection
    // while it is usable: no second log-in with its pause.
    const wxString shown = listAfter ? listAfter() : place.folder;
    report.listed = !report.noConnectBack && ftp->IsUsable() && ftp->ChDir(shown) &&
                    ReadFolderListing(ftp.Client(), shown, place.server, &report.listing);
    if (!report.listed) report.listing.clear();
    ftp.Close();
    return report;
}
