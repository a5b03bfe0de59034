// POSIX: the XDG data folder (user_data_win.cpp is the Windows one).
#include "platform/user_data.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace platform {

wxString UserDataDirectory() {
    wxString base;
    // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share under the home
    // folder.
    if (!wxGetEnv("XDG_DATA_HOME", &base) || base.empty() || !wxIsAbsolutePath(base)) {
        base = wxGetHomeDir() + "/.local/share";
    }
    const wxString folder = base + "/Varimesh";
    // The folder is made with the owner's bits only, parents included; an existing folder keeps
    // whatever mode it has.
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE,
                           wxPATH_MKDIR_FULL)) {
        // The empty string tells the caller there is no folder to keep files in.
        return wxEmptyString;
    }
    return folder;
}

}  // namespace platform
