// The session log of a refresh against the simulator: every FTP command and
// every shell line the devices received is in the log, once, in order, under
// the device's serial number, with the passwords (and the shell's echo of
// one) masked.
#include "core/device_info.h"
#include "core/session_log.h"
#include "device/device_search.h"
#include "session/device_test.h"
#include "tests/support/files.h"
#include "tests/support/lan.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
    selectedSerial = 0;
    ASSERT_EQ(SearchDevices(), SearchResult::Done);
    ASSERT_EQ(devices.Count(), 2u);
    TestAllDevices(0, nullptr);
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
    EXPECT_EQ(whole.find(ftpPassword.ToStdString()), std::string::npos);
    EXPECT_EQ(whole.find(sessionPassword.ToStdString()), std::string::npos);
    // What one refresh of the two devices writes (the unit test's rotation
    // case is sized from such a figure).
    if (HasFailure()) std::printf("%s", whole.c_str());
    std::printf("log of one refresh of two devices: %zu lines, %zu bytes\n", log.size(),
                whole.size());
}
