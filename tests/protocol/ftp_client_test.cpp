// FtpClient against the simulated device's FTP server, in passive mode and in
// active mode with both orders of the server's connect and its 150: listings
// that end, chunked transfers, 8-bit and '%' names, refused CR/LF/NUL, reply
// codes, transfers broken by the server or aborted by the user, and bounded
// waits: also connects to a host that went away (ended by their deadline, a
// cancel or the window closing) and an active-mode data connection that was
// reset before it was taken.
#include "config/chip_ini_transfer.h"
#include "core/cancel.h"
#include "core/network_operation.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_transfer.h"
#include "platform/net.h"
#include "tests/support/files.h"
#include "tests/support/lan_checks.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/filename.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const auto* const kInLan = ::testing::AddGlobalTestEnvironment(new InVirtualLan);

const wxString kDevice = "198.18.0.10";
const char kDeviceName[] = "dev";
// Long enough for any step on the LAN, short enough that a hang fails fast.
constexpr long kTestTimeoutSeconds = 10;
constexpr std::size_t kChunk = 1024;
constexpr std::size_t kBigSize = 200000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string DrivePath(const std::string& relative) {
    return vmlan::HostPath(vmlan::StateDir() + "/fs/" + kDeviceName + "/d:/" + relative);
}

// Device keys changed for one block; the test stops when the simulator did
// not take them.
std::size_t CountCommands(std::size_t from, const std::string& cmd, const char* arg = nullptr) {
    return vmlan::CountFtpCommands(kDeviceName, from, cmd, arg);
}

wxString Latin1(const char* utf8) { return wxString::FromUTF8(utf8); }


struct Mode {
    const char* name;
    bool passive;
    bool serverSends150First;
};

class FtpModes : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        if (GetParam().serverSends150First)
            order_.reset(new Scoped(kDeviceName, {{"ftp_active_150_first", "true"}}));
    }

    std::unique_ptr<FtpClient> Open(const wxString& directory = "/d:") {
        std::unique_ptr<FtpClient> ftp(new FtpClient);
        ftp->SetUser("ftp");
        ftp->SetPassword("qvk");
        ftp->SetTimeout(kTestTimeoutSeconds);
        ftp->SetPassive(GetParam().passive);
        const FtpReplyResult connected = ftp->Connect(kDevice);
        EXPECT_TRUE(connected) << connected;
        const FtpReplyResult entered = ftp->ChDir(directory);
        EXPECT_TRUE(entered) << entered;
        return ftp;
    }

    // Which data commands of the traffic used the mode under test.
    void ExpectModeUsed(std::size_t from) {
        EXPECT_EQ(CountCommands(from, "PASV") > 0, GetParam().passive);
        EXPECT_EQ(CountCommands(from, "PORT") > 0, !GetParam().passive);
    }

    std::unique_ptr<Scoped> order_;
};

TEST_P(FtpModes, ListingsEndAndCarryTheNames) {
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    const auto start = std::chrono::steady_clock::now();
    auto ftp = Open();
    wxArrayString lines;
    const FtpReplyResult listed = ftp->GetList(lines, wxEmptyString, true);
    ASSERT_TRUE(listed) << listed;
    EXPECT_EQ(listed.code, 226);
    bool sawData = false, sawUmlaut = false;
    for (const wxString& line : lines) {
        ASSERT_GT(line.length(), 55u) << line;
        if (line.Mid(55) == "DATA") sawData = line[0] == 'd';
        if (line.Mid(55) == Latin1("Prüfung.nc")) sawUmlaut = true;
    }
    EXPECT_TRUE(sawData);
    EXPECT_TRUE(sawUmlaut);

    ASSERT_TRUE(ftp->GetList(lines));
    EXPECT_NE(lines.Index("BIG.BIN"), wxNOT_FOUND);
    EXPECT_NE(lines.Index(Latin1("Prüfung.nc")), wxNOT_FOUND);

    // An empty directory is a listing of no lines, not a failure or a hang.
    ASSERT_TRUE(ftp->ChDir("EMPTY"));
    ASSERT_TRUE(ftp->GetList(lines, wxEmptyString, true));
    EXPECT_EQ(lines.size(), 0u);
    ASSERT_TRUE(ftp->ChDir("/d:"));

    EXPECT_TRUE(ftp->FileExists("README.TXT"));
    EXPECT_TRUE(ftp->FileExists(Latin1("Prüfung.nc")));
    // A missing name is refused before any data flows; the connection goes on.
    const FtpReplyResult missing = ftp->FileExists("NOPE.TXT");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.code, 550);
    EXPECT_TRUE(ftp->IsUsable());
    EXPECT_TRUE(ftp->ChDir("DATA"));
    EXPECT_TRUE(ftp->Close());
    EXPECT_LT(SecondsSince(start), kTestTimeoutSeconds);
    ExpectModeUsed(mark);
}

