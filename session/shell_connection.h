// The connection of one shell operation: a non-blocking socket of our own
// (platform/net.h), connected within a bound, and the shell's words and lines
// read from it under the operation's deadlines.
//
// Every wait here - the connect, each token, each line sent - ends at its own
// bound, at the session's deadline, on a cancel of the thread's token
// (core/cancel.h) or when the window closes, whichever comes first, and lets
// the window repaint meanwhile. One token may take kSessionTimeoutSeconds and
// kSessionTokenMaxBytes at most: a shell that trickles bytes without ending a
// word, or sends one line every few seconds for ever, cannot hold a read.
// Text on the wire is 8-bit (ISO-8859-1); lines sent end with CR alone.
#pragma once

#include "core/cancel.h"
#include "core/socket_wait.h"
#include "platform/net.h"
#include "session/shell_reader.h"

#include <wx/string.h>

#include <string>
#include <vector>

// A line may go to the shell only when it holds no control character below
// 0x20 (CR, LF or NUL would end the line early and let the rest run as a second
// command; the others are keys the shell acts on) and every character fits
// into 8 bits.
bool IsSafeSessionLine(const wxString& line);

// The bytes of a safe line on the wire, without the CR: one byte per
// character, and 0xFF doubled, since a single one would start a telnet command.
std::string SessionLineBytes(const wxString& line);

class ShellConnection {
public:
    ShellConnection() = default;
    // A connection that replays `bytes` as all the shell ever says (the fuzz
    // target's input): reads end where the bytes end, without the pause that
    // gives a real shell time to send more, and the lines sent are only kept
    // (SentLines()).
    explicit ShellConnection(const std::string& bytes);
    ~ShellConnection() { Close(); }
    ShellConnection(const ShellConnection&) = delete;
    ShellConnection& operator=(const ShellConnection&) = delete;

    // Connects to the shell port of `host` (a dotted quad only: a host name
    // would be looked up without a bound) within `connectDeadline`. Every read
    // and send from now on ends at `sessionDeadline` at the latest.
    ConnectResult Connect(const wxString& host, SteadyDeadline connectDeadline,
                          SteadyDeadline sessionDeadline);
    bool IsOpen() const { return socket_ != platform::kInvalidSocket; }
    void Close();

    // Sends `line` followed by a single CR. False when the line is refused
    // (see IsSafeSessionLine; nothing is sent then), the connection failed or
    // the line did not get out in time.
    bool SendLine(const wxString& line);
    // The lines a replaying connection was given, as their bytes on the wire.
    const std::vector<std::string>& SentLines() const { return sent_; }

    // Reads one non-empty token; false when the shell hung up, sent too much,
    // said nothing in time or the work was cancelled (LastStop() tells which),
    // and for every read after a failed one. Each token read goes to the
    // session log.
    bool ReadLine(wxString& out) { return ReadToken(ShellTokenReader::Mode::Line, out); }
    bool ReadWord(wxString& out) { return ReadToken(ShellTokenReader::Mode::Word, out); }

    // The next token read is a secret (the shell's echo of the password):
    // the log gets a mask instead.
    void MaskNextToken() { maskNext_ = true; }
    // From now on the log gets a mask wherever `secret` turns up in a token
    // read (a shell that echoes the password in an unexpected place).
    void MaskSecret(const wxString& secret) { secret_ = secret; }
    // Who the log lines of this session name: the thread's device (see
    // core/session_log.h) or the shell's address.
    const wxString& LogDeviceName() const { return logDevice_; }

    // Why the last read failed, beyond the step it failed in.
    enum class Stop {
        None,       // it did not fail, or the shell hung up or sent too much
        TimedOut,   // the shell said nothing within the session's time-outs
        Cancelled,  // the work was cancelled or the window is closing
    };
    Stop LastStop() const { return stop_; }

private:
    bool ReadToken(ShellTokenReader::Mode mode, wxString& out);
    // The token's bound: kSessionTimeoutSeconds from now, or the session's
    // deadline if that comes first.
    SteadyDeadline TokenDeadline() const;
    // Appends what the shell sends next to the reader (End() when it hung
    // up). False when nothing came before `deadline` or the connection broke.
    bool Receive(SteadyDeadline deadline, bool* timedOut);
    bool Failed(bool timedOut);

    platform::Socket socket_ = platform::kInvalidSocket;
    SocketWatch watch_;
    bool replay_ = false;
    SteadyDeadline session_ = SteadyDeadline::max();
    ShellTokenReader reader_;
    bool broken_ = false;
    wxString logDevice_;
    bool maskNext_ = false;
    wxString secret_;
    Stop stop_ = Stop::None;
    std::vector<std::string> sent_;
};

// `step`, the result of a read that failed, unless the read failed because
// the shell said nothing in time or the work was cancelled: then TimedOut or
// Cancelled of the same result enum. For every session and query result.
template <typename Result>
Result ReadFailure(const ShellConnection& connection, Result step) {
    switch (connection.LastStop()) {
    case ShellConnection::Stop::TimedOut: return Result::TimedOut;
    case ShellConnection::Stop::Cancelled: return Result::Cancelled;
    case ShellConnection::Stop::None: break;
    }
    return step;
}
