// One compare of file names for every decision about a remote file.
#include "ftp/file_names.h"

#include "ftp/ftp_client.h"

#include <wx/arrstr.h>

namespace {

wxUniChar FoldAscii(wxUniChar c) {
    return c >= 'A' && c <= 'Z' ? wxUniChar(c.GetValue() + ('a' - 'A')) : c;
}

}  // namespace

bool SameFileName(const wxString& a, const wxString& b, NameCase nameCase) {
    if (nameCase == NameCase::kExact) return a == b;
    if (a.length() != b.length()) return false;
    for (wxString::const_iterator i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (FoldAscii(*i) != FoldAscii(*j)) return false;
    }
    return true;
}

bool FindRemoteFile(FtpClient& ftp, const wxString& name, NameCase nameCase, wxString* listed) {
    if (nameCase == NameCase::kExact) {
        const bool found = ftp.FileExists(name);
        if (found && listed != nullptr) *listed = name;
        return found;
    }
    if (name.empty()) return false;
    // The whole directory: how a server matches an NLST argument is its own
    // affair (case, wildcards), and the answer here must not depend on it.
    wxArrayString lines;
    if (!ftp.GetList(lines, wxEmptyString, false)) return false;
    for (const wxString& line : lines) {
        // Some servers answer with the path, some with the name only.
        const int slash = line.Find('/', true);
        const wxString entry = slash == wxNOT_FOUND ? line : line.Mid(slash + 1);
        if (SameFileName(entry, name, nameCase)) {
            if (listed != nullptr) *listed = entry;
            return true;
        }
    }
    return false;
}
