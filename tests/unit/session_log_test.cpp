// The session log's sink: what a line looks like (masks, escapes, the cap),
// that the files stay under their cap over a thousand refreshes' worth of
// lines while the newest lines are kept, that writers on many threads never
// mix their lines, and the diagnostics zip with its five parts.
#include "core/session_log.h"
#include "report/diagnostics.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    DeviceSet registry;
    ASSERT_EQ(WriteDiagnostics(zipPath, settings, registry), ReportWriteResult::Written);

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

#ifndef _WIN32
// Reports and the diagnostics zip name the customer's devices and hold the
// log: readable by the user alone, like the log, whatever the umask lets
// through and whatever mode an earlier file of the same name had.
TEST_F(LogFolder, ReportsAndDiagnosticsAreWrittenOwnerOnly) {
    ASSERT_TRUE(session_log::OpenFile(folder_));
    session_log::Write(LogKind::Note, "", "a line for the zip");
    const mode_t oldMask = umask(022);
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    const std::string settings = folder_ + "/settings";
    WriteFile(settings, "Language=3\n");
    const struct {
        const char* name;
        const char* file;
        bool existing;  // an earlier file readable by everyone is replaced
        bool leftover;  // a broken save left its temporary file behind
        bool diagnostics;
    } rows[] = {
        {"new report", "report.html", false, false, false},
        {"report over one readable by everyone", "old.csv", true, false, false},
        {"report after a broken save", "broken.json", false, true, false},
        {"diagnostics", "diagnostics.zip", false, false, true},
        {"diagnostics over readable ones", "old.zip", true, true, true},
    };
    DeviceSet registry;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = folder_ + "/" + row.file;
        const std::string temporary = folder_ + "/." + row.file + "." +
                                      std::to_string(wxGetProcessId()) + ".part";
        if (row.existing) {
            WriteFile(path, "earlier");
            ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        }
        if (row.leftover) {
            WriteFile(temporary, "cut");
            ASSERT_EQ(chmod(temporary.c_str(), 0644), 0);
        }
        ASSERT_EQ(row.diagnostics ? WriteDiagnostics(path, settings, registry)
                                  : WriteReportFile(path, "<html></html>\n"),
                  ReportWriteResult::Written);
        EXPECT_EQ(mode(path), 0600u);
        EXPECT_FALSE(FileThere(temporary));
        EXPECT_NE(ReadFile(path), "earlier");
    }
    EXPECT_EQ(mode(folder_ + "/varimesh.log"), 0600u) << "as the log itself";
    umask(oldMask);
}
#endif

namespace {

// The two-process case's child: set in the child's environment as
// "folder|bytes per file|lines".
const char kLogChildVariable[] = "VARIMESH_LOG_CHILD";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace

// The child of the case below: this binary started again with the variable
// set. Elsewhere it has nothing to do.
TEST(SessionLogChild, WritesItsLinesOnceBothChildrenAreReady) {
    const char* job = std::getenv(kLogChildVariable);
    if (job == nullptr || *job == '\0') GTEST_SKIP() << "the child of TwoProcesses...";
    const std::vector<std::string> parts = Split(job, '|');
    ASSERT_EQ(parts.size(), 3u) << job;
    const std::string folder = parts[0];
    const unsigned long self = wxGetProcessId();
    ASSERT_TRUE(session_log::OpenFile(folder, std::stoul(parts[1])));
    // Both write at the same time: each says it is ready and waits for the
    // other.
    WriteFile(folder + "/ready-" + std::to_string(self), "");
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        wxArrayString ready;
        wxDir::GetAllFiles(folder, &ready, "ready-*", wxDIR_FILES);
        if (ready.size() >= 2) break;
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60))
            << "the other child never came";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int lines = std::stoi(parts[2]);
    for (int i = 0; i < lines; ++i)
        session_log::Write(LogKind::Note, "", wxString::Format("line %d of process %lu", i, self));
    session_log::CloseFile();
}

// The window and the command line log into the same files at once. Half a
// file is there before; each process then writes more than that half again,
// so that the current file is rotated while both write: every line of all
// three is still there, in order, each whole, and the files stay under the
// cap.
TEST_F(LogFolder, TwoProcessesWritingAcrossARotationLoseNoLine) {
    constexpr std::size_t kMaxBytes = 256 * 1024;
    constexpr int kChildLines = 2600;  // about 60 % of a file each
    ASSERT_TRUE(session_log::OpenFile(folder_, kMaxBytes));
    int parentLines = 0;
    while (CurrentSize() < kMaxBytes / 2)
        session_log::Write(LogKind::Note, "",
                           wxString::Format("line %d of process parent", parentLines++));
    session_log::CloseFile();

    const std::string job =
        folder_ + "|" + std::to_string(kMaxBytes) + "|" + std::to_string(kChildLines);
#ifdef _WIN32
    _putenv_s(kLogChildVariable, job.c_str());
#else
    setenv(kLogChildVariable, job.c_str(), 1);
#endif
    const std::string command =
        "\"" + wxStandardPaths::Get().GetExecutablePath().ToStdString() +
        "\" --gtest_filter=SessionLogChild.WritesItsLinesOnceBothChildrenAreReady";
    int status[2] = {-1, -1};
    std::vector<std::thread> children;
    for (int& result : status)
        children.emplace_back([&command, &result] { result = std::system(command.c_str()); });
    for (std::thread& child : children) child.join();
#ifdef _WIN32
    _putenv_s(kLogChildVariable, "");
#else
    unsetenv(kLogChildVariable);
#endif
    EXPECT_EQ(status[0], 0);
    EXPECT_EQ(status[1], 0);

    EXPECT_LE(CurrentSize(), kMaxBytes);
    EXPECT_LE(OldSize(), kMaxBytes);
    ASSERT_GT(OldSize(), 0u) << "no rotation happened";
    std::map<std::string, int> next;  // per process, the next line number expected
    for (const std::string& text : {Old(), Current()}) {
        for (const std::string& line : Lines(text)) {
            ASSERT_TRUE(WellFormed(line)) << line;
            const std::size_t at = line.find("line ");
            ASSERT_NE(at, std::string::npos) << line;
            int number = -1;
            char writer[32] = {};
            ASSERT_EQ(std::sscanf(line.c_str() + at, "line %d of process %31s", &number, writer),
                      2)
                << line;
            EXPECT_EQ(number, next[writer]) << "a line lost or out of order: " << line;
            next[writer] = number + 1;
        }
    }
    ASSERT_EQ(next.size(), 3u) << "the parent and two children";
    for (const auto& [writer, count] : next)
        EXPECT_EQ(count, writer == "parent" ? parentLines : kChildLines) << writer;
}
