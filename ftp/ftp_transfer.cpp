// File transfers over FtpClient.
#include "ftp/ftp_transfer.h"

#include "ftp/ftp_client.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stopwatch.h>

#include <functional>
#include <vector>

namespace {

// Large reads and writes keep a transfer at the speed of the network: one
// system call on each side moves whatever the socket holds. Nothing the user
// sees depends on the size.
constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr long kUpdateIntervalMs = 100;
// Partial names tried beside one target before a download gives up: more
// than a folder of leftovers of one name ever holds.
constexpr int kPartialNameAttempts = 100;

class Throttle {
public:
    explicit Throttle(const TransferHooks& hooks) : hooks_(hooks) {}
    // False when the user cancelled.
    bool Step(std::uint64_t done) {
        if (hooks_.update && (first_ || watch_.Time() >= kUpdateIntervalMs)) {
            first_ = false;
            watch_.Start();
            hooks_.update(done);
        }
        return !(hooks_.cancelled && hooks_.cancelled());
    }
    void Done(std::uint64_t done) {
        if (hooks_.update) hooks_.update(done);
    }

private:
    const TransferHooks& hooks_;
    wxStopWatch watch_;
    bool first_ = true;
};

// One step of a transfer: the bytes it moved (> 0), 0 at the end of the
// data, or which side failed; a failed network side says why.
constexpr long kSourceFailed = -1;
constexpr long kTargetFailed = -2;
struct ChunkMoved {
    long bytes = 0;
    FtpFailure network = FtpFailure::None;
};
using ChunkStep = std::function<ChunkMoved()>;

// A step on the network that failed: `step`, unless the client failed
// because the server stopped answering or the work was cancelled.
TransferResult NetworkFailure(FtpFailure failure, TransferResult step) {
    switch (failure) {
    case FtpFailure::TimedOut: return TransferResult::TimedOut;
    case FtpFailure::Cancelled: return TransferResult::Cancelled;
    default: return step;
    }
}

// The loop of both directions, between the Begin (`begun`) and the Finish of
// a transfer: the failure codes say which side is the network (Broken).
FileTransferResult MoveChunks(FtpClient& ftp, const FtpReplyResult& begun,
                              const TransferHooks& hooks, const ChunkStep& step,
                              TransferResult sourceFailed, TransferResult targetFailed) {
    Throttle throttle(hooks);
    std::uint64_t done = 0;
    for (;;) {
        if (!throttle.Step(done)) {
            ftp.AbortTransfer();
            return {TransferResult::Cancelled, begun.failure};
        }
        const ChunkMoved moved = step();
        if (moved.bytes == kSourceFailed || moved.bytes == kTargetFailed) {
            const TransferResult side = moved.bytes == kSourceFailed ? sourceFailed : targetFailed;
            ftp.AbortTransfer();
            if (side != TransferResult::Broken) return {side, begun.failure};
            return {NetworkFailure(moved.network, side), moved.network};
        }
        if (moved.bytes == 0) {
            const FtpReplyResult finished = ftp.FinishTransfer();
            if (!finished)
                return {NetworkFailure(finished.failure, TransferResult::Broken), finished.failure};
            throttle.Done(done);
            return {TransferResult::Done, finished.failure};
        }
        done += static_cast<std::uint64_t>(moved.bytes);
    }
}

}  // namespace

const char* ToString(TransferResult result) {
    switch (result) {
    case TransferResult::Done: return "Done";
    case TransferResult::Cancelled: return "Cancelled";
    case TransferResult::NoStream: return "NoStream";
    case TransferResult::LocalFailed: return "LocalFailed";
    case TransferResult::Broken: return "Broken";
    case TransferResult::TimedOut: return "TimedOut";
    }
    return "unknown";
}

FileTransferResult ReceiveFile(FtpClient& ftp, const wxString& name, wxFile& out,
                               const TransferHooks& hooks) {
    const FtpReplyResult begun = ftp.BeginDownload(name);
    if (!begun) return {NetworkFailure(begun.failure, TransferResult::NoStream), begun.failure};
    // Straight from the socket into the file: no buffer of ours between.
    return MoveChunks(
        ftp, begun, hooks,
        [&ftp, &out] {
            const FtpReadResult got = ftp.ReadIntoFile(out.fd(), kChunkBytes);
            if (got.bytes == FtpClient::kReadIntoFileFailed) return ChunkMoved{kTargetFailed};
            if (got.bytes < 0) return ChunkMoved{kSourceFailed, got.failure};
            return ChunkMoved{got.bytes};
        },
        TransferResult::Broken, TransferResult::LocalFailed);
}

FileTransferResult SendFile(FtpClient& ftp, const wxString& name, wxFile& in,
                            const TransferHooks& hooks) {
    const FtpReplyResult begun = ftp.BeginUpload(name);
    if (!begun) return {NetworkFailure(begun.failure, TransferResult::NoStream), begun.failure};
    std::vector<char> buffer(kChunkBytes);
    return MoveChunks(
        ftp, begun, hooks,
        [&ftp, &in, &buffer] {
            const ssize_t got = in.Read(buffer.data(), buffer.size());
            if (got == wxInvalidOffset) return ChunkMoved{kSourceFailed};
            if (got > 0) {
                const FtpReplyResult written =
                    ftp.Write(buffer.data(), static_cast<std::size_t>(got));
                if (!written) return ChunkMoved{kTargetFailed, written.failure};
            }
            return ChunkMoved{static_cast<long>(got)};
        },
        TransferResult::LocalFailed, TransferResult::Broken);
}

wxString PartialDownloadPath(const wxString& target) {
    const wxFileName name(target);
    return wxFileName(name.GetPath(), "." + name.GetFullName() + ".part").GetFullPath();
}

bool CreatePartialDownload(const wxString& target, wxFile* out, wxString* partial) {
    const wxFileName name(target);
    wxLogNull quiet;  // a name that is taken is no error: the next one is tried
    for (int attempt = 0; attempt < kPartialNameAttempts; ++attempt) {
        const wxString candidate =
            attempt == 0 ? PartialDownloadPath(target)
                         : wxFileName(name.GetPath(), wxString::Format(".%s.%d.part",
                                                                      name.GetFullName(), attempt))
                               .GetFullPath();
        // Without overwrite the file is made only when it is not there
        // (O_EXCL): a file that appears meanwhile is never taken over.
        if (wxFileExists(candidate) || wxDirExists(candidate)) continue;
        if (out->Create(candidate, false)) {
            *partial = candidate;
            return true;
        }
    }
    return false;
}

bool PlaceDownload(const wxString& partial, const wxString& target, bool replaceAgreed) {
    wxLogNull quiet;
    if (!replaceAgreed && (wxFileExists(target) || wxDirExists(target))) return false;
    return wxRenameFile(partial, target, replaceAgreed);
}
