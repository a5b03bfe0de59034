// Shell queries against the simulated device: success and failure codes, the
// listing's line rule and the boot file search.
#include "core/cancel.h"
#include "core/protocol.h"
#include "session/device_queries.h"
#include "tests/support/lan.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Name of the simulated device whose configuration and log every test here sets and reads; kAccess
// is built from kHost, and every query below goes through it.
const char* const kDevice = "q";
const wxString kHost = "198.18.0.10";
const DeviceAccess kAccess = FactoryAccess(kHost);

using Keys = std::vector<std::pair<std::string, std::string>>;

// A device answer for shell_answers: {"command": "text"} as a JSON literal.
std::string Answer(const std::string& command, const std::string& text) {
    // Builds a one-key JSON object. Both parts go through JsonQuote rather than being pasted in
    // raw, because the commands hold backslashes (dir A:\X.BAT) and the texts hold CR LF.
    return "{" + vmlan::JsonQuote(command) + ": " + vmlan::JsonQuote(text) + "}";
}

// Uses the steady clock, so the timing bounds below do not move if the wall clock is changed
// during a run.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class QueryTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp skips the test body, so no query runs without the simulator.
    void SetUp() override { ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan"; }
};

}  // namespace

// Only the exact upper-case word counts, either alone or right after the prompt. "ftp 1" and a
// blank after the prompt give NotFtpWord, and only the value 1 passes: "FTP 10" is TestFailed.
TEST_F(QueryTest, FtpTestCodes) {
    using R = FtpTestResult;
    struct Row {
        const char* answer;
        FtpTestResult expected;
    };
    const Row rows[] = {
        {"A:\\>FTP 1", R::Ok},         {"FTP 1", R::Ok},           {"A:\\>FTP 0", R::TestFailed},
        {"FTP 0", R::TestFailed},      {"ftp 1", R::NotFtpWord},   {"A:\\> FTP 1", R::NotFtpWord},
        {"FTP 10", R::TestFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // The simulator ends the answer with CR LF.
        vmlan::ScopedDeviceConfig config(kDevice, {{"tstftp_answer", vmlan::JsonQuote(row.answer)}});
        // Stops the whole test, since a query on a device that kept the previous row's answer
        // would be checked against the wrong text.
        ASSERT_TRUE(config.ok());
        EXPECT_EQ(QueryFtpTest(kAccess), row.expected);
    }
}

TEST_F(QueryTest, StatisticsCodes) {
    using R = StatisticsResult;
    struct Row {
        const char* answer;
        StatisticsResult expected;
    };
    // Each failing row breaks one field, in reading order: rx label, rx value, tx label, and so
    // on. The second row shows that line breaks and blank lines separate tokens like blanks. "-3"
    // is accepted for rx, but "TxCnt" fails on case. 99999999999 does not fit in 32 bits and 0.5
    // is no integer, so both count as not a number.
    const Row rows[] = {
        {"rxCnt 12 txCnt 7 err 0\r\n", R::Ok},
        {"rxCnt\r\n12\r\ntxCnt 7\r\n\r\nerr 0\r\n", R::Ok},
        {"rxCnt 12x txCnt 7 err 0\r\n", R::RxValueNotNumber},
        {"rx 12 txCnt 7 err 0\r\n", R::RxLabelWrong},
        {"rxCnt -3 TxCnt 7 err 0\r\n", R::TxLabelWrong},
        {"rxCnt 1 txCnt 99999999999 err 0\r\n", R::TxValueNotNumber},
        {"rxCnt 1 txCnt 2 error 0\r\n", R::ErrLabelWrong},
        {"rxCnt 1 txCnt 2 err 0.5\r\n", R::ErrValueNotNumber},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        vmlan::ScopedDeviceConfig config(kDevice, {{"stats", vmlan::JsonQuote(row.answer)}});
        ASSERT_TRUE(config.ok());
        // Starting at -1 shows that Ok rows really wrote 12, 7 and 0; on failure the outputs are
        // not checked.
        std::int32_t rx = -1, tx = -1, err = -1;
        EXPECT_EQ(QueryStatistics(kAccess, rx, tx, err), row.expected);
        if (row.expected == StatisticsResult::Ok) {
            EXPECT_EQ(rx, 12);
            EXPECT_EQ(tx, 7);
            EXPECT_EQ(err, 0);
        }
    }
    // The simulator's own form of the answer, with other numbers.
    vmlan::ScopedDeviceConfig config(kDevice, {{"stats", R"({"rx": -5, "tx": 2147483647, "err": 3})"}});
    std::int32_t rx = 0, tx = 0, err = 0;
    EXPECT_EQ(QueryStatistics(kAccess, rx, tx, err), StatisticsResult::Ok);
    EXPECT_EQ(rx, -5);
    EXPECT_EQ(tx, 2147483647);
    EXPECT_EQ(err, 3);
}

TEST_F(QueryTest, VersionWordAndBanner) {
    {
        vmlan::ScopedDeviceConfig config(kDevice, {{"version", R"("1.23")"}});
        wxString version;
        EXPECT_EQ(QueryVersion(kAccess, version), VersionResult::Ok);
        EXPECT_EQ(version, "1.23");
    }
    // Both banners differ from the expected one by a single character, a trailing blank or a
    // capital letter, so the banner is compared exactly.
    const struct {
        const char* answer;
        VersionResult expected;
    } rows[] = {
        {"KOVEN electronic GmbH \r\nVarimesh PC-Server 1.23\r\n", VersionResult::BannerDiffers},
        {"KOVEN Electronic GmbH\r\nVarimesh PC-Server 1.23\r\n", VersionResult::BannerDiffers},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        vmlan::ScopedDeviceConfig config(kDevice, {{"shell_answers", Answer("msg ver", row.answer)}});
        // Preset to "old" so the check below proves that a failed query clears the output.
        wxString version = "old";
        EXPECT_EQ(QueryVersion(kAccess, version), row.expected);
        EXPECT_TRUE(version.empty());
    }
}

TEST_F(QueryTest, RtosVersionWithinTenLines) {
    {
        wxString version;
        // With the simulator's default answer and no configuration.
        EXPECT_EQ(QueryRtosVersion(kAccess, version), RtosVersionResult::Ok);
        EXPECT_EQ(version, "1.10 SC143 Varimesh");
    }
    std::string nine;
    for (int i = 1; i <= 9; ++i) nine += "line " + std::to_string(i) + "\r\n";
    const struct {
        std::string answer;
        RtosVersionResult expected;
        const char* version;
    } rows[] = {
        {nine + "@CHIP-RTOS version 1.10 tenth\r\n", RtosVersionResult::Ok, "1.10 tenth"},
        {nine + "line 10\r\n@CHIP-RTOS version 1.10 eleventh\r\n",
         RtosVersionResult::NoVersionLine, ""},
        {"@CHIP-RTOS version\r\n", RtosVersionResult::Ok, ""},
        {"@CHIP-RTOS version:X2\r\n", RtosVersionResult::Ok, "X2"},
        {"@CHIP-RTOS Version 1.10\r\n" + nine, RtosVersionResult::NoVersionLine, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        vmlan::ScopedDeviceConfig config(kDevice, {{"shell_answers", Answer("ver", row.answer)}});
        wxString version = "old";
        EXPECT_EQ(QueryRtosVersion(kAccess, version), row.expected);
        EXPECT_EQ(version, row.version);
    }
}

TEST_F(QueryTest, ListingKeepsLinesOf49CharactersUpToThePrompt) {
    // 48 characters are dropped and 49 are kept. The empty line, "short" and the 48-character line
    // all vanish, leaving line49 and the longer line60.
    const std::string line48(48, 'a');
    const std::string line49 = "d" + std::string(47, '-') + "X";  // name at 49 on
    const std::string line60 = "-" + std::string(47, ' ') + "FILE.NC     1";
    vmlan::ScopedDeviceConfig config(
        kDevice, {{"listftp", "[" + vmlan::JsonQuote(line48) + ", " + vmlan::JsonQuote(line49) +
                                   ", \"\", \"short\", " + vmlan::JsonQuote(line60) + "]"}});
    ASSERT_TRUE(config.ok());
    // Log position before the query, so only this query's shell lines are read back.
    const std::size_t mark = vmlan::LogSize(kDevice);
    wxArrayString lines;
    // Survives at index 0: the listing appends to the array instead of clearing it, hence three
    // entries.
    lines.Add("kept from before");
    EXPECT_EQ(QueryFtpListing(lines, kAccess), FtpListingResult::Ok);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], line49);
    EXPECT_EQ(lines[2], line60);
    // "ver" went out behind the listing command: its prompt line ends the listing.
    const std::vector<std::string> commands = vmlan::ShellLines(kDevice, mark);
    // The last two lines the shell received are the listing command and then "ver".
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[commands.size() - 2], "msg listftp");
    EXPECT_EQ(commands.back(), "ver");
}

