// Listing lines, short names and remote paths.
#include "ftp/ftp_listing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace {

constexpr std::size_t kMaxShortName = 12;
constexpr std::size_t kMaxStem = 8;
constexpr std::size_t kMaxExtensionWithDot = 4;
constexpr std::size_t kDrivePrefixLength = 3;  // "/a:"
const char kShortNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.~";

// Unix `ls -l`: the mode ("drwxr-xr-x", maybe with an ACL mark after it),
// then the link count, owner, group and size before the date. Some servers
// leave out the link count or the group, so the date is looked for among the
// first fields rather than at a fixed one.
constexpr std::size_t kUnixModeLength = 10;
constexpr std::size_t kFirstUnixDateField = 3;  // mode, owner, size at least
constexpr std::size_t kLastUnixDateField = 7;   // mode, links, owner, group, size, 2 more
const char kUnixTypes[] = "-dlbcpsD";
const char kUnixModeCharacters[] = "-rwxsStTlL";
const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                               "jul", "aug", "sep", "oct", "nov", "dec"};
const char kLinkArrow[] = " -> ";
constexpr int kMaxDay = 31;
// The devices' fields before the name column: the size is the fifth, the
// date ("Dec 13 12:36") the sixth to eighth.
constexpr std::size_t kDeviceSizeField = 4;
constexpr std::size_t kDeviceDateField = 5;
// Up to 18 digits fit a long long whatever they are.
constexpr std::size_t kMaxSizeDigits = 18;
// MLSD's modify fact: YYYYMMDDHHMMSS, maybe with fractions after it.
constexpr std::size_t kMachineTimeDigits = 14;

// A field of a line: where it starts and where it ends.
struct Field {
    std::size_t begin;
    std::size_t end;
};

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t'; }

// The first `count` blank-separated fields of `line` (fewer when the line has
// fewer).
std::vector<Field> Fields(const wxString& line, std::size_t count) {
    std::vector<Field> fields;
    std::size_t at = 0;
    const std::size_t length = line.length();
    while (fields.size() < count) {
        while (at < length && IsBlank(line[at])) ++at;
        if (at == length) break;
        const std::size_t begin = at;
        while (at < length && !IsBlank(line[at])) ++at;
        fields.push_back({begin, at});
    }
    return fields;
}

wxString Text(const wxString& line, const Field& field) {
    return line.Mid(field.begin, field.end - field.begin);
}

// The rest of the line after `field`, without the blanks that separate it.
wxString RestAfter(const wxString& line, const Field& field) {
    std::size_t at = field.end;
    while (at < line.length() && IsBlank(line[at])) ++at;
    return line.Mid(at);
}

