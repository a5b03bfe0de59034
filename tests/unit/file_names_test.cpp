// When two names are the same file: FAT folds ASCII letters only, a
// workstation server keeps case; and how a name the device lists becomes the
// name of the copy kept on this computer.
#include "ftp/file_names.h"
#include "ftp/ftp_transfer.h"
#include "ftp/kept_files.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstring>

TEST(SameFileName, Table) {
    const struct {
        const char* label;
        wxString a;
        wxString b;
        bool fat;    // on a device drive
        bool exact;  // on a workstation server
    } rows[] = {
        {"same", "BOOT.BIN", "BOOT.BIN", true, true},
        {"other case", "boot.bin", "BOOT.BIN", true, false},
        {"mixed case", "Boot.Bin", "bOOT.bIN", true, false},
        {"other name", "BOOT.BIN", "BOOT.BAK", false, false},
        {"prefix only", "BOOT", "BOOT.BIN", false, false},
        // Only A-Z fold: '[' and '{' are 32 apart too, and must stay apart.
        {"brackets", "A[1].NC", "A{1}.NC", false, false},
        {"at and backquote", "@X", "`X", false, false},
        // Not ASCII: no folding, whatever the locale would say.
        {"umlaut", wxString::FromUTF8("PR\xc3\x9c" "FUNG.NC"),
         wxString::FromUTF8("pr\xc3\xbc" "fung.nc"), false, false},
        {"umlaut same", wxString::FromUTF8("Pr\xc3\xbc" "fung.nc"),
         wxString::FromUTF8("PR\xc3\xbc" "FUNG.NC"), true, false},
        {"empty", "", "", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SameFileName(row.a, row.b, NameCase::kIgnoredAscii), row.fat);
        EXPECT_EQ(SameFileName(row.b, row.a, NameCase::kIgnoredAscii), row.fat);
        EXPECT_EQ(SameFileName(row.a, row.b, NameCase::kExact), row.exact);
    }
}

