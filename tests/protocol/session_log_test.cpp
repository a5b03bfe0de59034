// The session log of a refresh against the simulator: every FTP command and
// every shell line the devices received is in the log, once, in order, under
// the device's serial number, with the passwords (and the shell's echo of
// one) masked.
#include "core/workbench.h"
#include "core/device_info.h"
#include "core/session_log.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "session/session.h"
#include "tests/support/files.h"
#include "tests/support/lan.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {
// What the window would keep; these tests have none.
Workbench site;
}  // namespace

namespace {

struct Line {
    std::string device, kind, text;
};

// The log file's lines, split into their fields.
std::vector<Line> ReadLog(const std::string& path) {
    std::vector<Line> lines;
    std::istringstream in(ReadFile(path));
    std::string raw;
    while (std::getline(in, raw)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t tab = raw.find('\t', from);
            if (tab == std::string::npos) break;
            fields.push_back(raw.substr(from, tab - from));
            from = tab + 1;
        }
        if (fields.size() != 3) {
            ADD_FAILURE() << "not a log line: " << raw;
            continue;
        }
        lines.push_back({fields[1], fields[2], raw.substr(from)});
    }
    return lines;
}

std::vector<std::string> Texts(const std::vector<Line>& lines, const std::string& device,
                               const std::string& kind) {
    std::vector<std::string> texts;
    for (const Line& line : lines)
        if (line.device == device && line.kind == kind) texts.push_back(line.text);
    return texts;
}

class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan";
        folder_ = MakeTempFolder("varimesh-log");
        ASSERT_FALSE(folder_.empty());
        ASSERT_TRUE(session_log::OpenFile(folder_));
    }
    void TearDown() override {
        session_log::CloseFile();
        wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
    }
    std::string folder_;
};

}  // namespace

TEST_F(SessionLogTest, ARefreshLogsEveryFtpCommandAndShellLineWithPasswordsMasked) {
    const std::size_t markFull = vmlan::LogSize("full");
    const std::size_t markRefused = vmlan::LogSize("refused");
    site.selectedSerial = 0;
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    ASSERT_EQ(site.devices.Count(), 2u);
    TestAllDevices(site.devices, FactoryLogIns(), 0, nullptr);
    ASSERT_TRUE(vmlan::WaitConnectionsClosed("full", markFull));
    ASSERT_TRUE(vmlan::WaitConnectionsClosed("refused", markRefused));

    const std::vector<Line> log = ReadLog(folder_ + "/varimesh.log");
    const struct {
        const char* device;  // simulator's name
        const char* serial;  // what the log names
        std::size_t mark;
    } rows[] = {{"full", "1A", markFull}, {"refused", "1B", markRefused}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.device);
        // FTP: what the device received is what the log says was sent.
        std::vector<std::string> expected;
        for (const std::string& command : vmlan::FtpCommands(row.device, row.mark))
            expected.push_back(command.rfind("PASS ", 0) == 0 ? "PASS ********" : command);
        EXPECT_GE(expected.size(), 2u);  // USER and PASS at least
        EXPECT_EQ(Texts(log, row.serial, "ftp>"), expected);

        // The shell: user, password (masked), every command and follow-up.
        expected.clear();
        std::size_t logIns = 0;
        for (const std::string& event : vmlan::LogEvents(row.device, "shell_line", row.mark)) {
            const bool password = vmlan::JsonString(event, "phase") == "password";
            expected.push_back(password ? "********" : vmlan::JsonString(event, "line"));
            if (password) ++logIns;
        }
        EXPECT_GE(expected.size(), 7u);  // a log-in and five queries
        EXPECT_EQ(Texts(log, row.serial, "shell>"), expected);

        // The shell's echo of the password is masked as well: the next word
        // read after the password went out.
        bool afterPassword = false;
        std::size_t masks = 0;
        for (const Line& line : log) {
            if (line.device != row.serial) continue;
            if (line.kind == "shell>") afterPassword = line.text == "********";
            if (line.kind == "shell<" && afterPassword) {
                EXPECT_EQ(line.text, "********");
                afterPassword = false;
                ++masks;
            }
        }
        EXPECT_EQ(masks, logIns);
        EXPECT_GE(logIns, 3u);

        // Search answer and the test's outcome.
        EXPECT_EQ(Texts(log, row.serial, "search").size(), 1u);
        EXPECT_EQ(Texts(log, row.serial, "result").empty(), false);
    }
    // Neither password appears anywhere in the file.
    const std::string whole = ReadFile(folder_ + "/varimesh.log");
    EXPECT_EQ(whole.find(kFactoryFtpPassword), std::string::npos);
    EXPECT_EQ(whole.find(kFactorySessionPassword), std::string::npos);
    // What one refresh of the two devices writes (the unit test's rotation
    // case is sized from such a figure).
    if (HasFailure()) std::printf("%s", whole.c_str());
    std::printf("log of one refresh of two devices: %zu lines, %zu bytes\n", log.size(),
                whole.size());
}

