// Line difference of two CHIP.INI files (longest common subsequence; the files
// are a few dozen lines).
#include "config/chip_ini_diff.h"

#include <algorithm>
#include <cstddef>

namespace {

// Beyond this many lines a file is no CHIP.INI; the table would grow with
// the square of it, so such files are compared as wholes.
constexpr std::size_t kMaxLines = 2000;

// Matched against the trimmed text before the first "=" of a line, ignoring case, so "ftp_password
// = x" is hidden as well.
const char kSecretKey[] = "FTP_PASSWORD";
// Always the same length: the mask does not tell how long the password is.
const char kSecretMask[] = "********";

// A line ends at CR LF, a lone CR or a lone LF, and each byte becomes the character with its code
// (0 to 255). A last line without an end is kept, but a trailing line end adds no empty line, so
// "a\r\n\rb" gives "a", "" and "b", and empty input gives no lines.
std::vector<wxString> Lines(const std::string& bytes) {
    std::vector<wxString> lines;
    wxString line;
    bool open = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
            open = false;
            continue;
        }
        line += wxUniChar(static_cast<unsigned int>(static_cast<unsigned char>(c)));
        open = true;
    }
    if (open) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<ChipIniChange> ChangedChipIniLines(const std::string& before,
                                               const std::string& after) {
    const std::vector<wxString> a = Lines(before);
    const std::vector<wxString> b = Lines(after);
    std::vector<ChipIniChange> changes;
    // When either file is too long, the result is one change naming both line counts, or nothing
    // if the files are equal.
    if (a.size() > kMaxLines || b.size() > kMaxLines) {
        if (a != b) {
            ChipIniChange whole;
            whole.before = wxString::Format("%zu lines", a.size());
            whole.after = wxString::Format("%zu lines", b.size());
            changes.push_back(whole);
        }
        return changes;
    }
    // common[i][j]: longest common run of a[i..] and b[j..].
    std::vector<std::vector<unsigned>> common(a.size() + 1, std::vector<unsigned>(b.size() + 1));
    // The table is filled from the ends backwards. Row a.size() and column b.size() stay zero from
    // construction, so the reads at i + 1 and j + 1 stay in range.
    for (std::size_t i = a.size(); i-- > 0;) {
        for (std::size_t j = b.size(); j-- > 0;) {
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1
                                        : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::vector<wxString> removed;
    std::vector<wxString> added;
    // Pairs the removed and added lines of one run in order. Lines beyond the shorter list stand
    // alone: with 2 removed and 1 added, the first change has before and after and no flag, and
    // the second has only before and removed set.
    const auto flush = [&] {
        const std::size_t pairs = std::min(removed.size(), added.size());
        for (std::size_t k = 0; k < std::max(removed.size(), added.size()); ++k) {
            ChipIniChange change;
            if (k < removed.size()) change.before = removed[k];
            if (k < added.size()) change.after = added[k];
            change.removed = k >= pairs && k < removed.size();
            change.added = k >= pairs && k < added.size();
            changes.push_back(change);
        }
        removed.clear();
        added.clear();
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            flush();
            ++i;
            ++j;
        } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
            added.push_back(b[j++]);
        } else {
            removed.push_back(a[i++]);
        }
    }
    flush();
    return changes;
}

// Lines without "=", such as section headers, and other keys come back unchanged. A non-empty
// value is replaced after the "=", so "FTP_PASSWORD = abc" becomes "FTP_PASSWORD =********".
wxString MaskedChipIniLine(const wxString& line) {
    const int equals = line.Find('=');
    if (equals == wxNOT_FOUND) return line;
    wxString key = line.Left(static_cast<std::size_t>(equals));
    key.Trim(true).Trim(false);
    if (!key.IsSameAs(kSecretKey, false)) return line;
    wxString value = line.Mid(static_cast<std::size_t>(equals) + 1);
    value.Trim(true).Trim(false);
    if (value.empty()) return line;
    return line.Left(static_cast<std::size_t>(equals) + 1) + kSecretMask;
}

// The empty side of an added or removed change has no "=" and so stays empty.
std::vector<ChipIniChange> MaskedChipIniChanges(std::vector<ChipIniChange> changes) {
    for (ChipIniChange& change : changes) {
        change.before = MaskedChipIniLine(change.before);
        change.after = MaskedChipIniLine(change.after);
    }
    return changes;
}
