// Command shell session: log-in dialogue and command exchange over TCP 23.
//
// Every shell operation opens its own connection: probe port 23, connect, log
// in, send one command (plus an optional follow-up line), read the answer and
// drop the connection. Text on the wire is 8-bit (ISO-8859-1); lines we send end
// with CR alone.
#pragma once

#include "core/cancel.h"
#include "core/protocol.h"
#include "core/result_name.h"

#include <wx/socket.h>
#include <wx/sckstrm.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/txtstrm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>


// Read one non-empty token; true when one was read, false when the stream
// ended, failed or sent nothing but empty tokens for too long (the same
// convention as FtpClient). Line mode ends a token at a line end; word mode
// also at a blank. The telnet command bytes 0xF0-0xFF separate tokens in both
// modes; NUL bytes never end up in a token. `text` must have been made on `in`
// with wxConvISO8859_1 (see SessionStreams). Any byte stream will do, not only
// a socket's.
bool ReadSessionLine(wxTextInputStream& text, wxString& out, wxInputStream& in);
bool ReadSessionWord(wxTextInputStream& text, wxString& out, wxInputStream& in);
// The reader behind both, with the pause before each read as a parameter: the
// shell gets a moment to send more, a stream already in memory needs none.
bool ReadSessionToken(wxTextInputStream& text, wxString& out, wxInputStream& in,
                      bool lineMode, unsigned pauseMs);

// A stream over the session socket whose reads give up once the current token
// has taken longer than the session timeout, has grown past
// kSessionTokenMaxBytes, or the whole session has run past its deadline. The
// socket's own timeout starts again with every byte, so a shell that trickles
// bytes without ever ending a word, or sends one line every few seconds for
// ever, would otherwise hold a read for good.
class SessionTokenStream : public wxFilterInputStream {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    explicit SessionTokenStream(wxInputStream& source,
                                Deadline sessionDeadline = Deadline::max())
        : wxFilterInputStream(source), session_(sessionDeadline) {}
    // Starts the time and the size allowed for the next token.
    void StartToken();
    // The current token has run out of time.
    bool Expired() const;

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    Deadline deadline_;
    Deadline session_;
    std::size_t bytes_ = 0;
};

// The deadline of the whole session on `client`, set by SessionLogIn and kept
// with the socket for every later step; Deadline::max() when none was set.
void SetSessionDeadline(wxSocketBase& client, SessionTokenStream::Deadline deadline);
SessionTokenStream::Deadline SessionDeadline(const wxSocketBase& client);

// Input streams over a connected session client, made fresh for each step of
// an operation. The text stream uses the 8-bit conversion: with the default
// one a telnet IAC DONT (FF FE) would be taken for a UTF-16 byte order mark.
class SessionStreams {
public:
    explicit SessionStreams(wxSocketClient& client);
    // The same set-up over any byte stream (the fuzz target's bytes), without
    // the pause before each read that gives a shell time to send more.
    SessionStreams(wxInputStream& in, SessionTokenStream::Deadline sessionDeadline);
    SessionStreams(const SessionStreams&) = delete;
    SessionStreams& operator=(const SessionStreams&) = delete;

    // False when nothing was read; LastStop() then tells a shell that said
    // nothing in time or work that was cancelled from any other failure.
    // Each token read goes to the session log.
    bool ReadLine(wxString& out) {
        limit_.StartToken();
        return Checked(ReadSessionToken(text_, out, limit_, true, pauseMs_), out);
    }
    bool ReadWord(wxString& out) {
        limit_.StartToken();
        return Checked(ReadSessionToken(text_, out, limit_, false, pauseMs_), out);
    }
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
    bool Checked(bool read, const wxString& token);

    wxSocketClient* client_ = nullptr;
    wxString logDevice_;
    bool maskNext_ = false;
    wxString secret_;
    Stop stop_ = Stop::None;
    unsigned pauseMs_;
    std::unique_ptr<wxSocketInputStream> socketIn_;
    SessionTokenStream limit_;
    wxTextInputStream text_;
};