// Any host on the network can send datagrams to the search's port. A burst
// of junk and of repeated answers during a search becomes one line per kind
// and sender, with its count: what the log held before is still in its two
// files, however small they are.
TEST_F(SessionLogTest, JunkDuringASearchIsSummedUpPerKindAndSender) {
    constexpr std::size_t kJunk = 2000;
    std::string junk = "[";
    for (std::size_t i = 0; i < kJunk; ++i) junk += (i ? "," : "") + vmlan::JsonQuote("junk 1 2 3");
    junk += "]";
    const vmlan::ScopedDeviceConfig flood("full", {{"garbage_datagrams", junk}});
    const vmlan::ScopedDeviceConfig copies("refused", {{"search_copies", "4"}});
    ASSERT_TRUE(flood.ok());
    ASSERT_TRUE(copies.ok());
    // Files of 32 KiB: two thousand lines of junk would fill both four times.
    ASSERT_TRUE(session_log::OpenFile(folder_, 32 * 1024));
    session_log::Write(LogKind::Note, "", "written before the search");
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    ASSERT_EQ(site.devices.Count(), 2u);
    session_log::CloseFile();

    std::vector<Line> log = ReadLog(folder_ + "/varimesh.log");
    const std::string oldPath = folder_ + "/varimesh.1.log";
    if (FileThere(oldPath)) {
        std::vector<Line> old = ReadLog(oldPath);
        log.insert(log.begin(), old.begin(), old.end());
    }
    EXPECT_EQ(Texts(log, "-", "note"), std::vector<std::string>{"written before the search"});
    EXPECT_EQ(Texts(log, "1A", "search").size(), 1u);
    EXPECT_EQ(Texts(log, "1B", "search").size(), 1u) << "the first answer, once";
    const std::vector<std::string> fromFull = Texts(log, "198.18.0.10", "search");
    ASSERT_EQ(fromFull.size(), 1u) << "one line for the junk of one sender";
    std::size_t count = 0;
    ASSERT_EQ(std::sscanf(fromFull[0].c_str(), "%zu datagrams that are no answer from 198.18.0.10",
                          &count),
              1)
        << fromFull[0];
    // UDP may drop some under load; most of the burst arrives in the LAN.
    EXPECT_GT(count, kJunk / 2) << fromFull[0];
    EXPECT_LE(count, kJunk) << fromFull[0];
    EXPECT_NE(fromFull[0].find("the first: junk 1 2 3"), std::string::npos) << fromFull[0];
    const std::vector<std::string> fromRefused = Texts(log, "198.18.0.11", "search");
    ASSERT_EQ(fromRefused.size(), 1u);
    std::size_t repeated = 0;
    ASSERT_EQ(std::sscanf(fromRefused[0].c_str(),
                          "%zu answers from 198.18.0.11 repeating a serial already heard",
                          &repeated),
              1)
        << fromRefused[0];
    EXPECT_GE(repeated, 3u) << fromRefused[0];
    EXPECT_LT(log.size(), 20u) << "a handful of lines, not one per datagram";
}

// A shell that echoes the password as it came, and a password with blanks:
// the log-in still works, and neither the password nor any word of it
// reaches the log, however the shell splits its echo.
TEST_F(SessionLogTest, AShellThatEchoesAPasswordWithBlanksLeavesNoWordOfItInTheLog) {
    const wxString password = "kalt warm Tee";
    const struct {
        const char* name;
        const char* echo;
    } rows[] = {{"stars", "\"stars\""}, {"the password itself", "\"clear\""}};
    const DeviceAccess access{"198.18.0.10", {}, {kFactorySessionUser, password}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const vmlan::ScopedDeviceConfig shell(
            "full", {{"shell_password", vmlan::JsonQuote(password.ToStdString())},
                     {"shell_password_echo", row.echo}});
        ASSERT_TRUE(shell.ok());
        EXPECT_EQ(TestSessionLogInResult(access), SessionResult::Ok);
    }
    const std::string whole = ReadFile(folder_ + "/varimesh.log");
    for (const char* word : {"kalt", "warm", "Tee"})
        EXPECT_EQ(whole.find(word), std::string::npos) << word << " in\n" << whole;
    const std::vector<Line> log = ReadLog(folder_ + "/varimesh.log");
    EXPECT_EQ(Texts(log, "198.18.0.10", "shell>"),
              (std::vector<std::string>{"tel", "********", "tel", "********"}));
}
