// The pure rules of the device file tree: short names, LIST lines and the
// path walk of a double click.
#include "ftp/ftp_listing.h"

#include <gtest/gtest.h>

namespace {

// A LIST line with the name at `column`, as the devices and the workstation
// server lay them out.
wxString Line(const char* kind, const wxString& name, std::size_t column) {
    wxString prefix = wxString(kind) + "rw-rw-rw- 1 root root        120 Jan 01 12:00";
    prefix.Pad(column - prefix.length());
    return prefix + name;
}

}  // namespace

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

TEST(FtpName, LineBreaksAndNulCannotBeSent) {
    EXPECT_TRUE(IsSendableFtpName(wxString::FromUTF8("Prüfung.nc")));
    EXPECT_TRUE(IsSendableFtpName("50% off.txt"));
    EXPECT_FALSE(IsSendableFtpName("A\r\nDELE CHIP.INI"));
    EXPECT_FALSE(IsSendableFtpName("A\nB"));
    EXPECT_FALSE(IsSendableFtpName(wxString("A") + wxUniChar(0) + "B"));
}
