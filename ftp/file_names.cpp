// One compare of file names for every decision about a remote file.
#include "ftp/file_names.h"

#include "ftp/ftp_client.h"
#include "ftp/ftp_listing.h"

#include <wx/arrstr.h>

#include <cstdint>
#include <vector>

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
        const bool found = ftp.FileExists(name).ok;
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

bool IsNameWindowsRefuses(const wxString& name) {
    if (name.empty()) return false;
    const wxUniChar last = name.Last();
    if (last == '.' || last == ' ') return true;
    // The device name is what comes before the first dot, blanks before the
    // dot left out: "CON .txt" is CON as well.
    wxString base = name.BeforeFirst('.');
    base.Trim(true);
    base.MakeUpper();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    if (base.length() != 4 || !(base.StartsWith("COM") || base.StartsWith("LPT"))) return false;
    const wxUniChar digit = base[3];
    // Superscript one, two and three (ISO-8859-1 B9, B2, B3) count as digits.
    return (digit >= '0' && digit <= '9') || digit == wxUniChar(0xB9) ||
           digit == wxUniChar(0xB2) || digit == wxUniChar(0xB3);
}

wxString ResolvedFtpPath(const wxString& path, NameCase nameCase) {
    std::vector<wxString> parts;
    wxString part;
    const auto take = [&parts, &part, nameCase] {
        if (nameCase == NameCase::kIgnoredAscii) {
            // FAT and Windows drop the dots and blanks that end a name.
            while (!part.empty() && (part.Last() == '.' || part.Last() == ' ') && part != "." &&
                   part != "..")
                part.RemoveLast();
            wxString folded;
            for (wxUniChar c : part)
                folded += c >= 'a' && c <= 'z' ? wxUniChar(c.GetValue() - ('a' - 'A')) : c;
            part = folded;
        }
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (wxUniChar c : path) {
        if (c == '/') {
            take();
        } else {
            part += c;
        }
    }
    take();
    wxString resolved;
    for (const wxString& p : parts) resolved += "/" + p;
    return resolved.empty() ? wxString("/") : resolved;
}

NameCase ProbeNameCase(FtpClient& ftp, const wxString& folder, const wxString& name,
                       bool directory, FtpFailure* failure) {
    // The codes that say "no such file or folder" plainly.
    const auto notThere = [](const FtpReplyResult& asked) {
        return asked.code == 550 || asked.code == 450;
    };
    if (directory) {
        const FtpReplyResult entered = ftp.ChDir(ChildFtpPath(folder, name));
        *failure = entered.failure;
        if (entered) {
            *failure = ftp.ChDir(folder).failure;
            return NameCase::kIgnoredAscii;
        }
        return notThere(entered) ? NameCase::kExact : NameCase::kIgnoredAscii;
    }
    std::uint64_t size = 0;
    const FtpReplyResult sized = ftp.GetFileSize(name, &size);
    *failure = sized.failure;
    if (sized) return NameCase::kIgnoredAscii;
    return notThere(sized) ? NameCase::kExact : NameCase::kIgnoredAscii;
}

bool SystemIgnoresCase(const wxString& system) {
    // "Windows_NT" (IIS and most servers there), "Windows", "WIN32".
    const wxString upper = system.Upper();
    return upper.StartsWith("WINDOWS") || upper.StartsWith("WIN32");
}