TEST_F(QueryTest, BootFileSearch) {
    // One file: the entry line from position 34 on.
    const BootFileSearch autoexec = FindBootFile(kAccess, "A:\\AUTOEXEC.BAT");
    EXPECT_EQ(autoexec.result, BootFileResult::Found);
    EXPECT_TRUE(autoexec.entry.StartsWith("AUTOEXEC.BAT 9 ")) << autoexec.entry;
    const BootFileSearch prog = FindBootFile(kAccess, "D:\\PROG.NC");
    EXPECT_EQ(prog.result, BootFileResult::Found);
    EXPECT_TRUE(prog.entry.StartsWith("PROG.NC 4 ")) << prog.entry;
    EXPECT_EQ(FindBootFile(kAccess, "A:\\BOOT*.NC").result, BootFileResult::MultipleFound);
    EXPECT_EQ(FindBootFile(kAccess, "A:\\MISSING.BAT").result, BootFileResult::NoneFound);
    // An entry line of 34 characters has nothing from position 34 on.
    {
        // A line of exactly 34 characters leaves an empty entry, which counts as NoneFound.
        vmlan::ScopedDeviceConfig config(
            kDevice, {{"shell_answers",
                       Answer("dir A:\\SHORT.BAT",
                              " Directory of A:\\SHORT.BAT\r\n\r\n" + std::string(34, 'S') +
                                  "\r\n1 files use 5 bytes\r\n")}});
        EXPECT_EQ(FindBootFile(kAccess, "A:\\SHORT.BAT").result, BootFileResult::NoneFound);
    }
    {
        vmlan::ScopedDeviceConfig config(
            kDevice, {{"shell_answers",
                       Answer("dir A:\\X.BAT", "Directory of A:\\X.BAT\r\n" + std::string(40, 'x') +
                                                   "\r\n1 files use 5 bytes\r\n")}});
        // No leading blank.
        EXPECT_EQ(FindBootFile(kAccess, "A:\\X.BAT").result, BootFileResult::NoneFound);
    }
}

