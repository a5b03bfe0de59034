// Reboot command over the shell.
#pragma once

#include <wx/string.h>

// 0 accepted; 1 log-in failed; 2 command echo failed.
int RebootDevice(const wxString& host);
