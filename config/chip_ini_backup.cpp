// CHIP.INI copies on the workstation.
#include "config/chip_ini_backup.h"

#include "platform/user_data.h"

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

namespace {

const char kBackupsFolder[] = "chip-ini-backups";
const char kPrefix[] = "CHIP_";
const char kSuffix[] = ".INI";
// Sorts by name in the order of time: year first, fixed widths.
const char kTimeFormat[] = "%Y-%m-%d_%H-%M-%S-%l";
// A CHIP.INI is a few kilobytes; anything far larger in the folder is not one.
constexpr wxFileOffset kMaxBackupBytes = 1024 * 1024;

bool ParseBackupName(const wxString& name, wxDateTime* time) {
    if (!name.StartsWith(kPrefix) || !name.EndsWith(kSuffix)) return false;
    const wxString stamp = name.Mid(wxStrlen(kPrefix), name.length() - wxStrlen(kPrefix) -
                                                           wxStrlen(kSuffix));
    wxString::const_iterator end;
    // A copy taken in the same millisecond as another carries "-N" behind.
    return time->ParseFormat(stamp, kTimeFormat, &end);
}

}  // namespace

wxString ChipIniBackupFolder(std::int32_t serial) {
    const wxString base = platform::UserDataDirectory();
    if (base.empty()) return wxEmptyString;
    return wxString::Format("%s/%s/%X", base, kBackupsFolder,
                            static_cast<unsigned>(static_cast<std::uint32_t>(serial)));
}

wxString WriteChipIniBackup(std::int32_t serial, const std::string& bytes,
                            const wxDateTime& when) {
    wxLogNull quiet;  // the caller tells the user
    const wxString folder = ChipIniBackupFolder(serial);
    if (folder.empty()) return wxEmptyString;
    if (!wxFileName::DirExists(folder) &&
        !wxFileName::Mkdir(folder, wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE,
                           wxPATH_MKDIR_FULL)) {
        return wxEmptyString;
    }
    const wxString stem = folder + "/" + kPrefix + when.Format(kTimeFormat);
    wxString path = stem + kSuffix;
    for (int n = 1; wxFileExists(path); ++n) path = wxString::Format("%s-%d%s", stem, n, kSuffix);

    // Written beside and renamed: a cut copy never looks like a whole one.
    const wxString partial = path + ".part";
    wxFile out;
    if (!out.Create(partial, true, wxS_IRUSR | wxS_IWUSR)) return wxEmptyString;
    const bool written = out.Write(bytes.data(), bytes.size()) == bytes.size() && out.Flush();
    if (!out.Close() || !written || !wxRenameFile(partial, path, false)) {
        wxRemoveFile(partial);
        return wxEmptyString;
    }

    const std::vector<ChipIniBackup> all = ListChipIniBackups(serial);
    for (std::size_t i = kChipIniBackupsKept; i < all.size(); ++i) wxRemoveFile(all[i].path);
    return path;
}

std::vector<ChipIniBackup> ListChipIniBackups(std::int32_t serial) {
    std::vector<ChipIniBackup> backups;
    const wxString folder = ChipIniBackupFolder(serial);
    if (folder.empty() || !wxDir::Exists(folder)) return backups;
    wxLogNull quiet;
    wxDir dir(folder);
    if (!dir.IsOpened()) return backups;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more;
         more = dir.GetNext(&name)) {
        ChipIniBackup backup;
        if (!ParseBackupName(name, &backup.time)) continue;
        backup.path = folder + "/" + name;
        backups.push_back(backup);
    }
    // Newest first; the name breaks ties of the same millisecond.
    std::sort(backups.begin(), backups.end(), [](const ChipIniBackup& a, const ChipIniBackup& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.path.length() != b.path.length() ? a.path.length() > b.path.length()
                                                  : a.path > b.path;
    });
    return backups;
}

bool ReadChipIniBackup(const wxString& path, std::string* bytes) {
    wxLogNull quiet;
    wxFile in;
    if (!in.Open(path, wxFile::read)) return false;
    const wxFileOffset length = in.Length();
    if (length < 0 || length > kMaxBackupBytes) return false;
    bytes->resize(static_cast<std::size_t>(length));
    return length == 0 ||
           in.Read(&(*bytes)[0], bytes->size()) == static_cast<ssize_t>(bytes->size());
}
