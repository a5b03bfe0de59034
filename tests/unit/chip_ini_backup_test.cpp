// CHIP.INI copies on the workstation and the list of changed lines shown
// before a save.
#include "config/chip_ini_backup.h"
#include "config/chip_ini_diff.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class ChipIniBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        oldHome_ = home ? home : "";
        const char* xdg = std::getenv("XDG_DATA_HOME");
        hadXdg_ = xdg != nullptr;
        if (xdg) oldXdg_ = xdg;
        char pattern[] = "/tmp/varimesh-backup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("HOME", home_.c_str(), 1);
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
    for (int n = 0; n < 23; ++n) {
        const wxString path = WriteChipIniBackup(0x1A2B, "NAME=" + std::to_string(n) + "\r\n",
                                                 start + wxTimeSpan::Minutes(n));
        ASSERT_FALSE(path.empty()) << n;
        struct stat st {};
        ASSERT_EQ(stat(path.fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy holds the FTP password";
    }
    // Two in the same millisecond both stay, the later one first.
    const wxDateTime last = start + wxTimeSpan::Minutes(30);
    ASSERT_FALSE(WriteChipIniBackup(0x1A2B, "first", last).empty());
    ASSERT_FALSE(WriteChipIniBackup(0x1A2B, "second", last).empty());
    ASSERT_FALSE(WriteChipIniBackup(0x77, "other device", start).empty());

    const std::vector<ChipIniBackup> backups = ListChipIniBackups(0x1A2B);
    ASSERT_EQ(backups.size(), kChipIniBackupsKept);
    std::string bytes;
    ASSERT_TRUE(ReadChipIniBackup(backups[0].path, &bytes));
    EXPECT_EQ(bytes, "second");
    ASSERT_TRUE(ReadChipIniBackup(backups[1].path, &bytes));
    EXPECT_EQ(bytes, "first");
    EXPECT_TRUE(backups[1].time.IsEqualTo(last));
    EXPECT_NE(backups[1].path.Find("CHIP_2026-12-13_07-00-00-000.INI"), wxNOT_FOUND)
        << backups[1].path;
    ASSERT_TRUE(ReadChipIniBackup(backups.back().path, &bytes));
    EXPECT_EQ(bytes, "NAME=5\r\n") << "the oldest five went";
    for (std::size_t i = 1; i < backups.size(); ++i) {
        EXPECT_FALSE(backups[i].time.IsLaterThan(backups[i - 1].time)) << i;
    }
    EXPECT_EQ(ListChipIniBackups(0x77).size(), 1u);
    EXPECT_TRUE(ListChipIniBackups(0x78).empty());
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
            const std::string before(change.before.mb_str(wxConvISO8859_1));
            const std::string after(change.after.mb_str(wxConvISO8859_1));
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
