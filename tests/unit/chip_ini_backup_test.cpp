// CHIP.INI copies on the workstation and the list of changed lines shown
// before a save.
#include "config/chip_ini_backup.h"
#include "config/chip_ini_diff.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Each test gets a fresh home folder and no XDG_DATA_HOME, so the backup folder follows from HOME
// alone and starts empty; TearDown deletes that folder with every copy in it and puts the old
// variables back.
class ChipIniBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        const char* xdg = std::getenv("XDG_DATA_HOME");
        // hadXdg_ tells TearDown whether to set XDG_DATA_HOME again; when it was unset before,
        // SetUp's unsetenv already leaves it that way.
        hadXdg_ = xdg != nullptr;
        if (xdg) oldXdg_ = xdg;
        // mkdtemp overwrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/varimesh-backup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
        // With XDG_DATA_HOME set, the folder would land elsewhere, and the path expected at the
        // start of the first test would not match.
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        EXPECT_EQ(std::system(("rm -rf '" + home_ + "'").c_str()), 0);
        setenv("HOME", oldHome_.c_str(), 1);
        if (hadXdg_) setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
    }
    std::string oldHome_, oldXdg_, home_;
    bool hadXdg_ = false;
};

}  // namespace

TEST_F(ChipIniBackupTest, CopiesArePerSerialNewestFirstAndTheLastTwentyStay) {
    EXPECT_EQ(ChipIniBackupFolder(0x1A2B).ToStdString(),
              home_ + "/.local/share/Varimesh/chip-ini-backups/1A2B");
    const wxDateTime start(13, wxDateTime::Dec, 2026, 6, 30, 0, 0);
    // Twenty-three copies one minute apart (NAME=0 to NAME=22), then two more below, make 25 for
    // serial 0x1A2B; with twenty kept, the five oldest, NAME=0 to NAME=4, must be gone.
    for (int n = 0; n < 23; ++n) {
        const wxString path = WriteChipIniBackup(0x1A2B, "NAME=" + std::to_string(n) + "\r\n",
                                                 start + wxTimeSpan::Minutes(n));
        ASSERT_FALSE(path.empty()) << n;
        struct stat st {};
        ASSERT_EQ(stat(path.fn_str(), &st), 0);
        // Only the owner may read or write each copy.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy holds the FTP password";
    }
    // Two in the same millisecond both stay, the later one first.
    const wxDateTime last = start + wxTimeSpan::Minutes(30);
    ASSERT_FALSE(WriteChipIniBackup(0x1A2B, "first", last).empty());
    ASSERT_FALSE(WriteChipIniBackup(0x1A2B, "second", last).empty());
    // Another serial has a folder of its own, so this copy neither counts against 0x1A2B's limit
    // nor shows in its list.
    ASSERT_FALSE(WriteChipIniBackup(0x77, "other device", start).empty());

    const std::vector<ChipIniBackup> backups = ListChipIniBackups(0x1A2B);
    ASSERT_EQ(backups.size(), kChipIniBackupsKept);
    std::string bytes;
    ASSERT_TRUE(ReadChipIniBackup(backups[0].path, &bytes));
    EXPECT_EQ(bytes, "second");
    ASSERT_TRUE(ReadChipIniBackup(backups[1].path, &bytes));
    EXPECT_EQ(bytes, "first");
    EXPECT_TRUE(backups[1].time.IsEqualTo(last));
    // The name carries an eight-digit order number ahead of the time: this is the twenty-fourth
    // copy written for the serial, taken at 06:30 plus 30 minutes, so 07-00-00 and 000
    // milliseconds.
    EXPECT_NE(backups[1].path.Find("/CHIP_00000024_2026-12-13_07-00-00-000.INI"), wxNOT_FOUND)
        << backups[1].path;
    ASSERT_TRUE(ReadChipIniBackup(backups.back().path, &bytes));
    EXPECT_EQ(bytes, "NAME=5\r\n") << "the oldest five went";
    // Newest first means no listed time is later than the one before it; equal times are allowed,
    // as "first" and "second" show.
    for (std::size_t i = 1; i < backups.size(); ++i) {
        EXPECT_FALSE(backups[i].time.IsLaterThan(backups[i - 1].time)) << i;
    }
    EXPECT_EQ(ListChipIniBackups(0x77).size(), 1u);
    EXPECT_TRUE(ListChipIniBackups(0x78).empty());
}