TEST_P(FtpModes, ChunkedTransfersRoundTrip) {
    const std::string data = Pattern(100000);
    const std::string name = std::string("UP-") + GetParam().name + ".BIN";
    auto ftp = Open();
    ASSERT_TRUE(ftp->BeginUpload(name));
    for (std::size_t at = 0; at < data.size(); at += kChunk)
        ASSERT_TRUE(ftp->Write(data.data() + at, std::min(kChunk, data.size() - at)));
    const FtpReplyResult uploaded = ftp->FinishTransfer();
    ASSERT_TRUE(uploaded) << uploaded;
    EXPECT_EQ(uploaded.code, 226);
    EXPECT_EQ(ReadFile(DrivePath(name)), data);

    ASSERT_TRUE(ftp->BeginDownload("BIG.BIN"));
    std::string got;
    char buffer[kChunk];
    FtpReadResult n;
    while ((n = ftp->Read(buffer, sizeof buffer)).bytes > 0) got.append(buffer, n.bytes);
    EXPECT_EQ(n.bytes, 0);
    const FtpReplyResult downloaded = ftp->FinishTransfer();
    ASSERT_TRUE(downloaded) << downloaded;
    EXPECT_TRUE(got == Pattern(kBigSize)) << "downloaded " << got.size() << " bytes";

    // Empty files both ways; the connection serves every transfer in turn.
    ASSERT_TRUE(ftp->UploadFromString("EMPTY.TXT", std::string()));
    EXPECT_EQ(ReadFile(DrivePath("EMPTY.TXT")), "");
    std::string empty = "x";
    ASSERT_TRUE(ftp->DownloadToString("EMPTY.TXT", empty));
    EXPECT_EQ(empty, "");
    EXPECT_TRUE(ftp->RmFile("EMPTY.TXT"));
    EXPECT_TRUE(ftp->RmFile(name));
}

// A download goes from the socket straight into the file, whole; SIZE gives
// the total where the server knows it, and a refused SIZE leaves the
// connection usable. A file that does not take the bytes ends the transfer as
// a local failure, never as a complete one.
TEST_P(FtpModes, DownloadsIntoAFileWithTheirSize) {
    auto ftp = Open();
    std::uint64_t size = 0;
    const FtpReplyResult sized = ftp->GetFileSize("BIG.BIN", &size);
    ASSERT_TRUE(sized) << sized;
    EXPECT_EQ(size, kBigSize);
    const FtpReplyResult missing = ftp->GetFileSize("NOPE.TXT", &size);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.code, 550);
    EXPECT_TRUE(ftp->IsUsable());

    const std::string local = wxFileName::CreateTempFileName("varimesh-ftp").ToStdString();
    ASSERT_FALSE(local.empty());
    {
        wxFile out;
        ASSERT_TRUE(out.Create(local, true));
        std::vector<std::uint64_t> reported;
        TransferHooks hooks;
        hooks.update = [&reported](std::uint64_t done) { reported.push_back(done); };
        const FileTransferResult received = ReceiveFile(*ftp, "BIG.BIN", out, hooks);
        EXPECT_EQ(received.result, TransferResult::Done);
        EXPECT_EQ(received.failure, FtpFailure::None);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front(), 0u);
        EXPECT_EQ(reported.back(), kBigSize) << "the end is reported with the whole size";
    }
    EXPECT_TRUE(ReadFile(local) == Pattern(kBigSize));

    wxFile readOnly(local, wxFile::read);
    EXPECT_EQ(ReceiveFile(*ftp, "BIG.BIN", readOnly, TransferHooks()).result,
              TransferResult::LocalFailed);
    EXPECT_FALSE(ftp->IsUsable()) << "a transfer that failed drops its connection";
    std::remove(local.c_str());
}

