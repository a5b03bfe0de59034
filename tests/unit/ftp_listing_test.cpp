// The pure rules of the device file tree: short names, LIST lines and the
// path walk of a double click.
#include "ftp/ftp_listing.h"

#include <gtest/gtest.h>

namespace {

// A LIST line with the name at `column`, as the devices and the workstation
// server lay them out.
wxString Line(const char* kind, const wxString& name, std::size_t column) {
    // The prefix is 46 characters long, so Pad appends column − 46 blanks: 9 for column 55 and 3
    // for column 49. This leaves the name's first character at index column.
    wxString prefix = wxString(kind) + "rw-rw-rw- 1 root root        120 Jan 01 12:00";
    prefix.Pad(column - prefix.length());
    return prefix + name;
}

}  // namespace

// By these rows, a short name is upper case, with at most eight characters, then optionally one
// dot and at most three more. A lower-case letter, a second dot, a blank, a slash, nine characters
// before the dot or four after it make a name long. Digits, '_', '-' and '~' are allowed, and the
// empty name, ".", ".." and "X." count as short.
TEST(ShortName, Table) {
    const struct {
        const char* name;
        bool isShort;
    } rows[] = {
        {"DATA", true},          {"readme.txt", false},   {"LONGNAME1.TXT", false},
        {"A.B.C", false},        {"FILE.HTML", false},    {"", true},
        {"..", true},            {"README.TXT", true},    {"LONGNAME.TXT", true},
        {"NINECHARS", false},    {"EIGHTCHR", true},      {"A_B-C~D.X1", true},
        {"ABCDEFGHI.T", false},  {".", true},             {"X.", true},
        {"NAME WS.TXT", false},  {"DATA/", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsShortName(row.name), row.isShort);
    }
}