// The order of the copies is the order they were taken, whatever the clock
// said: the copy just taken is listed first and never pruned. Copies named by
// time only (from before the numbers) come after the numbered ones.
TEST_F(ChipIniBackupTest, CopiesKeepTheirOrderWhenTheClockGoesBack) {
    const wxDateTime start(13, wxDateTime::Dec, 2026, 6, 30, 0, 0);
    // Minutes from start.
    const auto steps = [](int count, int first, int step) {
        std::vector<long> minutes;
        for (int i = 0; i < count; ++i) minutes.push_back(first + i * step);
        return minutes;
    };
    // Contents newest first: prefix + numbers from `from` down to `to`.
    const auto downFrom = [](const char* prefix, int from, int to) {
        std::vector<std::string> names;
        for (int i = from; i >= to; --i) names.push_back(prefix + std::to_string(i));
        return names;
    };
    // Thirty years of 365 days in minutes, 15,768,000, enough to put the second copy's clock far
    // before the first.
    constexpr long kYears30 = 30L * 365 * 24 * 60;
    const struct {
        const char* name;
        std::vector<long> timeNamed;  // copies already there, named by time only
        std::vector<long> writes;     // the clock at each copy taken ("w0", "w1", ...)
        std::vector<std::string> expected;
    } cases[] = {
        {"clock goes forward", {}, {0, 1, 2}, {"w2", "w1", "w0"}},
        {"clock set back an hour", {}, {60, 0}, {"w1", "w0"}},
        {"clock reset by thirty years", {}, {0, -kYears30}, {"w1", "w0"}},
        {"the same hour twice (time zone)", {}, {0, 60, 0}, {"w2", "w1", "w0"}},
        {"every copy earlier than the last, past the limit", {}, steps(23, 0, -1),
         downFrom("w", 22, 3)},
        {"time-named copies come after numbered ones", {120, 180}, {0, 1},
         {"w1", "w0", "t1", "t0"}},
        {"time-named copies are pruned first", steps(3, 100, 1), steps(19, -50, -1), [&] {
             std::vector<std::string> names = downFrom("w", 18, 0);
             names.push_back("t2");
             return names;
         }()},
    };
    // A new serial per case gives each case an empty folder, from 0x501 on.
    std::int32_t serial = 0x500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++serial;
        const wxString folder = ChipIniBackupFolder(serial);
        // The folder is made here because the time-named copies are written straight into it
        // before any WriteChipIniBackup call.
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        for (std::size_t i = 0; i < c.timeNamed.size(); ++i) {
            const wxDateTime when = start + wxTimeSpan::Minutes(c.timeNamed[i]);
            // %l is wxDateTime's milliseconds, so these names have the time layout but no order
            // number.
            wxFile file(folder + "/CHIP_" + when.Format("%Y-%m-%d_%H-%M-%S-%l") + ".INI",
                        wxFile::write);
            ASSERT_TRUE(file.IsOpened());
            ASSERT_TRUE(file.Write("t" + std::to_string(i)));
        }
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            const wxString path = WriteChipIniBackup(serial, "w" + std::to_string(i),
                                                     start + wxTimeSpan::Minutes(c.writes[i]));
            ASSERT_FALSE(path.empty()) << i;
            const std::vector<ChipIniBackup> now = ListChipIniBackups(serial);
            ASSERT_FALSE(now.empty());
            // Even when the clock went back, the copy just written must be listed first, or
            // pruning could remove it.
            EXPECT_EQ(now.front().path, path) << "the copy just taken comes first, " << i;
        }
        std::vector<std::string> listed;
        for (const ChipIniBackup& backup : ListChipIniBackups(serial)) {
            std::string bytes;
            EXPECT_TRUE(ReadChipIniBackup(backup.path, &bytes)) << backup.path;
            listed.push_back(bytes);
        }
        EXPECT_EQ(listed, c.expected);
        wxArrayString files;
        // The file count equals the expected list only when the pruned copies were deleted from
        // disk and nothing else was left there.
        EXPECT_EQ(wxDir::GetAllFiles(folder, &files), c.expected.size()) << "nothing else left";
    }
}