TEST_P(FtpModes, EightBitAndPercentNamesGoOutAsGiven) {
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    auto ftp = Open();
    std::string content;
    ASSERT_TRUE(ftp->DownloadToString(Latin1("Prüfung.nc"), content));
    EXPECT_EQ(content, "G0 X0\r\nM30\r\n");

    // wxFTP would unescape "%41" to "A"; the name must arrive as typed.
    const wxString name = Latin1("Änderung 100%41.nc");
    ASSERT_TRUE(ftp->UploadFromString(name, "data"));
    EXPECT_EQ(ReadFile(DrivePath("Änderung 100%41.nc")), "data");
    EXPECT_TRUE(ftp->FileExists(name));
    EXPECT_TRUE(ftp->RmFile(name));

    // No byte for the euro sign in ISO-8859-1: refused, nothing sent.
    const FtpReplyResult unsendable = ftp->BeginUpload(Latin1("Preis €.txt"));
    EXPECT_FALSE(unsendable);
    EXPECT_EQ(unsendable.code, 0);
    EXPECT_TRUE(ftp->IsUsable());
    EXPECT_TRUE(ftp->Close());

    // The log holds the wire bytes: ISO-8859-1.
    EXPECT_EQ(CountCommands(mark, "RETR", "Pr\xFC" "fung.nc"), 1u);
    EXPECT_EQ(CountCommands(mark, "STOR", "\xC4" "nderung 100%41.nc"), 1u);
    EXPECT_EQ(CountCommands(mark, "STOR"), 1u);
}

TEST_P(FtpModes, ServerBreakingATransferLeavesNoUsableConnection) {
    {
        Scoped breakRetr(kDeviceName, {{"ftp_break_retr_after", "5000"}});
        auto ftp = Open();
        ASSERT_TRUE(ftp->BeginDownload("BIG.BIN"));
        std::size_t total = 0;
        char buffer[kChunk];
        FtpReadResult n;
        while ((n = ftp->Read(buffer, sizeof buffer)).bytes > 0) total += n.bytes;
        EXPECT_LT(total, kBigSize);
        const FtpReplyResult finished = ftp->FinishTransfer();
        EXPECT_FALSE(finished);
        EXPECT_EQ(finished.code, 426);
        EXPECT_FALSE(ftp->IsUsable());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ftp->ChDir("/d:"));
        EXPECT_LT(SecondsSince(start), 1.0);
    }
    {
        Scoped breakStor(kDeviceName, {{"ftp_break_stor_after", "5000"}});
        auto ftp = Open();
        const std::string data = Pattern(kBigSize);
        ASSERT_TRUE(ftp->BeginUpload("CUT.BIN"));
        bool written = true;
        for (std::size_t at = 0; written && at < data.size(); at += kChunk)
            written = ftp->Write(data.data() + at, std::min(kChunk, data.size() - at)).ok;
        // Either a write fails on the closed data connection or the final
        // reply says the transfer broke; never a confirmed upload.
        EXPECT_FALSE(ftp->FinishTransfer());
        EXPECT_FALSE(ftp->IsUsable());
        EXPECT_FALSE(ftp->RmFile("CUT.BIN"));
    }
    // The server is not left waiting on anything: a new client works.
    auto ftp = Open();
    EXPECT_TRUE(ftp->RmFile("CUT.BIN"));
}

