// Reboot command over the shell.
#pragma once

#include <wx/string.h>

#include <iosfwd>

enum class RebootResult {
    Accepted = 0,
    LogInFailed = 1,
    // The shell's echo of "reboot" was missing or different.
    CommandFailed = 2,
};

const char* ToString(RebootResult result);
// Name and number, for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, RebootResult result);

RebootResult RebootDevice(const wxString& host);
