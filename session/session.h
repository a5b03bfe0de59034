// Command shell session: log-in dialogue and command exchange over TCP 23.
//
// Every shell operation opens its own connection: probe port 23, connect, log
// in, send one command (plus an optional follow-up line), read the answer and
// drop the connection. Text on the wire is 8-bit (ISO-8859-1); lines we send end
// with CR alone.
#pragma once

#include "core/protocol.h"

#include <wx/socket.h>
#include <wx/sckstrm.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/txtstrm.h>

#include <chrono>
#include <cstdint>
#include <iosfwd>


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
// has taken longer than the session timeout. The socket's own timeout starts
// again with every byte, so a shell that trickles bytes without ever ending a
// word would otherwise hold a read for good.
class SessionTokenStream : public wxFilterInputStream {
public:
    explicit SessionTokenStream(wxInputStream& source) : wxFilterInputStream(source) {}
    // Starts the time allowed for the next token.
    void StartToken();

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

private:
    std::chrono::steady_clock::time_point deadline_;
};

// Input streams over a connected session client, made fresh for each step of
// an operation. The text stream uses the 8-bit conversion: with the default
// one a telnet IAC DONT (FF FE) would be taken for a UTF-16 byte order mark.
class SessionStreams {
public:
    explicit SessionStreams(wxSocketClient& client);
    SessionStreams(const SessionStreams&) = delete;
    SessionStreams& operator=(const SessionStreams&) = delete;

    bool ReadLine(wxString& out) {
        limit_.StartToken();
        return ReadSessionLine(text_, out, limit_);
    }
    bool ReadWord(wxString& out) {
        limit_.StartToken();
        return ReadSessionWord(text_, out, limit_);
    }

private:
    wxSocketInputStream in_;
    SessionTokenStream limit_;
    wxTextInputStream text_;
};

// A line may go to the shell only when it holds no CR, LF or NUL (any of them
// would end the line early and let the rest run as a second command) and every
// character fits into 8 bits.
bool IsSafeSessionLine(const wxString& line);

// Sends `line` followed by a single CR. False when the line is refused (see
// IsSafeSessionLine) or the socket fails; nothing is sent for a refused line.
bool SendSessionLine(wxSocketClient& client, const wxString& line);

// Outcome of the log-in (1-10) and of a command exchange (11, 12). The
// numbers are the ones the session has always logged and tests name.
enum class SessionResult {
    Ok = 0,
    // Port 23 gave no greeting within the probe's limit.
    ProbeFailed = 1,
    ConnectFailed = 2,
    // A read failed while looking for "Username:".
    GreetingNotRead = 3,
    // "another" (the shell already has a user), or no echo of the user name.
    UserRefused = 4,
    PasswordPromptNotRead = 5,
    NotPasswordPrompt = 6,
    PasswordEchoNotRead = 7,
    ResultLineNotRead = 8,
    // The result line is not "User logged in".
    LogInRefused = 9,
    // No "Username:" among the first ten words.
    NoUserPrompt = 10,
    EchoNotRead = 11,
    EchoDiffers = 12,
};

const char* ToString(SessionResult result);
// Name and number, for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, SessionResult result);

// Sets the session timeout on `client`, which must not be connected yet. A user
// name or password the shell must not get (see IsSafeSessionLine) is never sent
// and ends the log-in with UserRefused or PasswordEchoNotRead, as a shell that
// does not answer would.
SessionResult SessionLogIn(wxSocketClient& client, const wxString& host);

// Ok, EchoNotRead or EchoDiffers. A command or follow-up refused by
// IsSafeSessionLine is not sent and gives EchoDiffers.
SessionResult SessionCommand(wxSocketClient& client, const wxString& command,
                             const wxString& followUp);

// True when the shell accepts the log-in.
bool TestSessionLogIn(const wxString& host);