TEST_P(FtpModes, UserAbortDropsTheConnectionAtOnce) {
    auto ftp = Open();
    ASSERT_TRUE(ftp->BeginDownload("BIG.BIN"));
    char buffer[kChunk];
    ASSERT_GT(ftp->Read(buffer, sizeof buffer).bytes, 0);
    const auto start = std::chrono::steady_clock::now();
    ftp->AbortTransfer();
    EXPECT_LT(SecondsSince(start), 1.0);
    EXPECT_FALSE(ftp->IsUsable());
    EXPECT_EQ(ftp->Read(buffer, sizeof buffer).bytes, -1);
    EXPECT_FALSE(ftp->FinishTransfer());
    wxArrayString lines;
    EXPECT_FALSE(ftp->GetList(lines));
    auto next = Open();
    EXPECT_TRUE(next->FileExists("BIG.BIN"));
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, FtpModes,
    ::testing::Values(Mode{"passive", true, false}, Mode{"active_connect_first", false, false},
                      Mode{"active_150_first", false, true}),
    [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

// Names that carry CR, LF or NUL would smuggle a second command onto the
// control connection. Every operation refuses them without sending anything.
TEST(FtpClient, RefusesLineBreaksAndNulInEveryName) {
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ASSERT_TRUE(ftp.Connect(kDevice));
    ASSERT_TRUE(ftp.ChDir("/d:"));
    const wxString names[] = {"X\r\nDELE README.TXT", "X\nDELE README.TXT", "X\rDELE README.TXT",
                              wxString("X\0DELE README.TXT", 17)};
    for (const wxString& name : names) {
        SCOPED_TRACE(std::string(name.mb_str(wxConvISO8859_1)));
        wxArrayString lines;
        const FtpReplyResult results[] = {ftp.ChDir(name),          ftp.MkDir(name),
                                          ftp.RmDir(name),          ftp.RmFile(name),
                                          ftp.FileExists(name),     ftp.GetList(lines, name, true),
                                          ftp.BeginDownload(name),  ftp.BeginUpload(name)};
        for (const FtpReplyResult& result : results) {
            EXPECT_FALSE(result);
            EXPECT_EQ(result.code, 0);
        }
        EXPECT_TRUE(ftp.IsUsable());
    }
    EXPECT_TRUE(ftp.FileExists("README.TXT"));
    EXPECT_TRUE(ftp.Close());
    EXPECT_EQ(CountCommands(mark, "DELE"), 0u);
    EXPECT_EQ(CountCommands(mark, "MKD"), 0u);
    EXPECT_EQ(CountCommands(mark, "RETR"), 0u);
}

TEST(FtpClient, ReplyCodesOfRefusedCommandsAreReadable) {
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ASSERT_TRUE(ftp.Connect(kDevice));
    struct Row {
        const char* label;
        std::function<FtpReplyResult()> command;
        bool ok;
        int code;
    };
    const Row rows[] = {
        {"CWD to a missing directory", [&] { return ftp.ChDir("/d:/NOSUCH"); }, false, 550},
        {"CWD to a drive that is not there", [&] { return ftp.ChDir("/c:"); }, false, 550},
        {"CWD", [&] { return ftp.ChDir("/d:"); }, true, 250},
        {"MKD of an existing directory", [&] { return ftp.MkDir("DATA"); }, false, 550},
        {"RMD of a directory that is not empty", [&] { return ftp.RmDir("DATA"); }, false, 550},
        {"DELE of a missing file", [&] { return ftp.RmFile("NOSUCH.TXT"); }, false, 550},
        {"RETR of a missing file", [&] { return ftp.BeginDownload("NOSUCH.TXT"); }, false, 550},
        {"MKD", [&] { return ftp.MkDir("NEWDIR"); }, true, 257},
        {"RMD", [&] { return ftp.RmDir("NEWDIR"); }, true, 250},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const FtpReplyResult result = row.command();
        EXPECT_EQ(result.ok, row.ok);
        EXPECT_EQ(result.code, row.code);
        EXPECT_TRUE(ftp.IsUsable());
    }
}

TEST(FtpClient, LogInWithCredentialsAndItsRefusal) {
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    {
        FtpClient ftp;
        ftp.SetUser("ftp");
        ftp.SetPassword("wrong");
        const FtpReplyResult refused = ftp.Connect(kDevice);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.code, 530);
        EXPECT_FALSE(ftp.IsUsable());
        EXPECT_FALSE(ftp.ChDir("/d:"));
    }
    {
        // Empty values keep the client's anonymous log-in, which this
        // device refuses.
        FtpClient ftp;
        ftp.SetUser("");
        ftp.SetPassword("");
        EXPECT_FALSE(ftp.Connect(kDevice));
    }
    {
        // The destructor says goodbye on a usable connection.
        FtpClient ftp;
        ftp.SetUser("ftp");
        ftp.SetPassword("qvk");
        EXPECT_TRUE(ftp.Connect(kDevice));
        EXPECT_FALSE(ftp.Connect(kDevice)) << "one connection per client";
    }
    EXPECT_EQ(CountCommands(mark, "USER", "anonymous"), 1u);
    EXPECT_EQ(CountCommands(mark, "QUIT"), 1u);
}

TEST(FtpClient, SilentServerEndsAtTheTimeout) {
    Scoped slow(kDeviceName, {{"ftp_greeting_delay_ms", "5000"}});
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ftp.SetTimeout(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ftp.Connect(kDevice));
    EXPECT_GE(SecondsSince(start), 1.9);
    EXPECT_LT(SecondsSince(start), 4.0);
    EXPECT_FALSE(ftp.IsUsable());
}

// A PASV reply may name any host; the data connection still goes to the
// device we are talking to (here the named host does not even exist).
TEST(FtpClient, PassiveDataGoesToTheControlPeerNotThePasvAddress) {
    Scoped foreign(kDeviceName, {{"ftp_pasv_address", "\"198.18.0.99\""}});
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ftp.SetTimeout(kTestTimeoutSeconds);
    ASSERT_TRUE(ftp.Connect(kDevice));
    ASSERT_TRUE(ftp.ChDir("/d:"));
    wxArrayString lines;
    const FtpReplyResult listed = ftp.GetList(lines);
    EXPECT_TRUE(listed);
    EXPECT_NE(lines.Index("README.TXT"), wxNOT_FOUND);
    EXPECT_NE(listed.code, 0);
}

// A server without passive mode: a 5xx to PASV turns the connection to active
// mode for good (PASV asked once, then PORT for every listing and transfer),
// and the data still arrive whole. Any other refusal of PASV is the
// operation's own failure: no PORT is tried, and it is no connect-back failure.
TEST(FtpClient, PasvRefusedWithA5xxFallsBackToPortForTheRestOfTheConnection) {
    const struct {
        const char* reply;
        bool fallsBack;
    } rows[] = {
        {"502 Command not implemented.", true},
        {"500 Unknown command.", true},
        {"425 Cannot open passive connection.", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reply);
        Scoped refusing(kDeviceName,
                        {{"ftp_replies", std::string("{\"PASV\": \"") + row.reply + "\"}"}});
        const std::size_t mark = vmlan::LogSize(kDeviceName);
        FtpClient ftp;
        ftp.SetUser("ftp");
        ftp.SetPassword("qvk");
        ftp.SetTimeout(kTestTimeoutSeconds);
        ASSERT_TRUE(ftp.Connect(kDevice));
        ASSERT_TRUE(ftp.ChDir("/d:"));
        wxArrayString lines;
        const auto start = std::chrono::steady_clock::now();
        const FtpReplyResult listed = ftp.GetList(lines, wxEmptyString, true);
        EXPECT_EQ(listed.ok, row.fallsBack);
        if (!row.fallsBack) {
            EXPECT_EQ(listed.code, 425);
            EXPECT_EQ(listed.failure, FtpFailure::Refused);
            EXPECT_TRUE(ftp.IsUsable());
            EXPECT_EQ(CountCommands(mark, "PORT"), 0u);
            continue;
        }
        bool sawReadme = false;
        for (const wxString& line : lines) sawReadme = sawReadme || line.EndsWith("README.TXT");
        EXPECT_TRUE(sawReadme);
        std::string content;
        EXPECT_TRUE(ftp.DownloadToString("BIG.BIN", content, kBigSize));
        EXPECT_TRUE(content == Pattern(kBigSize)) << "byte for byte";
        EXPECT_TRUE(ftp.UploadFromString("FALLBACK.TXT", "came through PORT"));
        EXPECT_LT(SecondsSince(start), 4.0);
        EXPECT_EQ(ReadFile(DrivePath("FALLBACK.TXT")), "came through PORT");
        EXPECT_EQ(CountCommands(mark, "PASV"), 1u) << "asked once, then remembered";
        EXPECT_EQ(CountCommands(mark, "PORT"), 3u) << "one for each transfer";
        std::remove(DrivePath("FALLBACK.TXT").c_str());
    }
}

// Active mode where the 150 comes but the server never connects: the upload
// is refused after the time-out and nothing writes to a missing socket.
TEST(FtpClient, ActiveModeWithoutDataConnectionFailsAtTheTimeout) {
    Scoped never(kDeviceName, {{"ftp_active_150_first", "true"},
                               {"ftp_active_never_connect", "true"}});
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ftp.SetTimeout(2);
    ftp.SetPassive(false);
    ASSERT_TRUE(ftp.Connect(kDevice));
    ASSERT_TRUE(ftp.ChDir("/d:"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ftp.BeginUpload("NEVER.TXT"));
    EXPECT_LT(SecondsSince(start), 4.0);
    EXPECT_FALSE(ftp.Write("x", 1));
    EXPECT_FALSE(ftp.FinishTransfer());
    EXPECT_FALSE(ftp.IsUsable());
}

// --- A host that went away ---------------------------------------------------

// No host of the LAN has this address (see vmlan::GoneHost): a connect on a
// blocking socket waits out the system's own limit (about two minutes) here.
const char kGoneHost[] = "198.18.0.77";
constexpr int kFtpPort = 21;
// The client's own bound (kConnectSeconds in ftp/ftp_client.cpp).
constexpr double kConnectBoundSeconds = 10;
// A cancel or the window closing ends the connect within this.
constexpr double kPromptSeconds = 0.5;

class GoneHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gone_.ok()) << "no neighbour entry for " << kGoneHost; }
    vmlan::GoneHost gone_{kGoneHost};
};