// ParseListingLine takes the name from the given column to the end of the line, so blanks inside
// the name stay, and it reads the type from the first character. It returns whether the entry is
// shown: only "." is hidden, while ".." is kept. A line no longer than the column gives an empty
// name but is still shown and typed by its first character.
TEST(ListingLine, NameColumnTypeAndDot) {
    const struct {
        const char* label;
        wxString line;
        std::size_t column;
        bool shown;
        const char* name;
        bool isDirectory;
    } rows[] = {
        {"device directory", Line("d", "DATA", 55), 55, true, "DATA", true},
        {"device file", Line("-", "readme.txt", 55), 55, true, "readme.txt", false},
        {"name with blanks", Line("-", "my file.nc", 55), 55, true, "my file.nc", false},
        {"dot is skipped", Line("d", ".", 55), 55, false, ".", true},
        {"dot-dot is kept", Line("d", "..", 55), 55, true, "..", true},
        {"workstation layout", Line("d", "PROGS", 49), 49, true, "PROGS", true},
        {"short line gives an empty name", "drwx", 55, true, "", true},
        {"line ending at the column", wxString('-', 55), 55, true, "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ListingEntry entry;
        EXPECT_EQ(ParseListingLine(row.line, row.column, &entry), row.shown);
        EXPECT_EQ(entry.name, row.name);
        EXPECT_EQ(entry.isDirectory, row.isDirectory);
    }
}

// The fields before the name give the size and date the replace question
// shows; a line of another shape leaves them unknown.
TEST(ListingLine, SizeAndDateOfTheDeviceLayout) {
    // A size of -1 and an empty date mean the line does not give that value.
    const struct {
        const char* label;
        wxString line;
        // long long because the large row's 8589934592 needs more than 32 bits.
        long long size;
        // The date is kept as the line writes it, so the year form keeps its two blanks.
        const char* modified;
    } rows[] = {
        {"device file", Line("-", "P1.NC", 55), 120, "Jan 01 12:00"},
        {"large file",
         wxString("-rw-rw-rw- 1 root root 8589934592 Dec 13 09:05").Pad(9) + "BIG.BIN", 8589934592LL,
         "Dec 13 09:05"},
        {"year instead of time",
         wxString("-rw-rw-rw- 1 root root          7 Mar 02  2024").Pad(9) + "OLD.NC", 7,
         "Mar 02  2024"},
        {"short line", "drwx", -1, ""},
        {"no month where the date is",
         wxString("-rw-rw-rw- 1 root root        120 Xyz 01 12:00").Pad(9) + "X", -1, ""},
        {"no digits where the size is",
         wxString("-rw-rw-rw- 1 root root        1x0 Jan 01 12:00").Pad(9) + "X", -1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ListingEntry entry;
        // The return value is not checked here. Every row is read at column 55, which .Pad(9)
        // after a 46-character prefix reaches. A bad month or a size with a non-digit leaves both
        // size and date unknown, not just the broken field.
        ParseListingLine(row.line, 55, &entry);
        EXPECT_EQ(entry.size, row.size);
        EXPECT_EQ(entry.modified, row.modified);
    }
}

// A listing as it came over the wire: every line, CR LF or LF, the last one
// with or without its end, "." left out, sizes kept.
TEST(ListingLine, WholeListingInOnePass) {
    // Three lines are turned into ISO-8859-1 bytes. The "." line ends with CR LF, "A.NC" ends with
    // LF, and the last line, whose name is built from UTF-8, has no line end at all.
    const std::string bytes = std::string(Line("d", ".", 55).mb_str(wxConvISO8859_1)) + "\r\n" +
                              std::string(Line("-", "A.NC", 55).mb_str(wxConvISO8859_1)) + "\n" +
                              std::string(Line("-", wxString::FromUTF8("Pr\xc3\xbc" "fung.nc"), 55)
                                              .mb_str(wxConvISO8859_1));
    std::vector<ListingEntry> entries;
    ParseColumnListing(bytes, 55, &entries);
    // Two entries, not three, because the "." line is dropped.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "A.NC");
    EXPECT_EQ(entries[0].size, 120);
    // The parser must turn the ISO-8859-1 bytes back into the same name, and it must take the last
    // line even though it has no line end.
    EXPECT_EQ(entries[1].name, wxString::FromUTF8("Pr\xc3\xbc" "fung.nc"));
    // entries still holds two entries at this point, so an empty result shows the output is
    // cleared before parsing rather than appended to.
    ParseColumnListing("", 55, &entries);
    EXPECT_TRUE(entries.empty());
}

// ParentFtpPath removes one component. A drive such as "/b:" has the root as its parent, the root
// is its own parent, and the relative "pub" also gives "/". ChildFtpPath adds no second slash
// after the root. PathBelowDrive drops the leading drive and gives "/" when nothing follows it or
// the path is empty.
TEST(FtpPath, ParentChildAndBelowDrive) {
    const struct {
        const char* path;
        const char* parent;
    } parents[] = {
        {"/b:/DATA", "/b:"}, {"/b:", "/"}, {"/LOGS", "/"}, {"/", "/"},
        {"/d:/A/B", "/d:/A"}, {"pub", "/"},
    };
    for (const auto& row : parents) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(ParentFtpPath(row.path), row.parent);
    }
    EXPECT_EQ(ChildFtpPath("/d:", "LOGS"), "/d:/LOGS");
    EXPECT_EQ(ChildFtpPath("/", "LOGS"), "/LOGS");
    EXPECT_EQ(PathBelowDrive("/a:"), "/");
    EXPECT_EQ(PathBelowDrive("/d:/LOGS"), "/LOGS");
    EXPECT_EQ(PathBelowDrive(""), "/");
}

// A name is written into an FTP command line, so CR, LF and NUL are refused: "A\r\nDELE CHIP.INI"
// would end one command and send a second. Other characters pass, including letters outside ASCII
// and '%'.
TEST(FtpName, LineBreaksAndNulCannotBeSent) {
    EXPECT_TRUE(IsSendableFtpName(wxString::FromUTF8("Prüfung.nc")));
    EXPECT_TRUE(IsSendableFtpName("50% off.txt"));
    EXPECT_FALSE(IsSendableFtpName("A\r\nDELE CHIP.INI"));
    EXPECT_FALSE(IsSendableFtpName("A\nB"));
    EXPECT_FALSE(IsSendableFtpName(wxString("A") + wxUniChar(0) + "B"));
}

namespace {

// What a line of a workstation server must give. `kind` is the result of
// the parser the row names; a row whose kind is kEntry also fixes the entry.
enum class Parser { kMachine, kUnix, kMsDos, kServer };

// The defaulted fields let rows that expect kSkip or kUnknown give only the label, parser, line
// and kind.
struct ServerLineRow {
    const char* label;
    Parser parser;
    const char* line;
    ListingLineKind kind;
    const char* name = "";
    bool isDirectory = false;
    bool isLink = false;
    // Empty unless the row is a link that names its target, as "bin -> usr/bin" does. A link line
    // with no " -> " keeps it empty.
    const char* linkTarget = "";
};

// kServer breaks out of the switch to the final return, so every enumerator has a return path and
// only kServer reaches ParseServerListingLine.
ListingLineKind Parse(Parser parser, const wxString& line, ListingEntry* entry) {
    switch (parser) {
    case Parser::kMachine:
        return ParseMachineListingLine(line, entry);
    case Parser::kUnix:
        return ParseUnixListingLine(line, entry);
    case Parser::kMsDos:
        return ParseMsDosListingLine(line, entry);
    case Parser::kServer:
        break;
    }
    return ParseServerListingLine(line, entry);
}

constexpr ListingLineKind kEntry = ListingLineKind::kEntry;
constexpr ListingLineKind kSkip = ListingLineKind::kSkip;
constexpr ListingLineKind kUnknown = ListingLineKind::kUnknown;

// Raw lines as servers send them, and the entry each must give.
const ServerLineRow kServerLines[] = {
    // vsftpd (numeric owners, both date forms, links with their targets)
    {"vsftpd folder, time", Parser::kUnix,
     "drwxr-xr-x    2 0        0            4096 Dec 13 12:36 dev", kEntry, "dev", true},
    {"vsftpd folder, year", Parser::kUnix,
     "drwx------    2 0        0           16384 Jan 01  1970 lost+found", kEntry, "lost+found",
     true},
    {"vsftpd link", Parser::kUnix,
     "lrwxrwxrwx    1 0        0               7 Dec 13  2025 bin -> usr/bin", kEntry, "bin",
     false, true, "usr/bin"},
    {"vsftpd name with blanks", Parser::kUnix,
     "drwxr-xr-x    2 ftp      ftp          4096 Mar 02 09:05 My Folder", kEntry, "My Folder",
     true},
    {"blanks inside kept", Parser::kUnix,
     "-rw-r--r--    1 ftp      ftp            12 Mar 02 09:05 two  blanks.nc", kEntry,
     "two  blanks.nc"},
    {"link with blanks on both sides", Parser::kUnix,
     "lrwxrwxrwx 1 ftp ftp 9 Mar 02 09:05 Link to My -> My Folder", kEntry, "Link to My", false,
     true, "My Folder"},
    {"link without target", Parser::kUnix, "lrwxrwxrwx 1 ftp ftp 9 Mar 02 09:05 dangling", kEntry,
     "dangling", false, true},
    {"file named like a month", Parser::kUnix, "-rw-r--r-- 1 u g 5 Dec 13 12:36 Dec 13 12:36",
     kEntry, "Dec 13 12:36"},
    // other Unix servers and ls variants
    {"no group field", Parser::kUnix, "-rw-r--r-- 1 owner 1234 Nov  5 2024 report.txt", kEntry,
     "report.txt"},
    {"no link count", Parser::kUnix, "drwxr-xr-x owner group 0 Jul 14 08:00 pub", kEntry, "pub",
     true},
    {"FileZilla Server", Parser::kUnix,
     "-rw-r--r-- 1 ftp ftp         123456789 Feb 29 23:59 big file.bin", kEntry, "big file.bin"},
    {"ACL mark", Parser::kUnix, "drwxr-xr-x+ 3 root root 4096 Aug  1 10:10 shared", kEntry,
     "shared", true},
    {"long-iso date", Parser::kUnix, "-rw-r--r-- 1 root root 42 2025-12-13 12:36 iso name.txt",
     kEntry, "iso name.txt"},
    {"lower-case month", Parser::kUnix, "-rw-r--r-- 1 a b 1 dec 1 1:05 x", kEntry, "x"},
    {"simulator column layout", Parser::kUnix,
     "drwxrwxrwx 1 root root          0 Dec 13 12:36   PROGS", kEntry, "PROGS", true},
    {"dot skipped", Parser::kUnix, "drwxr-xr-x 2 0 0 4096 Dec 13 12:36 .", kSkip},
    {"dot-dot kept", Parser::kUnix, "drwxr-xr-x 2 0 0 4096 Dec 13 12:36 ..", kEntry, "..", true},
    {"total line", Parser::kUnix, "total 12", kSkip},
    {"no name", Parser::kUnix, "drwxr-xr-x 2 0 0 4096 Dec 13 12:36", kUnknown},
    {"bad day", Parser::kUnix, "drwxr-xr-x 2 0 0 4096 Dec 32 12:36 x", kUnknown},
    {"mode too short", Parser::kUnix, "drwx 2 0 0 4096 Dec 13 12:36 x", kUnknown},
    {"an MS-DOS line is no Unix line", Parser::kUnix, "12-13-26  01:22PM  <DIR>  name",
     kUnknown},
    // IIS in its MS-DOS style
    {"IIS folder", Parser::kMsDos, "12-13-26  01:22PM       <DIR>          name", kEntry, "name",
     true},
    {"IIS file", Parser::kMsDos, "12-13-26  01:22PM                 1234 name", kEntry, "name"},
    {"IIS name with blanks", Parser::kMsDos, "12-13-26  01:22PM       <DIR>          My Folder",
     kEntry, "My Folder", true},
    {"four-digit year, 24 h", Parser::kMsDos, "12-13-2026  13:22  1234 P1.NC", kEntry, "P1.NC"},
    {"AM apart, grouped size", Parser::kMsDos, "01/02/26 09:05 AM 1,234,567 a b.txt", kEntry,
     "a b.txt"},
    {"no name", Parser::kMsDos, "12-13-26  01:22PM       <DIR>", kUnknown},
    {"size not a number", Parser::kMsDos, "12-13-26  01:22PM  12x4 name", kUnknown},
    {"a Unix line is no MS-DOS line", Parser::kMsDos,
     "drwxr-xr-x 2 0 0 4096 Dec 13 12:36 dev", kUnknown},
    // MLSD
    {"MLSD folder", Parser::kMachine, "type=dir;modify=20251213123600;perm=flcdmpe; My Folder",
     kEntry, "My Folder", true},
    {"MLSD file", Parser::kMachine, "Type=File;Size=1234;Modify=20251213123600; P1.NC", kEntry,
     "P1.NC"},
    {"MLSD name keeps its leading blank", Parser::kMachine, "type=file;size=1;  lead", kEntry,
     " lead"},
    {"MLSD current dir", Parser::kMachine, "type=cdir;modify=20251213123600; .", kSkip},
    {"MLSD parent dir", Parser::kMachine, "type=pdir;modify=20251213123600; ..", kSkip},
    {"MLSD link", Parser::kMachine, "type=OS.unix=slink:/srv/ftp/data;size=4; data", kEntry,
     "data", false, true, "/srv/ftp/data"},
    {"MLSD without facts", Parser::kMachine, " plain", kEntry, "plain"},
    {"MLSD fact without value", Parser::kMachine, "type; x", kUnknown},
    {"MLSD facts not ended", Parser::kMachine, "type=file x", kUnknown},
    {"MLSD no blank", Parser::kMachine, "type=file;", kUnknown},
    // a workstation server's LIST: Unix, MS-DOS, else the column
    {"server: vsftpd", Parser::kServer,
     "lrwxrwxrwx    1 0        0               7 Dec 13  2025 bin -> usr/bin", kEntry, "bin",
     false, true, "usr/bin"},
    {"server: IIS", Parser::kServer, "12-13-26  01:22PM       <DIR>          name", kEntry, "name",
     true},
    {"server: column fallback", Parser::kServer,
     "d?????????  a layout of its own                  PROGS", kEntry, "PROGS", true},
    {"server: total skipped", Parser::kServer, "total 0", kSkip},
    {"server: short line skipped", Parser::kServer, "garbage", kSkip},
    {"server: empty line skipped", Parser::kServer, "", kSkip},
};

}  // namespace

// The kind is checked for every row, with the raw line in the failure message. A row that is not
// kEntry stops there. For the rest, the name and link target are compared as UTF-8 because the
// rows hold char strings.
TEST(ServerListingLine, Table) {
    for (const ServerLineRow& row : kServerLines) {
        SCOPED_TRACE(row.label);
        ListingEntry entry;
        EXPECT_EQ(Parse(row.parser, row.line, &entry), row.kind) << row.line;
        if (row.kind != kEntry) continue;
        EXPECT_EQ(entry.name.utf8_string(), row.name);
        EXPECT_EQ(entry.isDirectory, row.isDirectory);
        EXPECT_EQ(entry.isLink, row.isLink);
        EXPECT_EQ(entry.linkTarget.utf8_string(), row.linkTarget);
    }
}

// What each layout says of size and date, for the replace question.
TEST(ServerListingLine, SizeAndDateOfEveryLayout) {
    const struct {
        const char* label;
        Parser parser;
        const char* line;
        long long size;
        // Each layout keeps its date as written, except the MLSD modify fact: 20261213123600
        // becomes "2026-12-13 12:36", with the seconds dropped. An MS-DOS <DIR> line has size -1,
        // grouped digits such as "1,234" give 1234, and MLSD without size or modify facts leaves
        // -1 and an empty date.
        const char* modified;
    } rows[] = {
        {"MLSD", Parser::kMachine, "type=file;size=1234;modify=20261213123600; A.TXT", 1234,
         "2026-12-13 12:36"},
        {"MLSD without facts", Parser::kMachine, "type=file; A.TXT", -1, ""},
        {"Unix", Parser::kUnix, "-rw-r--r-- 1 owner group 4096 Dec 13 12:36 name", 4096,
         "Dec 13 12:36"},
        {"Unix ISO date", Parser::kUnix, "-rw-r--r-- 1 owner group 7 2025-12-13 12:36 name", 7,
         "2025-12-13 12:36"},
        {"MS-DOS file", Parser::kMsDos, "12-13-26  01:22PM       1,234 name", 1234,
         "12-13-26  01:22PM"},
        {"MS-DOS directory", Parser::kMsDos, "12-13-26  01:22PM       <DIR>          dir", -1,
         "12-13-26  01:22PM"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ListingEntry entry;
        // ASSERT_EQ returns from the test, so a row that does not parse as an entry ends the loop
        // instead of checking an empty entry.
        ASSERT_EQ(Parse(row.parser, row.line, &entry), kEntry);
        EXPECT_EQ(entry.size, row.size);
        EXPECT_EQ(entry.modified, row.modified);
    }
}

// SettleLinksWithinListing marks a link as a directory when its target names a folder in the same
// listing. It returns the indices of links it could not settle: 5 points outside the listing, 6
// points at another link even though that link was settled as a folder, and 7 points at nothing.
TEST(ServerListingLine, LinksAreSettledByTheListedTarget) {
    const auto Link = [](const char* name, const char* target) {
        ListingEntry entry;
        entry.name = name;
        entry.isLink = true;
        entry.linkTarget = target;
        return entry;
    };
    ListingEntry folder;
    folder.name = "My Folder";
    folder.isDirectory = true;
    ListingEntry file;
    file.name = "P1.NC";
    std::vector<ListingEntry> entries = {
        folder, file, Link("to folder", "My Folder"), Link("to folder/", "./My Folder/"),
        Link("to file", "P1.NC"), Link("elsewhere", "/usr/bin"), Link("to link", "to folder"),
        Link("unnamed", "")};
    EXPECT_EQ(SettleLinksWithinListing(entries), (std::vector<std::size_t>{5, 6, 7}));
    // "./My Folder/" still finds the folder, so a leading "./" and a trailing slash are ignored
    // when matching targets.
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_TRUE(entries[3].isDirectory);
    // A link to a file is settled, so its index is not returned, and it stays a non-directory.
    EXPECT_FALSE(entries[4].isDirectory);
}

TEST(ServerListingLine, FeatNamesMlst) {
    const struct {
        const char* reply;
        bool offers;
    } rows[] = {
        {"211-Features supported:\n EPRT\n MLST type*;size*;modify*;\n UTF8\n211 End FEAT.", true},
        {"211-Features:\n mlst type*;\n211 End", true},
        {"211-Features:\n MLST\n211 End", true},
        {"211-Features:\n EPRT\n EPSV\n MDTM\n PASV\n REST STREAM\n SIZE\n TVFS\n211 End", false},
        {"211-Features:\n MLSTX\n211 End", false},
        {"211 MLST in the text of the last line", false},
        {"500 FEAT not understood.", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        EXPECT_EQ(FeaturesOfferMachineListing(row.reply), row.offers);
    }
}

// A folder is known again by what its listing says, whatever the order of
// the lines; any other size, date, type or name makes it another folder.
TEST(ListingFingerprint, SameEntriesInAnyOrderOnly) {
    const auto entry = [](const char* name, bool directory, long long size, const char* date) {
        ListingEntry e;
        e.name = name;
        e.isDirectory = directory;
        e.size = size;
        e.modified = date;
        return e;
    };
    const std::vector<ListingEntry> folder{entry("A.TXT", false, 10, "Dec 13 12:36"),
                                           entry("SUB", true, 0, "Dec 13 12:00")};
    // This is the print of the two-entry folder; each row compares its own print against it by
    // equality alone.
    const wxString print = ListingFingerprint(folder);
    const struct {
        const char* label;
        std::vector<ListingEntry> entries;
        // A ".." entry leaves the print unchanged. In the last row, a name holding slashes and the
        // size's digits still gives a different print.
        bool same;
    } rows[] = {
        {"other order", {folder[1], folder[0]}, true},
        {"with ..", {folder[0], folder[1], entry("..", true, 0, "")}, true},
        {"other size", {entry("A.TXT", false, 11, "Dec 13 12:36"), folder[1]}, false},
        {"other date", {entry("A.TXT", false, 10, "Dec 13 12:37"), folder[1]}, false},
        {"file, not folder", {folder[0], entry("SUB", false, 0, "Dec 13 12:00")}, false},
        {"one more", {folder[0], folder[1], entry("B.TXT", false, 1, "")}, false},
        {"name across a field", {entry("A.TXT/f/10", false, 10, "Dec 13 12:36"), folder[1]},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Reordering is the only change expected to keep the print the same; size, date, type,
        // name or an extra entry each change it.
        EXPECT_EQ(ListingFingerprint(row.entries) == print, row.same);
    }
}
