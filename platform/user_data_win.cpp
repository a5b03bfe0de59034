// Windows: the user's local application data folder, %LOCALAPPDATA%\Varimesh.
// Local rather than roaming: the files are copies of the devices' own data
// kept on this workstation, and a roaming profile should not carry them.
#include "platform/user_data.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace platform {

wxString UserDataDirectory() {
    // wxStandardPaths adds the application's name, set before any page exists.
    const wxString folder = wxStandardPaths::Get().GetUserLocalDataDir();
    if (folder.empty()) return wxEmptyString;
    // The folder inherits the ACL of the user's own profile: readable by
    // that user (and administrators) only, like the mode bits on Linux.
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        return wxEmptyString;
    }
    return folder;
}

}  // namespace platform