// How a connect to the gone host is ended: by its own deadline, by a cancel
// from another thread, or by the window closing.
enum class Stop { Deadline, Cancel, WindowClosing };

struct GoneCase {
    const char* name;
    long timeoutSeconds;  // 0: the client's own bound
    Stop stop;
    FtpFailure failure;
};

TEST_F(GoneHost, ConnectEndsAtItsDeadlineOrAtOnceOnCancel) {
    const GoneCase cases[] = {
        {"SetTimeout(2) bounds the connect", 2, Stop::Deadline, FtpFailure::TimedOut},
        {"a cancel from another thread", 0, Stop::Cancel, FtpFailure::Cancelled},
        {"the window closing", 0, Stop::WindowClosing, FtpFailure::Cancelled},
    };
    for (const GoneCase& row : cases) {
        SCOPED_TRACE(row.name);
        CancelToken token;
        CancelScope scope(token);
        std::atomic<double> stoppedAt{-1};
        const auto start = std::chrono::steady_clock::now();
        std::thread stopper;
        if (row.stop != Stop::Deadline) {
            stopper = std::thread([&] {
                if (!gone_.WaitConnectUnderWay(kFtpPort, 5)) return;
                stoppedAt = SecondsSince(start);
                if (row.stop == Stop::Cancel)
                    token.Cancel();
                else
                    NetworkOperation::RequestShutdown();
            });
        }
        FtpClient ftp;
        if (row.timeoutSeconds > 0) ftp.SetTimeout(row.timeoutSeconds);
        const FtpReplyResult connected = ftp.Connect(kGoneHost);
        const double elapsed = SecondsSince(start);
        if (stopper.joinable()) stopper.join();
        NetworkOperation::ClearShutdown();
        std::printf("connect to a host that went away, %s: %.3f s\n", row.name, elapsed);
        EXPECT_FALSE(connected);
        EXPECT_FALSE(ftp.IsUsable());
        EXPECT_EQ(connected.failure, row.failure);
        if (row.stop == Stop::Deadline) {
            EXPECT_GE(elapsed, row.timeoutSeconds - 0.1);
            EXPECT_LT(elapsed, row.timeoutSeconds + 1.0);
        } else {
            ASSERT_GE(stoppedAt.load(), 0) << "no connect to " << kGoneHost << " seen under way";
            std::printf("  ended %.3f s after the %s\n", elapsed - stoppedAt.load(),
                        row.stop == Stop::Cancel ? "cancel" : "close request");
            EXPECT_LT(elapsed - stoppedAt.load(), kPromptSeconds);
        }
    }
}

