// Reboot command over the shell.
#pragma once

#include "core/result_name.h"

#include <wx/string.h>


enum class RebootResult {
    Accepted = 0,
    LogInFailed,
    // The shell's echo of "reboot" was missing or different.
    CommandFailed,
};

const char* ToString(RebootResult result);

RebootResult RebootDevice(const wxString& host);
