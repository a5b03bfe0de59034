// File transfers over FtpClient.
#include "ftp/ftp_transfer.h"

#include "ftp/ftp_client.h"

#include <wx/filename.h>
#include <wx/stopwatch.h>

#include <functional>
#include <vector>

namespace {

// Large reads and writes keep a transfer at the speed of the network: one
// system call on each side moves whatever the socket holds. Nothing the user
// sees depends on the size.
constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr long kUpdateIntervalMs = 100;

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

// Bytes read into the buffer, 0 at the end of the data, negative on error.
using ChunkReader = std::function<long(char* buffer, std::size_t size)>;
// False when not all bytes were taken.
using ChunkWriter = std::function<bool(const char* data, std::size_t size)>;

// A step on the network that failed: `step`, unless the client failed
// because the server stopped answering or the work was cancelled.
TransferResult NetworkFailure(const FtpClient& ftp, TransferResult step) {
    switch (ftp.LastFailure()) {
    case FtpFailure::TimedOut: return TransferResult::TimedOut;
    case FtpFailure::Cancelled: return TransferResult::Cancelled;
    default: return step;
    }
}

// The loop of both directions, between the Begin and the Finish of a
// transfer: the failure codes say which side is the network (Broken).
TransferResult CopyChunks(FtpClient& ftp, const TransferHooks& hooks, const ChunkReader& read,
                          TransferResult readFailed, const ChunkWriter& write,
                          TransferResult writeFailed) {
    const auto failed = [&ftp](TransferResult step) {
        return step == TransferResult::Broken ? NetworkFailure(ftp, step) : step;
    };
    Throttle throttle(hooks);
    std::vector<char> buffer(kChunkBytes);
    std::uint64_t done = 0;
    for (;;) {
        if (!throttle.Step(done)) {
            ftp.AbortTransfer();
            return TransferResult::Cancelled;
        }
        const long got = read(buffer.data(), buffer.size());
        if (got < 0) {
            // Asked before the abort, which is a failure of its own.
            const TransferResult result = failed(readFailed);
            ftp.AbortTransfer();
            return result;
        }
        if (got == 0) {
            if (!ftp.FinishTransfer()) return NetworkFailure(ftp, TransferResult::Broken);
            throttle.Done(done);
            return TransferResult::Done;
        }
        if (!write(buffer.data(), static_cast<std::size_t>(got))) {
            const TransferResult result = failed(writeFailed);
            ftp.AbortTransfer();
            return result;
        }
        done += static_cast<std::uint64_t>(got);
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

TransferResult ReceiveFile(FtpClient& ftp, const wxString& name, wxFile& out,
                           const TransferHooks& hooks) {
    if (!ftp.BeginDownload(name)) return NetworkFailure(ftp, TransferResult::NoStream);
    // Straight from the socket into the file: no buffer of ours between.
    Throttle throttle(hooks);
    std::uint64_t done = 0;
    for (;;) {
        if (!throttle.Step(done)) {
            ftp.AbortTransfer();
            return TransferResult::Cancelled;
        }
        const long got = ftp.ReadIntoFile(out.fd(), kChunkBytes);
        if (got == FtpClient::kReadIntoFileFailed) {
            ftp.AbortTransfer();
            return TransferResult::LocalFailed;
        }
        if (got < 0) {
            // Asked before the abort, which is a failure of its own.
            const TransferResult result = NetworkFailure(ftp, TransferResult::Broken);
            ftp.AbortTransfer();
            return result;
        }
        if (got == 0) {
            if (!ftp.FinishTransfer()) return NetworkFailure(ftp, TransferResult::Broken);
            throttle.Done(done);
            return TransferResult::Done;
        }
        done += static_cast<std::uint64_t>(got);
    }
}

TransferResult SendFile(FtpClient& ftp, const wxString& name, wxFile& in,
                        const TransferHooks& hooks) {
    if (!ftp.BeginUpload(name)) return NetworkFailure(ftp, TransferResult::NoStream);
    return CopyChunks(
        ftp, hooks,
        [&in](char* buffer, std::size_t size) {
            const ssize_t got = in.Read(buffer, size);
            return got == wxInvalidOffset ? -1L : static_cast<long>(got);
        },
        TransferResult::LocalFailed,
        [&ftp](const char* data, std::size_t size) { return ftp.Write(data, size); },
        TransferResult::Broken);
}

wxString PartialDownloadPath(const wxString& target) {
    const wxFileName name(target);
    return wxFileName(name.GetPath(), "." + name.GetFullName() + ".part").GetFullPath();
}
