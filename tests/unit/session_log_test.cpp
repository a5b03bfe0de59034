// The session log's sink: what a line looks like (masks, escapes, the cap),
// that the files stay under their cap over a thousand refreshes' worth of
// lines while the newest lines are kept, that writers on many threads never
// mix their lines, and the diagnostics zip with its five parts.
#include "core/session_log.h"
#include "report/diagnostics.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string LastText() {
    const std::vector<LogRecord> records = session_log::RecordsSince(0);
    return records.empty() ? "" : records.back().text;
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// A line as the sink writes it: time, device, kind, text between three tabs,
// and nothing else with a tab or a control byte.
bool WellFormed(const std::string& line) {
    std::size_t tabs = 0;
    for (const char c : line) {
        if (c == '\t') ++tabs;
        else if (static_cast<unsigned char>(c) < 0x20) return false;
    }
    return tabs == 3 && line.size() > 24 && line[10] == 'T' && line[19] == '.';
}

class LogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeTempFolder("varimesh-log");
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override {
        session_log::CloseFile();
        wxFileName::Rmdir(folder_, wxPATH_RMDIR_RECURSIVE);
    }
    std::string Current() const { return ReadFile(folder_ + "/varimesh.log"); }
    std::size_t CurrentSize() const { return Size(folder_ + "/varimesh.log"); }
    std::size_t OldSize() const { return Size(folder_ + "/varimesh.1.log"); }
    static std::size_t Size(const std::string& path) {
        return wxFileName::FileExists(path) ? static_cast<std::size_t>(
                                                  wxFileName::GetSize(path).GetValue())
                                            : 0;
    }
    std::string Old() const { return ReadFile(folder_ + "/varimesh.1.log"); }
    std::string folder_;
};

}  // namespace

TEST(SessionLogLine, SecretsAreMaskedAndPeerBytesCannotForgeLines) {
    const struct {
        const char* name;
        LogKind kind;
        wxString text;
        std::string expected;
    } rows[] = {
        {"FTP PASS", LogKind::FtpSent, "PASS qvk", "PASS ********"},
        {"FTP PASS in lower case", LogKind::FtpSent, "pass qvk", "PASS ********"},
        {"FTP PASS with a blank in it", LogKind::FtpSent, "PASS a b", "PASS ********"},
        {"a PASS the server sends is only text", LogKind::FtpReceived, "PASS ok", "PASS ok"},
        {"CHIP.INI password", LogKind::FtpReceived, "[MY_FTP]\r\nFTP_PASSWORD=cnc\r\nX=1",
         "[MY_FTP]\\r\\nFTP_PASSWORD=********\\r\\nX=1"},
        {"any key holding password", LogKind::Note, "SessionPassword = wuz",
         "SessionPassword = ********"},
        {"password without a value", LogKind::Note, "FTP_PASSWORD=", "FTP_PASSWORD="},
        {"the word alone", LogKind::ShellReceived, "Password:", "Password:"},
        {"line end and tab escaped", LogKind::ShellReceived, "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"control and C1 bytes", LogKind::ShellReceived,
         wxString("x") + wxUniChar(0x1B) + wxUniChar(0x00) + wxUniChar(0x85) + wxUniChar(0x7F),
         "x\\x1B\\x00\\x85\\x7F"},
        {"8-bit text stays text", LogKind::ShellReceived,
         wxString::FromUTF8("Gr\xc3\xbc\xc3\x9f" "e"), "Gr\xc3\xbc\xc3\x9f" "e"},
        {"long text capped", LogKind::FtpReceived, wxString('a', kLogTextMaxChars + 10),
         std::string(kLogTextMaxChars, 'a') + " ... (10 more characters)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session_log::Write(row.kind, "dev", row.text);
        EXPECT_EQ(LastText(), row.expected);
    }
}

TEST(SessionLogLine, TheDeviceIsOneWordAndTheScopeNamesIt) {
    session_log::Write(LogKind::Note, "a b\tc", "x");
    EXPECT_EQ(session_log::RecordsSince(0).back().device, "a_b_c");
    session_log::Write(LogKind::Note, "", "x");
    EXPECT_EQ(session_log::RecordsSince(0).back().device, "-");
    EXPECT_EQ(LogDevice("10.0.0.1"), "10.0.0.1");
    {
        LogDeviceScope scope("1A");
        EXPECT_EQ(LogDevice("10.0.0.1"), "1A");
    }
    EXPECT_EQ(LogDevice("10.0.0.1"), "10.0.0.1");
}

TEST(SessionLogLine, RecordsSinceGivesOnlyTheNewOnes) {
    session_log::Write(LogKind::Note, "", "first");
    const std::uint64_t mark = session_log::RecordsSince(0).back().sequence;
    EXPECT_TRUE(session_log::RecordsSince(mark).empty());
    session_log::Write(LogKind::Note, "", "second");
    session_log::Write(LogKind::Note, "", "third");
    const std::vector<LogRecord> fresh = session_log::RecordsSince(mark);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].text, "second");
    EXPECT_EQ(fresh[1].sequence, mark + 2);
}