TEST_F(QueryTest, BootFileSearchSendsNothingForAnEmptyOrUnsafeName) {
    const std::size_t mark = vmlan::LogSize(kDevice);
    // An empty name is NotSearched. A name holding CR, LF or NUL is NoneFound without any
    // connection being made.
    EXPECT_EQ(FindBootFile(kAccess, wxEmptyString).result, BootFileResult::NotSearched);
    EXPECT_EQ(FindBootFile(kAccess, "A:\\AUTOEXEC.BAT\r\nreboot").result,
              BootFileResult::NoneFound);
    EXPECT_EQ(FindBootFile(kAccess, "A:\\AUTOEXEC.BAT\nreboot").result, BootFileResult::NoneFound);
    // The explicit length of 15 keeps the embedded NUL and "reboot" in the string: 8 characters +
    // NUL + 6.
    EXPECT_EQ(FindBootFile(kAccess, wxString("A:\\X.BAT\0reboot", 15)).result,
              BootFileResult::NoneFound);
    EXPECT_EQ(FindBootFile(kAccess, "A:\\X.BAT\r").result, BootFileResult::NoneFound);
    // No connection at all, so certainly no "dir" and no "reboot".
    EXPECT_TRUE(vmlan::LogEvents(kDevice, "tcp_accept", mark).empty());
    EXPECT_TRUE(vmlan::ShellLines(kDevice, mark).empty());
}