// The socket of one shell operation. Made on the user-interface thread it
// dispatches events while it waits, as the pages expect; made in a worker it
// blocks (see SocketFlagsForThisThread). Once SessionLogIn has connected it,
// it is watched by the thread's cancel token until it is destroyed.
class SessionClient : public wxSocketClient {
public:
    SessionClient();
    ~SessionClient() override;
    SocketWatch& Watch() { return watch_; }

private:
    SocketWatch watch_;
};

// A line may go to the shell only when it holds no control character below
// 0x20 (CR, LF or NUL would end the line early and let the rest run as a second
// command; the others are keys the shell acts on) and every character fits
// into 8 bits.
bool IsSafeSessionLine(const wxString& line);

// The bytes of a safe line on the wire, without the CR: one byte per
// character, and 0xFF doubled, since a single one would start a telnet command.
std::string SessionLineBytes(const wxString& line);

// Sends `line` followed by a single CR. False when the line is refused (see
// IsSafeSessionLine) or the socket fails; nothing is sent for a refused line.
bool SendSessionLine(wxSocketClient& client, const wxString& line);

// Outcome of the log-in (1-10) and of a command exchange (11, 12), and of
// either when the shell stopped answering (13) or the work was cancelled
// (14). The numbers are the ones the session has always logged and tests name.
enum class SessionResult {
    Ok = 0,
    // Port 23 gave no greeting within the probe's limit.
    ProbeFailed,
    ConnectFailed,
    // A read failed while looking for "Username:".
    GreetingNotRead,
    // "another" (the shell already has a user), or no echo of the user name.
    UserRefused,
    PasswordPromptNotRead,
    NotPasswordPrompt,
    PasswordEchoNotRead,
    ResultLineNotRead,
    // The result line is not "User logged in".
    LogInRefused,
    // No "Username:" among the first ten words.
    NoUserPrompt,
    EchoNotRead,
    EchoDiffers,
    // A connect or a read waited out its time-out: the shell says nothing.
    TimedOut,
    // Cancelled (core/cancel.h) or the window is closing.
    Cancelled,
};

const char* ToString(SessionResult result);

// `step`, the result of a read that failed, unless the read failed because
// the shell said nothing in time or the work was cancelled: then TimedOut or
// Cancelled of the same result enum. For every session and query result.
template <typename Result>
Result ReadFailure(const SessionStreams& streams, Result step) {
    switch (streams.LastStop()) {
    case SessionStreams::Stop::TimedOut: return Result::TimedOut;
    case SessionStreams::Stop::Cancelled: return Result::Cancelled;
    case SessionStreams::Stop::None: break;
    }
    return step;
}

// Sets the session timeout on `client`, which must not be connected yet, and
// starts the session's deadline (kSessionDeadlineSeconds). A user
// name or password the shell must not get (see IsSafeSessionLine) is never sent
// and ends the log-in with UserRefused or PasswordEchoNotRead, as a shell that
// does not answer would.
SessionResult SessionLogIn(wxSocketClient& client, const wxString& host);
// The same with a log-in of the caller's instead of the global one (the
// settings dialog tries values not saved yet).
SessionResult SessionLogIn(wxSocketClient& client, const wxString& host, const wxString& user,
                           const wxString& password);

// The log-in dialogue of SessionLogIn on connected streams: reads the shell's
// words and sends user and password through `sendLine` (false: not sent).
// Returns Ok, the log-in results from GreetingNotRead on, TimedOut or
// Cancelled.
SessionResult SessionLogInDialogue(SessionStreams& streams,
                                   const std::function<bool(const wxString&)>& sendLine);
SessionResult SessionLogInDialogue(SessionStreams& streams,
                                   const std::function<bool(const wxString&)>& sendLine,
                                   const wxString& user, const wxString& password);

// Ok, EchoNotRead, EchoDiffers, TimedOut or Cancelled. A command or
// follow-up refused by IsSafeSessionLine is not sent and gives EchoDiffers.
SessionResult SessionCommand(wxSocketClient& client, const wxString& command,
                             const wxString& followUp);

// True when the shell accepts the log-in.
bool TestSessionLogIn(const wxString& host);
// The log-in alone, as the connection test runs it: Ok, LogInRefused when the
// shell turned the user name or password down, or why it did not get that far.
SessionResult TestSessionLogInResult(const wxString& host);
