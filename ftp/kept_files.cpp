// Copies of device files kept in the user's data folder.
#include "ftp/kept_files.h"

#include "platform/user_data.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

const char kKeptFolder[] = "kept-files";
// Sorts by name in the order of time.
const char kTimeFormat[] = "%Y-%m-%d_%H-%M-%S";
// Characters no file name may hold on Windows, plus the path separators.
const char kNotInFileNames[] = "\\/:*?\"<>|";

wxString KeptFilesFolder(const wxString& owner) {
    const wxString base = platform::UserDataDirectory();
    if (base.empty()) return wxEmptyString;
    return base + "/" + kKeptFolder + "/" + owner;
}

// The device's name as a local file name: a FAT or workstation name may hold
// what a local file name may not.
wxString LocalFileName(const wxString& name) {
    wxString local;
    for (const wxUniChar c : name) {
        const wxUniChar::value_type code = c.GetValue();
        const bool bad =
            code < 0x20 || code == 0x7F || wxString(kNotInFileNames).Find(c) != wxNOT_FOUND;
        local += bad ? wxUniChar('_') : c;
    }
    // "." and ".." are no file names.
    if (local.empty() || local == "." || local == "..") local = "_" + local;
    return local;
}

}  // namespace

wxString DeviceKeptFilesFolder(std::int32_t serial) {
    return KeptFilesFolder(
        wxString::Format("%X", static_cast<unsigned>(static_cast<std::uint32_t>(serial))));
}

wxString LocalServerKeptFilesFolder() { return KeptFilesFolder("local-ftp-server"); }

wxString KeepFileInFolder(const wxString& source, const wxString& folder, const wxString& name,
                          const wxDateTime& when) {
    wxLogNull quiet;  // the caller tells the user
    if (folder.empty() || !wxFileExists(source)) return wxEmptyString;
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE,
                           wxPATH_MKDIR_FULL)) {
        return wxEmptyString;
    }
    const wxString stem = folder + "/" + when.Format(kTimeFormat);
    const wxString local = LocalFileName(name);
    wxString path = stem + "_" + local;
    for (int n = 1; wxFileExists(path); ++n) path = wxString::Format("%s-%d_%s", stem, n, local);
    // A rename where it can be one; across file systems a copy, and the
    // source goes only once the copy is whole.
    if (wxRenameFile(source, path, false)) return path;
    if (!wxCopyFile(source, path, false)) {
        wxRemoveFile(path);
        return wxEmptyString;
    }
    wxRemoveFile(source);
    return path;
}