TEST(ChipIniDiff, OnlyTheChangedLinesAreListedOldAndNew) {
    const struct {
        const char* name;
        std::string before;
        std::string after;
        std::vector<std::string> expected;  // "-old +new", "+added", "-removed"
    } cases[] = {
        {"nothing changes", "[A]\r\nX=1\r\n", "[A]\r\nX=1\r\n", {}},
        {"line ends only", "[A]\nX=1\n", "[A]\r\nX=1\r\n", {}},
        {"one value", "[D]\r\nNAME=a\r\n[IP]\r\nADDRESS=1\r\n", "[D]\r\nNAME=b\r\n[IP]\r\nADDRESS=1\r\n",
         {"-NAME=a +NAME=b"}},
        {"two values apart", "N=a\r\nK=1\r\nA=x\r\n", "N=b\r\nK=1\r\nA=y\r\n",
         {"-N=a +N=b", "-A=x +A=y"}},
        {"key removed", "[U]\r\nB=1\r\nDRIVES=bd\r\n", "[U]\r\nB=1\r\n", {"-DRIVES=bd"}},
        {"section added", "[U]\r\nB=1\r\n", "[U]\r\nB=1\r\n[I6_BOOT]\r\nBOOTFILE=X\r\n",
         {"+[I6_BOOT]", "+BOOTFILE=X"}},
        {"8-bit bytes", "N=\xe4\r\n", "N=\xf6\r\n", {"-N=\xe4 +N=\xf6"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const ChipIniChange& change : ChangedChipIniLines(c.before, c.after)) {
            // ISO-8859-1 maps each character to one byte, so 8-bit bytes such as \xe4 come back
            // unchanged for the comparison.
            const std::string before(change.before.mb_str(wxConvISO8859_1));
            const std::string after(change.after.mb_str(wxConvISO8859_1));
            // A change is either an added line, a removed line, or a pair; a pair becomes "-old
            // +new".
            if (change.added) {
                got.push_back("+" + after);
            } else if (change.removed) {
                got.push_back("-" + before);
            } else {
                got.push_back("-" + before + " +" + after);
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

// The lists before a save show FTP_PASSWORD lines masked, as the page does.
TEST(ChipIniDiff, ThePasswordIsMaskedInEveryListedLine) {
    // Masking swaps any non-empty value after '=' for eight stars, whatever its length; the key
    // match ignores case, leading spaces and the space before '=' stay, and the space after '='
    // goes. An empty value, a ';' comment line and a section name stay as they are.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"FTP_PASSWORD=s3cret", "FTP_PASSWORD=********"},
        {"ftp_password = x", "ftp_password =********"},
        {"  FTP_PASSWORD=a very long secret", "  FTP_PASSWORD=********"},
        {"FTP_PASSWORD=", "FTP_PASSWORD="},
        {"FTP_USER=cnc", "FTP_USER=cnc"},
        {"; FTP_PASSWORD=old one", "; FTP_PASSWORD=old one"},
        {"[MY_FTP]", "[MY_FTP]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(MaskedChipIniLine(c.line), c.shown);
    }
    // Masking runs on the diff's result, so a changed password still counts as one change even
    // though both masked sides read the same.
    const std::vector<ChipIniChange> changes = MaskedChipIniChanges(ChangedChipIniLines(
        "[MY_FTP]\r\nFTP_PASSWORD=old\r\n", "[MY_FTP]\r\nFTP_PASSWORD=new\r\n"));
    ASSERT_EQ(changes.size(), 1u) << "still listed as a change";
    EXPECT_EQ(changes[0].before, "FTP_PASSWORD=********");
    EXPECT_EQ(changes[0].after, "FTP_PASSWORD=********");
}