// The CHIP.INI save logs in without a probe (the connection test has just
// found the server): a device gone since then costs the client's connect
// bound, not the system's two minutes.
TEST_F(GoneHost, ChipIniSaveFailsWithinTheConnectBound) {
    const auto start = std::chrono::steady_clock::now();
    std::string previous;
    const ChipIniSaveResult result =
        ReplaceChipIni(FactoryAccess(kGoneHost), "[DEVICE]\r\nNAME=Gone\r\n", &previous);
    const double elapsed = SecondsSince(start);
    std::printf("CHIP.INI save to a host that went away: %.3f s\n", elapsed);
    EXPECT_EQ(result, ChipIniSaveResult::ConnectionFailed);
    EXPECT_GE(elapsed, kConnectBoundSeconds - 0.1);
    EXPECT_LT(elapsed, kConnectBoundSeconds + 2.0);
}

// --- Accepting in active mode -------------------------------------------------

// The listening socket is non-blocking: with nothing waiting, an accept
// returns at once instead of waiting for the next connection.
TEST(FtpClient, AcceptWithNothingWaitingReturnsAtOnce) {
    std::uint32_t address = 0;
    ASSERT_TRUE(platform::ParseIPv4(vmlan::WorkstationAddress().c_str(), &address));
    platform::ScopedSocket listener(platform::OpenTcpSocket());
    ASSERT_NE(listener.get(), platform::kInvalidSocket);
    ASSERT_TRUE(platform::SetNonBlocking(listener.get()));
    ASSERT_TRUE(platform::Listen(listener.get(), address, 0, 1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::Accept(listener.get(), nullptr), platform::kInvalidSocket);
    EXPECT_EQ(platform::LastError(), platform::kErrWouldBlock);
    EXPECT_LT(SecondsSince(start), 0.1);
}

// The server's data connection makes the listener readable and is reset
// before the client takes it. Depending on the system the accept finds a dead
// connection (Linux) or none at all (Windows drops it from the queue, and a
// blocking accept would wait there for good): the listing fails either way,
// within the connect-back bound, and the connection is not used again.
TEST(FtpClient, ActiveDataConnectionResetBeforeTheAcceptFailsWithinTheBound) {
    Scoped reset(kDeviceName, {{"ftp_active_150_first", "true"}, {"ftp_active_reset", "true"}});
    FtpClient ftp;
    ftp.SetUser("ftp");
    ftp.SetPassword("qvk");
    ftp.SetTimeout(2);
    ftp.SetPassive(false);
    ASSERT_TRUE(ftp.Connect(kDevice));
    ASSERT_TRUE(ftp.ChDir("/d:"));
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    const auto start = std::chrono::steady_clock::now();
    wxArrayString lines;
    EXPECT_FALSE(ftp.GetList(lines));
    const double elapsed = SecondsSince(start);
    std::printf("active listing with its data connection reset: %.3f s\n", elapsed);
    EXPECT_LT(elapsed, 4.0);
    EXPECT_FALSE(ftp.IsUsable());
    const std::vector<std::string> resets = vmlan::LogEvents(kDeviceName, "ftp_active_reset", mark);
    ASSERT_EQ(resets.size(), 1u) << "the simulator reset no data connection";
    EXPECT_EQ(vmlan::JsonString(resets[0], "error"), "") << resets[0];
}

}  // namespace
