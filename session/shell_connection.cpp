// The shell's connection and its token reads; see shell_connection.h.
#include "session/shell_connection.h"

#include "core/latin1.h"
#include "core/network_operation.h"
#include "core/protocol.h"
#include "core/session_log.h"

#include <wx/strconv.h>

#include <algorithm>
#include <cstdint>

namespace {

// Before each token the shell gets a moment to send more.
constexpr unsigned kPauseBeforeReadMs = 10;
// The shell's bytes are taken one at a time and never past the token the
// session asked for. A session that stops reading in the middle of an answer
// (the reboot, a query that has its word) leaves the rest unread, and the
// system resets the connection as it is dropped: reading ahead would change
// how the shell sees its connections end.
constexpr std::size_t kReceiveBytes = 1;

// The work was cancelled or the window is closing: a wait that ended now
// did not end because of the shell.
bool Stopping() { return CancelRequested() || NetworkOperation::ShutdownRequested(); }

}  // namespace

bool IsSafeSessionLine(const wxString& line) {
    for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
        const wxUint32 value = (*it).GetValue();
        if (value < 0x20 || !IsLatin1(*it)) return false;
    }
    return true;
}

std::string SessionLineBytes(const wxString& line) {
    std::string bytes;
    bytes.reserve(line.length());
    for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
        const auto byte = static_cast<char>((*it).GetValue());
        bytes += byte;
        if (byte == '\xFF') bytes += byte;
    }
    return bytes;
}

ShellConnection::ShellConnection(const std::string& bytes) : replay_(true) {
    reader_.Append(bytes.data(), bytes.size());
    reader_.End();
}

ConnectResult ShellConnection::Connect(const wxString& host, SteadyDeadline connectDeadline,
                                       SteadyDeadline sessionDeadline) {
    Close();
    reader_ = ShellTokenReader();
    broken_ = false;
    session_ = sessionDeadline;
    logDevice_ = LogDevice(host);
    std::uint32_t address = 0;
    if (!platform::ParseIPv4(host.utf8_str(), &address)) return ConnectResult::Failed;
    return ConnectWithin(address, kCommandShellPort, connectDeadline, watch_, &socket_);
}

void ShellConnection::Close() {
    if (!IsOpen()) return;
    // Off the cancel token before the number can be given to another socket.
    watch_.Detach();
    platform::CloseSocket(socket_);
    socket_ = platform::kInvalidSocket;
}

SteadyDeadline ShellConnection::TokenDeadline() const {
    return std::min(session_, DeadlineIn(kSessionTimeoutSeconds));
}

bool ShellConnection::SendLine(const wxString& line) {
    if (!IsSafeSessionLine(line)) return false;
    std::string bytes = SessionLineBytes(line);
    bytes += '\r';
    if (replay_) {
        sent_.push_back(bytes);
        return true;
    }
    if (!IsOpen()) return false;
    const SteadyDeadline deadline = TokenDeadline();
    // The system may take only part of the line per call.
    for (std::size_t done = 0; done < bytes.size();) {
        const long count = platform::Send(socket_, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count < 0 && platform::LastError() != platform::kErrWouldBlock) {
            return false;
        } else if (WaitWritable(socket_, deadline) != SocketWaitResult::Ready) {
            return false;
        }
    }
    return true;
}

bool ShellConnection::Receive(SteadyDeadline deadline, bool* timedOut) {
    if (!IsOpen() || Stopping()) return false;
    // Checked before every byte, also one that is waiting already.
    if (Passed(deadline) || WaitReadable(socket_, deadline) != SocketWaitResult::Ready) {
        *timedOut = true;
        return false;
    }
    char bytes[kReceiveBytes];
    const long got = platform::Receive(socket_, bytes, sizeof bytes);
    if (got > 0) {
        reader_.Append(bytes, static_cast<std::size_t>(got));
    } else if (got == 0) {
        reader_.End();  // the shell hung up: a token under way ends here
    } else if (platform::LastError() != platform::kErrWouldBlock) {
        return false;  // reset
    }
    return true;
}

bool ShellConnection::ReadToken(ShellTokenReader::Mode mode, wxString& out) {
    out.clear();
    const bool masked = maskNext_;
    maskNext_ = false;
    // Nothing is read after a failed read: the shell is out of step with us.
    if (broken_) return false;
    stop_ = Stop::None;
    const SteadyDeadline deadline = TokenDeadline();
    reader_.StartToken();
    bool timedOut = false;
    for (;;) {
        if (!replay_) platform::SleepMs(kPauseBeforeReadMs);
        if (Stopping()) return Failed(false);
        ShellTokenReader::Status status = reader_.Next(mode);
        while (status == ShellTokenReader::Status::NeedMore && Receive(deadline, &timedOut))
            status = reader_.Next(mode);
        if (status == ShellTokenReader::Status::Token) break;
        // A NUL before a token is an empty token: skipped, within the same
        // time and byte allowance. Anything else ends the read.
        if (status != ShellTokenReader::Status::Empty || Passed(deadline))
            return Failed(timedOut || Passed(deadline));
    }
    const std::string& token = reader_.Token();
    out = wxString(token.data(), wxConvISO8859_1, token.size());
    wxString logged = masked ? wxString(kLogMasked) : out;
    if (!secret_.empty()) logged.Replace(secret_, kLogMasked);
    session_log::Write(LogKind::ShellReceived, logDevice_, logged);
    return true;
}

bool ShellConnection::Failed(bool timedOut) {
    broken_ = true;
    // A cancel shuts the socket down and the window closing ends the wait:
    // either looks like a broken connection, but nobody waits any more.
    if (Stopping()) {
        stop_ = Stop::Cancelled;
        return false;
    }
    // A shell that hung up or sent rubbish is answering; one whose time ran
    // out is not.
    stop_ = timedOut ? Stop::TimedOut : Stop::None;
    session_log::Write(LogKind::Result, logDevice_,
                       timedOut ? "shell read: no answer in time"
                                : "shell read: connection ended or reply too long");
    return false;
}
