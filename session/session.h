// Command shell session: log-in dialogue and command exchange over TCP 23.
#pragma once

#include <wx/socket.h>
#include <wx/sckstrm.h>
#include <wx/string.h>
#include <wx/txtstrm.h>

#include <cstdint>

constexpr std::uint16_t kCommandShellPort = 23;
// Bound on every blocking wait of a session. Long enough for a device that
// needs several seconds before it starts a directory listing.
constexpr int kSessionTimeoutSeconds = 20;

// Read one non-empty token; return false on success and true on failure.
bool ReadSessionLine(wxTextInputStream& text, wxString& out, wxSocketInputStream& in);
bool ReadSessionWord(wxTextInputStream& text, wxString& out, wxSocketInputStream& in);

// 0 logged in; 1 probe; 2 connect; 3 read while looking for "Username:";
// 4 "another" or no user echo; 5 no word after it; 6 not "Password:";
// 7 no echo after the password; 8 no result line; 9 not "User logged in";
// 10 no "Username:" among the first ten words.
int SessionLogIn(wxSocketClient& client, const wxString& host);

// 0 echo confirmed; 11 echo not read; 12 echo differs.
int SessionCommand(wxSocketClient& client, const wxString& command,
                   const wxString& followUp);

// 0 when the shell accepts the log-in, else 1.
int TestSessionLogIn(const wxString& host);
