// Where the program keeps files of its own for the user (not the settings).
#pragma once

#include <wx/string.h>

namespace platform {

// The program's folder for user data, created when missing (owner-only);
// "" when it cannot be made. Linux: $XDG_DATA_HOME/Varimesh, by default
// ~/.local/share/Varimesh (~/.Varimesh is the settings file already).
// Windows: %LOCALAPPDATA%\Varimesh (the settings are %APPDATA%\Varimesh.ini).
wxString UserDataDirectory();

}  // namespace platform