TEST_F(QueryTest, RefusedLogInAndWrongEchoFailEveryQuery) {
    {
        vmlan::ScopedDeviceConfig config(kDevice, {{"shell_login", R"("refuse")"}});
        // With log-in refused, the FTP test and the listing report LogInFailed, while the boot
        // file search reports ConnectionFailed.
        EXPECT_EQ(QueryFtpTest(kAccess), FtpTestResult::LogInFailed);
        wxArrayString lines;
        EXPECT_EQ(QueryFtpListing(lines, kAccess), FtpListingResult::LogInFailed);
        EXPECT_EQ(FindBootFile(kAccess, "A:\\AUTOEXEC.BAT").result,
                  BootFileResult::ConnectionFailed);
    }
    // A shell that echoes in upper case fails the command step of these queries.
    vmlan::ScopedDeviceConfig config(kDevice, {{"shell_echo", R"("upper")"}});
    std::int32_t rx, tx, err;
    EXPECT_EQ(QueryStatistics(kAccess, rx, tx, err), StatisticsResult::CommandFailed);
    wxString version;
    EXPECT_EQ(QueryRtosVersion(kAccess, version), RtosVersionResult::CommandFailed);
    EXPECT_EQ(FindBootFile(kAccess, "A:\\AUTOEXEC.BAT").result, BootFileResult::ConnectionFailed);
}

// A shell that stops answering in time ends a query as TimedOut, whichever
// read it was in; one that hangs up fails the step it hung up in. (A shell
// that says nothing at all waits out the 20 s of a token: the session test
// does that once.) Here the shell trickles a byte every 300 ms past a whole
// session shortened to 2 s.
TEST_F(QueryTest, AShellTooSlowTimesOutAndAHungUpOneFailsItsStep) {
    struct Deadline {
        // Shortens the session for this test only. The destructor restores the default
        // OperationDeadlines even when an ASSERT ends the test early.
        Deadline() { Deadlines().sessionSeconds = 2; }
        ~Deadline() { Deadlines() = OperationDeadlines(); }
    } shortened;
    const struct {
        const char* name;
        Keys keys;
        VersionResult expected;
    } rows[] = {
        {"trickling past the session's deadline", {{"shell_byte_delay_ms", "300"}},
         VersionResult::TimedOut},
        {"connection reset at the command", {{"shell_reset_at", R"("command")"}},
         VersionResult::CommandFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vmlan::ScopedDeviceConfig config(kDevice, row.keys);
        ASSERT_TRUE(config.ok());
        const auto start = std::chrono::steady_clock::now();
        wxString version = "old";
        EXPECT_EQ(QueryVersion(kAccess, version), row.expected);
        EXPECT_TRUE(version.empty());
        // About 2 s of session plus slack; far below the 20 s a token would wait.
        EXPECT_LT(SecondsSince(start), 6.0);
    }
}

// A cancel ends a query that waits for a swallowed command at once, as
// Cancelled: the connection test then stops without calling it a time-out.
TEST_F(QueryTest, ACancelEndsAWaitingQueryAsCancelled) {
    // The shell swallows "msg stats0", the statistics command, so the query waits for an echo that
    // never comes.
    vmlan::ScopedDeviceConfig config(kDevice, {{"shell_no_echo", R"(["msg stats0"])"}});
    ASSERT_TRUE(config.ok());
    const std::size_t mark = vmlan::LogSize(kDevice);
    CancelToken token;
    // The scope is opened on this thread before the query; the token itself is cancelled from the
    // other thread.
    CancelScope scope(token);
    const auto start = std::chrono::steady_clock::now();
    double cancelledAt = -1;
    std::thread canceller([&] {
        if (vmlan::WaitLog(kDevice, "shell_line", "msg stats0", mark).empty()) return;
        cancelledAt = SecondsSince(start);
        token.Cancel();
    });
    std::int32_t rx = 0, tx = 0, err = 0;
    const StatisticsResult result = QueryStatistics(kAccess, rx, tx, err);
    const double elapsed = SecondsSince(start);
    // Joined before cancelledAt is read, so the other thread's write is complete.
    canceller.join();
    ASSERT_GE(cancelledAt, 0) << "the command never reached the shell";
    EXPECT_EQ(result, StatisticsResult::Cancelled);
    // The query must end within 1 s of the cancel, not when some deadline runs out.
    EXPECT_LT(elapsed - cancelledAt, 1.0) << "the query went on after the cancel";
}
