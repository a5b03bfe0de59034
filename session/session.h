// Command shell session: log-in dialogue and command exchange over TCP 23.
//
// Every shell operation opens its own connection (ShellConnection): probe port
// 23, connect, log in, send one command (plus an optional follow-up line), read
// the answer and drop the connection.
#pragma once

#include "core/device_access.h"
#include "core/result_name.h"
#include "session/shell_connection.h"

#include <wx/string.h>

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

// Probes the shell port, connects `connection` (not connected yet) to
// access.address and logs in with access.shell, all within the session's
// deadline (kSessionDeadlineSeconds) from the connect on; the probe and the
// pause before the connect are bounded on their own. A user name or password
// the shell must not get (see IsSafeSessionLine) is never sent and ends the
// log-in with UserRefused or PasswordEchoNotRead, as a shell that does not
// answer would.
SessionResult SessionLogIn(ShellConnection& connection, const DeviceAccess& access);

// The log-in dialogue of SessionLogIn on a connected connection: reads the
// shell's words and sends the user name and password of `logIn`. Returns Ok,
// the log-in results from GreetingNotRead on, TimedOut or Cancelled.
SessionResult SessionLogInDialogue(ShellConnection& connection, const LogIn& logIn);

// Ok, EchoNotRead, EchoDiffers, TimedOut or Cancelled. A command or
// follow-up refused by IsSafeSessionLine is not sent and gives EchoDiffers.
SessionResult SessionCommand(ShellConnection& connection, const wxString& command,
                             const wxString& followUp);

// True when the shell accepts the log-in.
bool TestSessionLogIn(const DeviceAccess& access);
// The log-in alone, as the connection test runs it: Ok, LogInRefused when the
// shell turned the user name or password down, or why it did not get that far.
SessionResult TestSessionLogInResult(const DeviceAccess& access);