bool IsDigits(const wxString& text, std::size_t minimum = 1, std::size_t maximum = 20) {
    if (text.length() < minimum || text.length() > maximum) return false;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "12:36" or "1:05".
bool IsClock(const wxString& text) {
    const int colon = text.Find(':');
    if (colon == wxNOT_FOUND) return false;
    const std::size_t at = static_cast<std::size_t>(colon);
    return IsDigits(text.Left(at), 1, 2) && IsDigits(text.Mid(at + 1), 2, 2);
}

bool IsMonth(const wxString& text) {
    const wxString lower = text.Lower();
    for (const char* month : kMonths) {
        if (lower == month) return true;
    }
    return false;
}

bool IsDay(const wxString& text) {
    unsigned long day = 0;
    return IsDigits(text, 1, 2) && text.ToULong(&day) && day >= 1 && day <= kMaxDay;
}

// "2025-12-13", as `ls --time-style=long-iso` writes it.
bool IsIsoDate(const wxString& text) {
    return text.length() == 10 && IsDigits(text.Left(4)) && text[4] == '-' &&
           IsDigits(text.Mid(5, 2)) && text[7] == '-' && IsDigits(text.Mid(8, 2));
}

bool IsUnixMode(const wxString& mode) {
    if (mode.length() < kUnixModeLength) return false;
    if (wxString(kUnixTypes).Find(mode[0]) == wxNOT_FOUND) return false;
    const wxString allowed(kUnixModeCharacters);
    for (std::size_t i = 1; i < kUnixModeLength; ++i) {
        if (allowed.Find(mode[i]) == wxNOT_FOUND) return false;
    }
    // An ACL or extended-attribute mark may follow: "drwxr-xr-x+", "-rw-r--r--@".
    return mode.length() <= kUnixModeLength + 1;
}

// "12-13-26", "12-13-2026" (IIS writes month-day-year; only the shape counts).
bool IsMsDosDate(const wxString& text) {
    wxString rest = text;
    for (int part = 0; part < 3; ++part) {
        std::size_t digits = 0;
        while (digits < rest.length() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 0 || digits > 4) return false;
        rest = rest.Mid(digits);
        if (part < 2) {
            if (rest.empty() || (rest[0] != '-' && rest[0] != '/' && rest[0] != '.')) return false;
            rest = rest.Mid(1);
        }
    }
    return rest.empty();
}

// "01:22PM", "13:22".
bool IsMsDosTime(const wxString& text) {
    const wxString upper = text.Upper();
    if (upper.EndsWith("AM") || upper.EndsWith("PM")) return IsClock(text.Left(text.length() - 2));
    return IsClock(text);
}

bool IsAmPm(const wxString& text) {
    const wxString upper = text.Upper();
    return upper == "AM" || upper == "PM";
}

// A name of a server's listing the tree shows: not empty, not ".".
ListingLineKind Named(ListingEntry* entry) {
    return entry->name.empty() || entry->name == "." ? ListingLineKind::kSkip
                                                     : ListingLineKind::kEntry;
}

// The size and date of a device line from the bytes before its name column:
// "-rw-rw-rw- 1 root root       1234 Dec 13 12:36".
void SizeAndDate(const char* head, std::size_t length, ListingEntry* entry) {
    constexpr std::size_t kFields = kDeviceDateField + 3;
    Field fields[kFields];
    std::size_t count = 0;
    for (std::size_t at = 0; at < length && count < kFields;) {
        while (at < length && (head[at] == ' ' || head[at] == '\t')) ++at;
        if (at == length) break;
        const std::size_t begin = at;
        while (at < length && head[at] != ' ' && head[at] != '\t') ++at;
        fields[count++] = {begin, at};
    }
    if (count != kFields) return;
    const Field& size = fields[kDeviceSizeField];
    const Field& month = fields[kDeviceDateField];
    if (size.end - size.begin > kMaxSizeDigits || month.end - month.begin != 3) return;
    unsigned long long value = 0;
    for (std::size_t i = size.begin; i < size.end; ++i) {
        if (head[i] < '0' || head[i] > '9') return;
        value = value * 10 + static_cast<unsigned>(head[i] - '0');
    }
    const wxString monthText(head + month.begin, wxConvISO8859_1, 3);
    if (!IsMonth(monthText)) return;
    entry->size = static_cast<long long>(value);
    entry->modified = wxString(head + month.begin, wxConvISO8859_1,
                               fields[kFields - 1].end - month.begin);
}

}  // namespace

bool IsShortName(const wxString& name) {
    if (name == "..") return true;
    if (name.length() > kMaxShortName) return false;
    for (wxUniChar c : name) {
        const wxUint32 value = c.GetValue();
        if (value == 0 || value > 127 || std::strchr(kShortNameCharacters, static_cast<int>(value)) == nullptr)
            return false;
    }
    const int dot = name.Find('.');
    if (dot == wxNOT_FOUND) return name.length() <= kMaxStem;
    const std::size_t position = static_cast<std::size_t>(dot);
    if (position > kMaxStem) return false;
    if (name.length() - position > kMaxExtensionWithDot) return false;
    return name.find('.', position + 1) == wxString::npos;
}

bool ParseListingLine(const wxString& line, std::size_t column, ListingEntry* entry) {
    entry->name = line.length() > column ? line.Mid(column) : wxString();
    entry->isDirectory = line.StartsWith("d");
    entry->size = -1;
    entry->modified.clear();
    const std::string head(line.Left(column).mb_str(wxConvISO8859_1));
    SizeAndDate(head.data(), head.size(), entry);
    return entry->name != ".";
}

void ParseColumnListing(const std::string& bytes, std::size_t column,
                        std::vector<ListingEntry>* entries) {
    // Cut on the bytes: only the name and the date become strings, so a
    // listing of thousands of lines costs no more than reading it.
    entries->clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::size_t stop = end;
        if (stop > at && bytes[stop - 1] == '\r') --stop;
        const char* line = bytes.data() + at;
        const std::size_t length = stop - at;
        at = end + 1;
        ListingEntry entry;
        if (length > column) entry.name = wxString(line + column, wxConvISO8859_1, length - column);
        if (entry.name == ".") continue;
        entry.isDirectory = length > 0 && line[0] == 'd';
        SizeAndDate(line, std::min(length, column), &entry);
        entries->push_back(std::move(entry));
    }
}

bool ListingNameLess(const ListingEntry& a, const ListingEntry& b) {
    // The tree's own comparison: code points, case-sensitive.
    return a.name.compare(b.name) < 0;
}