// One refresh of two devices wrote 206 lines, about 48 bytes each (measured
// by protocol_session_log). A thousand of those go through the sink here,
// about five times what the two files hold.
TEST_F(LogFolder, AThousandRefreshesStayUnderTheCapAndKeepTheNewestLines) {
    constexpr std::size_t kRefreshes = 1000;
    constexpr std::size_t kLinesPerRefresh = 206;
    ASSERT_TRUE(session_log::OpenFile(folder_));
    const wxString reply = "250 \"/d:\" is the current directory.";
    std::size_t largest = 0;
    for (std::size_t refresh = 1; refresh <= kRefreshes; ++refresh) {
        for (std::size_t line = 0; line < kLinesPerRefresh; ++line)
            session_log::Write(line % 2 ? LogKind::FtpReceived : LogKind::FtpSent, "1A",
                               line == 6 ? wxString("PASS qvk") : reply);
        session_log::Write(LogKind::Result, "1A", wxString::Format("refresh %zu done", refresh));
        // Each file stays under the cap after every refresh.
        EXPECT_LE(CurrentSize(), kLogFileMaxBytes);
        EXPECT_LE(OldSize(), kLogFileMaxBytes);
        largest = std::max(largest, CurrentSize() + OldSize());
    }
    EXPECT_LE(largest, 2 * kLogFileMaxBytes);
    // Rotation happened, and what is kept is the newest: the last refresh's
    // line ends the current file, and the old file holds whole lines too.
    const std::vector<std::string> current = Lines(Current());
    const std::vector<std::string> old = Lines(Old());
    ASSERT_FALSE(old.empty());
    ASSERT_FALSE(current.empty());
    EXPECT_NE(current.back().find("refresh 1000 done"), std::string::npos);
    EXPECT_GT(Current().size() + Old().size(), kLogFileMaxBytes);
    for (const auto* lines : {&old, &current})
        for (const std::string& line : *lines) ASSERT_TRUE(WellFormed(line)) << line;
    EXPECT_EQ(Current().find("qvk"), std::string::npos);
    EXPECT_EQ(Old().find("qvk"), std::string::npos);
    const std::vector<wxString> paths = session_log::FilePaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(paths[0].EndsWith("varimesh.1.log"));
}

// The connection test's workers write side by side: every line reaches the
// file whole, none is lost, whatever rotation happens meanwhile.
TEST_F(LogFolder, WritersOnManyThreadsNeverMixTheirLines) {
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 5000;
    // About 2.4 MB: rotated once, nothing rotated away.
    ASSERT_TRUE(session_log::OpenFile(folder_));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            LogDeviceScope scope(wxString::Format("T%d", t));
            for (int i = 0; i < kLinesEach; ++i)
                session_log::Write(LogKind::ShellReceived, LogDevice(""),
                                   wxString::Format("line %d of writer %d", i, t));
        });
    }
    for (std::thread& thread : threads) thread.join();
    session_log::CloseFile();
    std::map<std::string, int> next;  // per writer, the next line number expected
    std::size_t count = 0;
    for (const std::string& text : {Old(), Current()}) {
        for (const std::string& line : Lines(text)) {
            ASSERT_TRUE(WellFormed(line)) << line;
            const std::size_t at = line.find("line ");
            if (at == std::string::npos) continue;
            int number = -1, writer = -1;
            ASSERT_EQ(std::sscanf(line.c_str() + at, "line %d of writer %d", &number, &writer), 2)
                << line;
            const std::string device = "T" + std::to_string(writer);
            EXPECT_NE(line.find("\t" + device + "\t"), std::string::npos) << line;
            // Each writer's lines in its own order, none missing.
            ASSERT_EQ(number, next[device]) << line;
            next[device] = number + 1;
            ++count;
        }
    }
    EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLinesEach));
}

// The zip support asks for: the log, the settings without secrets, the JSON
// report, the adapters and routes, the version and platform.
TEST_F(LogFolder, DiagnosticsHoldTheFiveParts) {
    ASSERT_TRUE(session_log::OpenFile(folder_));
    session_log::Write(LogKind::FtpSent, "1A", "CWD /d:");
    const std::string settings = folder_ + "/settings";
    WriteFile(settings,
              "Language=1\n[Device]\nFtpUser=service\nFtpPassword=Secret1\nsessionpassword = "
              "Secret2\n[Window]\nX=10\n");
    const std::string zipPath = folder_ + "/diagnostics.zip";
    ASSERT_EQ(WriteDiagnostics(zipPath, settings), ReportWriteResult::Written);

    std::map<std::string, std::string> entries;
    wxFFileInputStream file(zipPath);
    ASSERT_TRUE(file.IsOk());
    wxZipInputStream zip(file);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        wxMemoryOutputStream out;
        zip.Read(out);
        std::string bytes(out.GetLength(), '\0');
        out.CopyTo(&bytes[0], bytes.size());
        entries[entry->GetName().ToStdString()] = bytes;
    }
    ASSERT_EQ(entries.count("varimesh.log"), 1u);
    EXPECT_NE(entries["varimesh.log"].find("\t1A\tftp>\tCWD /d:"), std::string::npos);

    const std::string& kept = entries[kDiagnosticsSettingsEntry];
    EXPECT_NE(kept.find("FtpUser=service"), std::string::npos) << kept;
    EXPECT_NE(kept.find("FtpPassword=********"), std::string::npos) << kept;
    EXPECT_NE(kept.find("[Window]\nX=10"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("Secret"), std::string::npos) << kept;

    const std::string& report = entries[kDiagnosticsReportEntry];
    EXPECT_NE(report.find("\"program\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"devices\""), std::string::npos) << report;

    // The loopback adapter and its route are on every machine.
    const std::string& network = entries[kDiagnosticsNetworkEntry];
    EXPECT_NE(network.find("127.0.0.1/255.0.0.0"), std::string::npos) << network;
    EXPECT_NE(network.find("Routes"), std::string::npos) << network;

    const std::string& version = entries[kDiagnosticsVersionEntry];
    EXPECT_NE(version.find("Varimesh 1.06"), std::string::npos) << version;
    EXPECT_NE(version.find("Platform: "), std::string::npos) << version;
    EXPECT_EQ(entries.size(), 5u);
}
