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
// Year first, fixed widths.
const char kTimeFormat[] = "%Y-%m-%d_%H-%M-%S-%l";
// Wide enough that names also sort by number in a file manager.
constexpr int kSequenceDigits = 8;
// A CHIP.INI is a few kilobytes; anything far larger in the folder is not one.
constexpr wxFileOffset kMaxBackupBytes = 1024 * 1024;

// CHIP_<number>_<time>.INI, or CHIP_<time>[-N].INI from before the numbers.
bool ParseBackupName(const wxString& name, ChipIniBackup* backup) {
    if (!name.StartsWith(kPrefix) || !name.EndsWith(kSuffix)) return false;
    wxString stamp = name.Mid(wxStrlen(kPrefix), name.length() - wxStrlen(kPrefix) -
                                                     wxStrlen(kSuffix));
    backup->sequence = 0;
    const int underscore = stamp.Find('_');
    const int dash = stamp.Find('-');
    // A number ends at "_"; the year of a time-named copy ends at "-".
    if (underscore != wxNOT_FOUND && (dash == wxNOT_FOUND || underscore < dash)) {
        unsigned long sequence = 0;
        if (!stamp.Left(static_cast<std::size_t>(underscore)).ToULong(&sequence) || sequence == 0)
            return false;
        backup->sequence = sequence;
        stamp = stamp.Mid(static_cast<std::size_t>(underscore) + 1);
    }
    wxString::const_iterator end;
    // A time-named copy taken in the same millisecond as another carries "-N"
    // behind.
    return backup->time.ParseFormat(stamp, kTimeFormat, &end);
}

// Newest first: the higher number; among copies without one, the later time.
bool NewerFirst(const ChipIniBackup& a, const ChipIniBackup& b) {
    if (a.sequence != b.sequence) return a.sequence > b.sequence;
    if (a.time != b.time) return a.time > b.time;
    return a.path.length() != b.path.length() ? a.path.length() > b.path.length()
                                              : a.path > b.path;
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
    unsigned long sequence = 1;
    for (const ChipIniBackup& backup : ListChipIniBackups(serial)) {
        sequence = std::max(sequence, backup.sequence + 1);
    }
    wxString path;
    do {
        path = wxString::Format("%s/%s%0*lu_%s%s", folder, kPrefix, kSequenceDigits, sequence++,
                                when.Format(kTimeFormat), kSuffix);
    } while (wxFileExists(path));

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
    for (std::size_t i = kChipIniBackupsKept; i < all.size(); ++i) {
        if (all[i].path != path) wxRemoveFile(all[i].path);
    }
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
        if (!ParseBackupName(name, &backup)) continue;
        backup.path = folder + "/" + name;
        backups.push_back(backup);
    }
    std::sort(backups.begin(), backups.end(), NewerFirst);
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