ListingLineKind ParseMachineListingLine(const wxString& line, ListingEntry* entry) {
    *entry = ListingEntry();
    const int blank = line.Find(' ');
    if (blank == wxNOT_FOUND) return ListingLineKind::kUnknown;
    const wxString facts = line.Left(static_cast<std::size_t>(blank));
    if (!facts.empty() && !facts.EndsWith(";")) return ListingLineKind::kUnknown;
    // Walked by position: a line may be megabytes of facts, and cutting off
    // the rest at each one would copy it over and over.
    wxString type;
    for (std::size_t at = 0; at < facts.length();) {
        const std::size_t end = facts.find(';', at);
        const std::size_t equals = facts.find('=', at);
        if (equals == wxString::npos || equals > end) return ListingLineKind::kUnknown;
        const wxString fact = facts.Mid(at, equals - at).Lower();
        const wxString value = facts.Mid(equals + 1, end - equals - 1);
        if (fact == "type") {
            type = value;
        } else if (fact == "size") {
            unsigned long long size = 0;
            if (IsDigits(value, 1, kMaxSizeDigits) && value.ToULongLong(&size))
                entry->size = static_cast<long long>(size);
        } else if (fact == "modify" && value.length() >= kMachineTimeDigits &&
                   IsDigits(value.Left(kMachineTimeDigits))) {
            // "20261213123600" (UTC) as "2026-12-13 12:36"
            entry->modified = value.Mid(0, 4) + "-" + value.Mid(4, 2) + "-" + value.Mid(6, 2) +
                              " " + value.Mid(8, 2) + ":" + value.Mid(10, 2);
        }
        at = end + 1;
    }
    entry->name = line.Mid(static_cast<std::size_t>(blank) + 1);
    const wxString lowerType = type.Lower();
    if (lowerType == "cdir" || lowerType == "pdir") return ListingLineKind::kSkip;
    entry->isDirectory = lowerType == "dir";
    // "OS.unix=slink:/target" (or "=symlink"): a link whose target's type is
    // not told.
    if (lowerType.StartsWith("os.unix=slink") || lowerType.StartsWith("os.unix=symlink")) {
        entry->isLink = true;
        const int colon = type.Find(':');
        if (colon != wxNOT_FOUND) entry->linkTarget = type.Mid(static_cast<std::size_t>(colon) + 1);
    }
    return Named(entry);
}

ListingLineKind ParseUnixListingLine(const wxString& line, ListingEntry* entry) {
    *entry = ListingEntry();
    // Enough fields for the longest layout up to its date, and one of the name.
    const std::vector<Field> fields = Fields(line, kLastUnixDateField + 4);
    if (fields.empty()) return ListingLineKind::kUnknown;
    // The first line of `ls -l`: the blocks the directory takes.
    if (fields.size() == 2 && Text(line, fields[0]) == "total" &&
        IsDigits(Text(line, fields[1]))) {
        return ListingLineKind::kSkip;
    }
    const wxString mode = Text(line, fields[0]);
    if (!IsUnixMode(mode)) return ListingLineKind::kUnknown;
    for (std::size_t at = kFirstUnixDateField; at <= kLastUnixDateField; ++at) {
        if (at + 2 >= fields.size()) break;
        if (!IsDigits(Text(line, fields[at - 1]))) continue;  // the size
        const wxString first = Text(line, fields[at]);
        std::size_t last;  // the date's last field; the name follows it
        if (IsMonth(first) && IsDay(Text(line, fields[at + 1])) && at + 3 < fields.size()) {
            const wxString timeOrYear = Text(line, fields[at + 2]);
            if (!IsClock(timeOrYear) && !IsDigits(timeOrYear, 4, 4)) continue;
            last = at + 2;
        } else if (IsIsoDate(first) && IsClock(Text(line, fields[at + 1]))) {
            last = at + 1;
        } else {
            continue;
        }
        entry->name = RestAfter(line, fields[last]);
        entry->isDirectory = mode[0] == 'd';
        unsigned long long size = 0;
        if (Text(line, fields[at - 1]).ToULongLong(&size)) entry->size = static_cast<long long>(size);
        entry->modified = line.Mid(fields[at].begin, fields[last].end - fields[at].begin);
        if (mode[0] == 'l') {
            entry->isLink = true;
            const int arrow = entry->name.Find(kLinkArrow);
            if (arrow != wxNOT_FOUND) {
                const std::size_t cut = static_cast<std::size_t>(arrow);
                entry->linkTarget = entry->name.Mid(cut + wxStrlen(kLinkArrow));
                entry->name = entry->name.Left(cut);
            }
        }
        return Named(entry);
    }
    return ListingLineKind::kUnknown;
}