TEST(KeepFileInFolder, MovesTheCopyUnderATimedNameAndNeverOverwrites) {
    const wxString folder = wxFileName::CreateTempFileName("varimesh-kept-test-");
    ASSERT_FALSE(folder.empty());
    wxRemoveFile(folder);  // the name only: the folder is made by the call
    const wxDateTime when(1, wxDateTime::Mar, 2024, 13, 5, 9);
    const struct {
        const char* label;
        wxString name;
        wxString expected;  // file name in the folder
    } rows[] = {
        {"plain", "BOOT.BIN", "2024-03-01_13-05-09_BOOT.BIN"},
        {"second at the same time", "BOOT.BIN", "2024-03-01_13-05-09-1_BOOT.BIN"},
        {"characters no local file name may hold", "A:B*C?.NC",
         "2024-03-01_13-05-09_A_B_C_.NC"},
        {"dot dot", "..", "2024-03-01_13-05-09__.."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const wxString source = wxFileName::CreateTempFileName("varimesh-kept-src-");
        ASSERT_FALSE(source.empty());
        {
            wxFile out(source, wxFile::write);
            ASSERT_TRUE(out.Write(wxString(row.label)));
        }
        const wxString kept = KeepFileInFolder(source, folder, row.name, when);
        EXPECT_EQ(wxFileName(kept).GetFullName(), row.expected);
        EXPECT_FALSE(wxFileExists(source)) << "moved, not copied";
        wxFile in(kept, wxFile::read);
        wxString content;
        EXPECT_TRUE(in.ReadAll(&content));
        EXPECT_EQ(content, row.label);
    }
    EXPECT_EQ(KeepFileInFolder(folder + "/missing", folder, "X", when), "");
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(IsNameWindowsRefuses, Table) {
    const struct {
        const char* label;
        wxString name;
        bool refused;
    } rows[] = {
        {"CON", "CON", true},
        {"lower case", "con", true},
        {"mixed case with extension", "Nul.txt", true},
        {"two extensions", "aux.tar.gz", true},
        {"blank before the extension", "PRN .TXT", true},
        {"COM1", "COM1", true},
        {"COM9 with extension", "com9.nc", true},
        {"COM0", "COM0", true},
        {"LPT1", "lpt1.TXT", true},
        {"LPT with a superscript", wxString("LPT") + wxUniChar(0xB9), true},
        {"trailing dot", "PROG.", true},
        {"trailing blank", "PROG.NC ", true},
        {"only a dot and blank", ". ", true},
        {"ordinary", "PROG.NC", false},
        {"longer than a device name", "CONSOLE.TXT", false},
        {"device name inside", "MYCON.TXT", false},
        {"COM10", "COM10", false},
        {"COM without a digit", "COMX", false},
        {"leading dot", ".hidden", false},
        {"leading blank", " PROG.NC", false},
        {"empty", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(IsNameWindowsRefuses(row.name), row.refused) << row.name;
    }
}

// A ".NAME.part" already in the folder may be the user's: the download takes
// a fresh name beside it and never empties it; the finished file replaces
// NAME only when the user agreed to replace it.
TEST(PartialDownload, NeverTakesAFileThatIsThereAndReplacesOnlyWhenAgreed) {
    const wxString folder = wxFileName::CreateTempFileName("varimesh-part-test-");
    ASSERT_FALSE(folder.empty());
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT));
    const wxString target = wxFileName(folder, "PROG.NC").GetFullPath();
    const wxString users = wxFileName(folder, ".PROG.NC.part").GetFullPath();
    const auto write = [](const wxString& path, const char* text) {
        wxFile file(path, wxFile::write);
        file.Write(text, strlen(text));
    };
    const auto read = [](const wxString& path) {
        wxFile file(path);
        wxString text;
        file.ReadAll(&text);
        return text;
    };
    write(users, "the user's own");
    write(wxFileName(folder, ".PROG.NC.1.part").GetFullPath(), "an older leftover");
    wxFile out;
    wxString partial;
    ASSERT_TRUE(CreatePartialDownload(target, &out, &partial));
    EXPECT_EQ(wxFileName(partial).GetFullName(), ".PROG.NC.2.part");
    out.Write("downloaded", 10);
    out.Close();
    EXPECT_EQ(read(users), "the user's own");

    // No file there: placed without a question.
    EXPECT_TRUE(PlaceDownload(partial, target, false));
    EXPECT_EQ(read(target), "downloaded");
    // A file there that the user was not asked about stays.
    ASSERT_TRUE(CreatePartialDownload(target, &out, &partial));
    out.Write("second", 6);
    out.Close();
    EXPECT_FALSE(PlaceDownload(partial, target, false));
    EXPECT_EQ(read(target), "downloaded");
    // With the user's yes it is replaced.
    EXPECT_TRUE(PlaceDownload(partial, target, true));
    EXPECT_EQ(read(target), "second");
    EXPECT_EQ(read(users), "the user's own");
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(ResolvedFtpPath, Table) {
    const struct {
        const char* label;
        wxString path;
        wxString fat;    // case ignored (a device drive, a Windows server)
        wxString exact;  // a server that keeps case
    } rows[] = {
        {"plain", "/d:/DATA", "/D:/DATA", "/d:/DATA"},
        {"dot", "/d:/DATA/.", "/D:/DATA", "/d:/DATA"},
        {"dot dot", "/d:/DATA/SUB/..", "/D:/DATA", "/d:/DATA"},
        {"above the root", "/..", "/", "/"},
        {"double slash", "/d://DATA/", "/D:/DATA", "/d:/DATA"},
        {"other case", "/d:/data", "/D:/DATA", "/d:/data"},
        {"trailing dot and blank", "/d:/DATA. /X", "/D:/DATA/X", "/d:/DATA. /X"},
        {"root", "/", "/", "/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ResolvedFtpPath(row.path, NameCase::kIgnoredAscii), row.fat);
        EXPECT_EQ(ResolvedFtpPath(row.path, NameCase::kExact), row.exact);
    }
}

TEST(SystemIgnoresCase, Table) {
    const struct {
        const char* system;
        bool ignores;
    } rows[] = {
        {"Windows_NT", true},
        {"Windows_NT version 5.0", true},
        {"WIN32", true},
        {"UNIX Type: L8", false},
        {"UNIX emulated by FileZilla", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.system);
        EXPECT_EQ(SystemIgnoresCase(row.system), row.ignores);
    }
}