ListingLineKind ParseMsDosListingLine(const wxString& line, ListingEntry* entry) {
    *entry = ListingEntry();
    const std::vector<Field> fields = Fields(line, 5);
    if (fields.size() < 4) return ListingLineKind::kUnknown;
    if (!IsMsDosDate(Text(line, fields[0])) || !IsMsDosTime(Text(line, fields[1]))) {
        return ListingLineKind::kUnknown;
    }
    // Some servers write "01:22 PM" with a blank.
    std::size_t at = 2;
    if (IsAmPm(Text(line, fields[at])) && IsClock(Text(line, fields[1]))) ++at;
    if (at + 1 >= fields.size()) return ListingLineKind::kUnknown;
    const wxString sizeOrDir = Text(line, fields[at]);
    if (sizeOrDir.Upper() == "<DIR>") {
        entry->isDirectory = true;
    } else {
        // IIS may group the digits of a size: "1,234".
        wxString digits = sizeOrDir;
        digits.Replace(",", "");
        digits.Replace(".", "");
        if (!IsDigits(digits)) return ListingLineKind::kUnknown;
        unsigned long long size = 0;
        if (digits.ToULongLong(&size)) entry->size = static_cast<long long>(size);
    }
    entry->modified = line.Mid(fields[0].begin, fields[at - 1].end - fields[0].begin);
    entry->name = RestAfter(line, fields[at]);
    return Named(entry);
}

ListingLineKind ParseServerListingLine(const wxString& line, ListingEntry* entry) {
    ListingLineKind kind = ParseUnixListingLine(line, entry);
    if (kind != ListingLineKind::kUnknown) return kind;
    kind = ParseMsDosListingLine(line, entry);
    if (kind != ListingLineKind::kUnknown) return kind;
    *entry = ListingEntry();
    ParseListingLine(line, kLocalServerListingNameColumn, entry);
    return Named(entry);
}

std::vector<std::size_t> SettleLinksWithinListing(std::vector<ListingEntry>& entries) {
    // By name: a listing may hold tens of thousands of links, and looking each
    // target up in the whole listing would take its square.
    std::map<wxString, bool> directoryByName;
    for (const ListingEntry& entry : entries) {
        if (!entry.isLink) directoryByName.emplace(entry.name, entry.isDirectory);
    }
    std::vector<std::size_t> unsettled;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ListingEntry& link = entries[i];
        if (!link.isLink || link.isDirectory) continue;
        wxString target = link.linkTarget;
        while (target.length() > 1 && target.EndsWith("/")) target.RemoveLast();
        if (target.StartsWith("./")) target = target.Mid(2);
        const auto found = target.empty() || target.Find('/') != wxNOT_FOUND
                               ? directoryByName.end()
                               : directoryByName.find(target);
        if (found == directoryByName.end()) {
            unsettled.push_back(i);
        } else {
            link.isDirectory = found->second;
        }
    }
    return unsettled;
}

bool FeaturesOfferMachineListing(const std::string& featReply) {
    // "211-Features:\n MLST type*;size*;modify*;\n UTF8\n211 End": one
    // feature a line, each after a blank.
    std::size_t at = 0;
    while (at <= featReply.size()) {
        std::size_t end = featReply.find('\n', at);
        if (end == std::string::npos) end = featReply.size();
        std::size_t begin = at;
        while (begin < end && (featReply[begin] == ' ' || featReply[begin] == '\t')) ++begin;
        if (begin > at && end - begin >= 4) {
            std::string word = featReply.substr(begin, 4);
            for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const bool wordEnds = end - begin == 4 || featReply[begin + 4] == ' ';
            if (word == "MLST" && wordEnds) return true;
        }
        at = end + 1;
    }
    return false;
}

wxString ParentFtpPath(const wxString& path) {
    const int slash = path.Find('/', true);
    if (slash == wxNOT_FOUND || slash == 0) return "/";
    const wxString parent = path.Left(static_cast<std::size_t>(slash));
    return parent.empty() ? wxString("/") : parent;
}

wxString ChildFtpPath(const wxString& path, const wxString& name) {
    wxString child = path;
    if (child != "/") child += "/";
    return child + name;
}

wxString PathBelowDrive(const wxString& path) {
    const wxString rest = path.Mid(kDrivePrefixLength);
    return rest.empty() ? wxString("/") : rest;
}

bool IsSendableFtpName(const wxString& name) {
    for (wxUniChar c : name) {
        const wxUint32 value = c.GetValue();
        if (value == 0 || value == '\r' || value == '\n') return false;
    }
    return true;
}

wxString ListingFingerprint(const std::vector<ListingEntry>& entries) {
    std::vector<wxString> lines;
    lines.reserve(entries.size());
    for (const ListingEntry& entry : entries) {
        if (entry.name == "..") continue;
        // No name of a listing holds "/" or a line end: the fields never run
        // into each other.
        lines.push_back(entry.name + "/" + (entry.isDirectory ? "d" : "f") + "/" +
                        wxString(std::to_string(entry.size)) + "/" + entry.modified);
    }
    std::sort(lines.begin(), lines.end());
    wxString print;
    for (const wxString& line : lines) print += line + "\n";
    return print;
}
