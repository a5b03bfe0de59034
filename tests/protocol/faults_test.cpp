// Faults on the wire against the simulator: a device whose link goes down in
// the middle of the connection test, a reset during the log-in, a shell that
// goes silent or trickles one byte a second, FTP replies 421 and 550 where
// success is expected, data connections dropped halfway, garbage and long
// datagrams during the search and command 5, and a hundred devices answering
// one search. Each time: the call ends within its bounds, reports the failure,
// and nothing is lost.
//   victim  198.18.0.10  FTP with drives A, B, D and a 300000-byte d:/DATA.BIN
//   slow    198.18.0.11  shell faults
//   crowd   198.18.0.12  search answers only (shell and FTP off)
#include "core/workbench.h"
#include "config/chip_ini.h"
#include "config/chip_ini_transfer.h"
#include "config/network_config.h"
#include "ftp/ftp_client.h"
#include "ftp/ftp_transfer.h"
#include "search/device_search.h"
#include "session/connection_check.h"
#include "session/session.h"
#include "tests/support/files.h"
#include "tests/support/lan_checks.h"
#include "tests/support/stopwatch.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>

#include <wx/file.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {
// What the window would keep; these tests have none.
Workbench site;
}  // namespace

namespace {

const char kVictim[] = "victim";
const char kSlow[] = "slow";
const char kCrowd[] = "crowd";
constexpr std::int32_t kVictimSerial = 0x10;
constexpr std::int32_t kCrowdSerial = 0x1000;
constexpr std::size_t kDataSize = 300000;

using Keys = std::vector<std::pair<std::string, std::string>>;

// Device keys changed for one block; the test stops when the simulator did
// not take them.
wxString Address(const char* device) { return wxString(vmlan::DeviceIp(device)); }

std::string DeviceFile(const char* device, const std::string& relative) {
    return vmlan::HostPath(vmlan::StateDir() + "/fs/" + device + "/" + relative);
}

std::string ChipIniOnDevice() { return ReadFile(DeviceFile(kVictim, "a:/CHIP.INI")); }

// Puts the device's CHIP.INI back as it was when the block ends.
class KeepChipIni {
public:
    KeepChipIni() : original_(ChipIniOnDevice()) {}
    ~KeepChipIni() {
        std::ofstream(DeviceFile(kVictim, "a:/CHIP.INI"), std::ios::binary) << original_;
    }
    const std::string& Original() const { return original_; }

private:
    std::string original_;
};

std::size_t Commands(const char* device, std::size_t from, const std::string& cmd) {
    std::size_t n = 0;
    for (const std::string& line : vmlan::LogEvents(device, "ftp_cmd", from))
        if (vmlan::JsonString(line, "cmd") == cmd) ++n;
    return n;
}

// The record the connection test leaves for the victim: CHIP.INI loaded over
// FTP as the test does, keys read, the search's values.
DeviceInfo LoadedVictim() {
    DeviceInfo device;
    device.serial = kVictimSerial;
    device.ipAddress = device.contactAddress = Address(kVictim);
    device.netmask = "255.255.255.0";
    device.gateway = "198.18.0.254";
    device.extendedField9 = "pw9";
    FtpClient ftp;
    ftp.SetUser(kFactoryFtpUser);
    ftp.SetPassword(kFactoryFtpPassword);
    if (ftp.Connect(device.ipAddress)) {
        LoadChipIni(ftp, device);
        ftp.Close();
    }
    if (!device.chipIniText.empty()) ReadChipIniKeys(device);
    return device;
}

// An FTP connection as the file tree opens it for a site set to active mode
// (the path a connect-back fault can reach), in /d:.
bool OpenTreeConnection(FtpClient& ftp) {
    ftp.SetUser(kFactoryFtpUser);
    ftp.SetPassword(kFactoryFtpPassword);
    if (!ftp.Connect(Address(kVictim))) return false;
    ftp.SetPassive(false);
    return ftp.ChDir("/d:").ok;
}

// A local file for a transfer, removed at the end of the block.
class LocalFile {
public:
    explicit LocalFile(const std::string& content = "") {
        char name[] = "/tmp/varimesh-faults-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~LocalFile() { std::remove(path_.c_str()); }
    wxString Path() const { return wxString(path_); }
    std::string Content() const { return ReadFile(path_); }

private:
    std::string path_;
};

// A JSON list of `count` copies of a text.
std::string JsonList(const std::string& text, std::size_t count) {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + vmlan::JsonQuote(text);
    return list + "]";
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vmlan::Active()) << "run through tests/lan/lan"; }
};

}  // namespace

// --- search and command 5 -------------------------------------------------------

// Three hundred answers come at once: the search listens for its fixed time
// and lists every one of them, the connection test then runs over all of it
// (a full refresh cycle: LeakSanitizer checks it at exit in the sanitizer
// build), and the progress moves k * 80 / n as they finish. All of them
// share one address, so they are tested one after the other.
TEST_F(Faults, ThreeHundredDevicesAnswerOneSearch) {
    // Only the crowd answers; its 300 answers name the workstation, where
    // ports 21 and 23 are closed, so each test is over at once.
    constexpr std::size_t kAnswers = 300;
    Scoped quietVictim(kVictim, {{"search_reply", "false"}});
    Scoped quietSlow(kSlow, {{"search_reply", "false"}});
    Scoped crowd(kCrowd, {{"search_clones", std::to_string(kAnswers - 1)},
                          {"ip", vmlan::JsonQuote(vmlan::WorkstationAddress())}});
    const std::size_t mark = vmlan::LogSize(kCrowd);
    Stopwatch search;
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_LT(search.Seconds(), 5.0);
    EXPECT_EQ(vmlan::LogEvents(kCrowd, "udp_send", mark).size(), kAnswers);
    std::printf("%zu answers: %zu read in %.2f s\n", kAnswers, site.devices.Count(), search.Seconds());
    EXPECT_EQ(site.devices.Count(), kAnswers) << "every answer is listed";
    std::int32_t previous = 0;
    for (const DeviceInfo& device : site.devices) {
        EXPECT_GE(device.serial, kCrowdSerial);
        EXPECT_LT(device.serial, kCrowdSerial + static_cast<std::int32_t>(kAnswers));
        EXPECT_GT(device.serial, previous) << "registry in serial order";
        previous = device.serial;
    }
    EXPECT_EQ(site.selectedSerial, site.devices.begin()->serial);

    struct Sink : ProgressSink {
        void DevicesTested(int value, unsigned, unsigned) override { values.push_back(value); }
        std::vector<int> values;
    } sink;
    Stopwatch test;
    TestAllDevices(site.devices, FactoryLogIns(), 0, &sink);
    EXPECT_LT(test.Seconds(), 30.0);
    ASSERT_EQ(sink.values.size(), site.devices.Count() + 1);
    EXPECT_EQ(sink.values.front(), 20);
    EXPECT_EQ(sink.values.back(), 100);
    EXPECT_TRUE(std::is_sorted(sink.values.begin(), sink.values.end()));
    for (const DeviceInfo& device : site.devices) {
        EXPECT_FALSE(device.ftpReachable);
        EXPECT_TRUE(device.sessionFailed);
    }
}

// A flood of junk before the answers: the search still ends on time, no junk
// becomes a device, and every real device is listed (junk does not use up
// the listening, and the socket has room for the burst).
TEST_F(Faults, GarbageFloodDuringTheSearch) {
    Scoped flood(kVictim, {{"garbage_datagrams", JsonList("junk 1 2 3", 2000)}});
    Stopwatch watch;
    EXPECT_EQ(SearchDevices(site), SearchResult::Done);
    EXPECT_LT(watch.Seconds(), 5.0);
    std::vector<std::int32_t> serials;
    for (const DeviceInfo& device : site.devices) serials.push_back(device.serial);
    EXPECT_EQ(serials, (std::vector<std::int32_t>{kVictimSerial, 0x20, kCrowdSerial}));
}

// Garbage before the reply is read and dropped: neither 150 nor 1200 stray
// datagrams, nor one longer than 1500 bytes, keep the reply from being
// taken. Never longer than the ten seconds.
TEST_F(Faults, GarbageAndLongDatagramsDuringCommandFive) {
    DeviceInfo device;
    device.serial = kVictimSerial;
    device.extendedField9 = "pw9";
    device.ipAddress = Address(kVictim);  // the same settings: nothing moves
    device.netmask = "255.255.255.0";
    device.gateway = "198.18.0.254";
    const struct {
        const char* name;
        std::string garbage;
        std::vector<NetworkConfigResult> results;
    } rows[] = {
        {"150 garbage datagrams, then the reply", JsonList("10 4 1", 150),
         {NetworkConfigResult::Taken}},
        {"1200 garbage datagrams, then the reply", JsonList("junk", 1200),
         {NetworkConfigResult::Taken}},
        {"a 1600-byte datagram before the reply", JsonList(std::string(1600, 'x'), 1),
         {NetworkConfigResult::Taken}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scoped flood(kVictim, {{"cmd5_garbage_datagrams", row.garbage}});
        Stopwatch watch;
        const NetworkConfigResult result = SendNetworkConfig(device);
        std::printf("command 5, %s: %s after %.2f s\n", row.name, ToString(result),
                    watch.Seconds());
        EXPECT_NE(std::find(row.results.begin(), row.results.end(), result), row.results.end())
            << result;
        EXPECT_LT(watch.Seconds(), 12.0);
    }
}

// --- connection test and shell ----------------------------------------------------

// The link goes down when the statistics query is sent and comes back eight
// seconds later: that query waits out the session timeout, the device counts
// as not answering from then on (no further query), and what was read before
// stays in the record.
TEST_F(Faults, LinkDownInTheMiddleOfTheConnectionTest) {
    KeepChipIni keep;
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    ASSERT_NE(site.devices.Find(kVictimSerial), nullptr);
    Scoped linkDown(kVictim, {{"link_down_on", "[\"msg stats0\"]"}, {"link_down_seconds", "8"}});
    const std::size_t mark = vmlan::LogSize(kVictim);
    Stopwatch watch;
    TestDevice(site.devices, FactoryLogIns(), kVictimSerial);
    const double seconds = watch.Seconds();
    std::printf("connection test with the link down for 8 s: %.1f s\n", seconds);
    EXPECT_LT(seconds, kSessionTimeoutSeconds + 30);
    EXPECT_NE(vmlan::WaitLog(kVictim, "link_down", "", mark), "");

    const DeviceInfo* record = site.devices.Find(kVictimSerial);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->ftpReachable);
    EXPECT_TRUE(record->chipIniLoaded);
    EXPECT_FALSE(record->sessionFailed);
    EXPECT_TRUE(record->ftpTestOk);
    EXPECT_EQ(record->rxCount, -1) << "the query the link went down on";
    EXPECT_TRUE(record->versionText.empty()) << "not asked after the time-out";
    EXPECT_TRUE(record->rtosVersion.empty());
    EXPECT_EQ(record->bootFileSearch.result, BootFileResult::ConnectionFailed);
    std::vector<std::string> commands;
    for (const std::string& line : vmlan::LogEvents(kVictim, "shell_line", mark))
        if (vmlan::JsonString(line, "phase") == "command")
            commands.push_back(vmlan::JsonString(line, "line"));
    EXPECT_EQ(commands, (std::vector<std::string>{"msg tstftp", "msg stats0"}));
    EXPECT_EQ(ChipIniOnDevice(), keep.Original());
    ASSERT_TRUE(vmlan::WaitDeviceReady(kVictim, 20));
}

// A reset (RST) in the middle of the log-in ends it at once with the code of
// that step, not after a time-out.
TEST_F(Faults, ConnectionResetDuringTheLogIn) {
    const struct {
        const char* phase;
        SessionResult code;
    } rows[] = {{"user", SessionResult::UserRefused},
                {"password", SessionResult::PasswordEchoNotRead}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.phase);
        Scoped reset(kSlow, {{"shell_reset_at", vmlan::JsonQuote(row.phase)}});
        const std::size_t mark = vmlan::LogSize(kSlow);
        Stopwatch watch;
        ShellConnection shell;
        EXPECT_EQ(SessionLogIn(shell, FactoryAccess(Address(kSlow))), row.code);
        EXPECT_LT(watch.Seconds(), 5.0);
        EXPECT_NE(vmlan::WaitLog(kSlow, "shell_reset", row.phase, mark), "");
    }
}

// The shell logs in and then says nothing: the first query of the connection
// test ends at the session timeout and the device counts as not answering,
// so the other four are not sent; the log-in result stays.
TEST_F(Faults, ShellSilentAfterTheLogIn) {
    ASSERT_EQ(SearchDevices(site), SearchResult::Done);
    ASSERT_NE(site.devices.Find(0x20), nullptr);
    Scoped silent(kSlow, {{"shell", "\"silent_after_login\""}});
    Stopwatch watch;
    TestDevice(site.devices, FactoryLogIns(), 0x20);
    const double seconds = watch.Seconds();
    std::printf("connection test of a shell silent after the log-in: %.1f s\n", seconds);
    EXPECT_LT(seconds, kSessionTimeoutSeconds + 10);
    const DeviceInfo* record = site.devices.Find(0x20);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->sessionFailed);
    EXPECT_FALSE(record->ftpTestOk);
    EXPECT_EQ(record->rxCount, -1);
    EXPECT_TRUE(record->versionText.empty());
    EXPECT_TRUE(record->rtosVersion.empty());
    EXPECT_EQ(record->bootFileSearch.result, BootFileResult::ConnectionFailed);
}

// A trickling shell: a log-in whose words each arrive within the session
// timeout still succeeds, although the whole log-in (50 bytes at two a
// second) takes longer than that timeout; a word that keeps trickling past it
// (one byte a second) ends the log-in as a time-out then, instead of holding
// the program as long as the bytes come.
TEST_F(Faults, ShellSendingOneBytePerSecond) {
    {
        Scoped trickle(kSlow, {{"shell_byte_delay_ms", "500"},
                               {"shell_greeting", "\"Username:\\r\\n\""}});
        Stopwatch watch;
        ShellConnection shell;
        EXPECT_EQ(SessionLogIn(shell, FactoryAccess(Address(kSlow))), SessionResult::Ok);
        std::printf("log-in at two bytes a second: %.1f s\n", watch.Seconds());
        EXPECT_GT(watch.Seconds(), kSessionTimeoutSeconds);
        EXPECT_LT(watch.Seconds(), 60.0);
    }
    {
        Scoped trickle(kSlow, {{"shell_byte_delay_ms", "1000"},
                               {"shell_greeting", vmlan::JsonQuote(std::string(40, 'x') +
                                                                   " Username:\r\n")}});
        Stopwatch watch;
        ShellConnection shell;
        EXPECT_EQ(SessionLogIn(shell, FactoryAccess(Address(kSlow))), SessionResult::TimedOut);
        EXPECT_LT(watch.Seconds(), kSessionTimeoutSeconds + 5);
        EXPECT_GT(watch.Seconds(), kSessionTimeoutSeconds - 2);
    }
}

// --- FTP ----------------------------------------------------------------------

// 421 (the server closes) and 550 where the program expects success: the
// CHIP.INI is not loaded and so not offered for editing, or not saved and
// left on the device as it was.
TEST_F(Faults, FtpRefusalsAroundChipIni) {
    KeepChipIni keep;
    DeviceInfo loaded = LoadedVictim();
    ASSERT_TRUE(loaded.chipIniLoaded);
    loaded.iniDeviceName = "Renamed";
    const std::string k421 = "\"421 Service not available, closing control connection.\"";
    const std::string k550 = "\"550 Permission denied.\"";
    const struct {
        const char* name;
        std::string replies;
        bool loads;
        ChipIniSaveResult saveResult;
    } rows[] = {
        {"RETR and STOR answered 550", "{\"RETR\": " + k550 + ", \"STOR\": " + k550 + "}", false,
         ChipIniSaveResult::NotWritten},
        {"RETR and STOR answered 421", "{\"RETR\": " + k421 + ", \"STOR\": " + k421 + "}", false,
         ChipIniSaveResult::NotWritten},
        {"CWD answered 421", "{\"CWD\": " + k421 + "}", false, ChipIniSaveResult::NotWritten},
        {"PASS answered 421", "{\"PASS\": " + k421 + "}", false,
         ChipIniSaveResult::ConnectionFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scoped refusing(kVictim, {{"ftp_replies", row.replies}});
        Stopwatch watch;
        const DeviceInfo reloaded = LoadedVictim();
        EXPECT_EQ(reloaded.chipIniLoaded, row.loads);
        EXPECT_TRUE(reloaded.chipIniText.empty());
        EXPECT_EQ(SaveChipIni(loaded, ContactAccess(loaded)), row.saveResult);
        EXPECT_EQ(ChipIniOnDevice(), keep.Original());
        EXPECT_LT(watch.Seconds(), 10.0);
    }
}

// The same replies on the transfers of the file pages: nothing is reported
// as done, and no file of that name appears on the device.
TEST_F(Faults, FtpRefusalsOfTransfers) {
    const std::string k421 = "\"421 Service not available, closing control connection.\"";
    const std::string k550 = "\"550 No such file or directory.\"";
    for (const std::string& reply : {k421, k550}) {
        SCOPED_TRACE(reply);
        Scoped refusing(kVictim, {{"ftp_replies", "{\"RETR\": " + reply + ", \"STOR\": " + reply + "}"}});
        {
            FtpClient ftp;
            ASSERT_TRUE(OpenTreeConnection(ftp));
            LocalFile local;
            wxFile out(local.Path(), wxFile::write);
            EXPECT_EQ(ReceiveFile(ftp, "DATA.BIN", out, TransferHooks()).result,
                      TransferResult::NoStream);
        }
        {
            FtpClient ftp;
            ASSERT_TRUE(OpenTreeConnection(ftp));
            LocalFile local("refused upload");
            wxFile in(local.Path(), wxFile::read);
            EXPECT_EQ(SendFile(ftp, "REFUSED.TXT", in, TransferHooks()).result,
                      TransferResult::NoStream);
            EXPECT_FALSE(wxFileExists(DeviceFile(kVictim, "d:/REFUSED.TXT")));
        }
    }
}

// The data connection dropped halfway (the server keeps what came and
// replies 426): a download or upload is never reported as done.
TEST_F(Faults, DataConnectionDroppedHalfwayThroughATransfer) {
    {
        Scoped cut(kVictim, {{"ftp_break_retr_after", "100000"}});
        FtpClient ftp;
        ASSERT_TRUE(OpenTreeConnection(ftp));
        LocalFile local;
        wxFile out(local.Path(), wxFile::write);
        const FileTransferResult received = ReceiveFile(ftp, "DATA.BIN", out, TransferHooks());
        EXPECT_EQ(received.result, TransferResult::Broken);
        EXPECT_NE(received.failure, FtpFailure::None) << "the result says why";
        EXPECT_FALSE(ftp.IsUsable());
    }
    {
        Scoped cut(kVictim, {{"ftp_break_stor_after", "100000"}});
        const std::size_t mark = vmlan::LogSize(kVictim);
        FtpClient ftp;
        ASSERT_TRUE(OpenTreeConnection(ftp));
        LocalFile local(Pattern(kDataSize));
        wxFile in(local.Path(), wxFile::read);
        const FileTransferResult sent = SendFile(ftp, "CUT.BIN", in, TransferHooks());
        EXPECT_EQ(sent.result, TransferResult::Broken);
        EXPECT_NE(sent.failure, FtpFailure::None) << "the result says why";
        EXPECT_NE(vmlan::WaitLog(kVictim, "ftp_stored", "\"complete\": false", mark), "");
    }
}

// A CHIP.INI upload that breaks off once is sent again on a fresh connection,
// so the device ends up with the whole new file; when both break the file the
// device had goes back; when that breaks too, the save says the device's file
// may be damaged.
TEST_F(Faults, ChipIniUploadDroppedHalfway) {
    KeepChipIni keep;
    DeviceInfo device = LoadedVictim();
    ASSERT_TRUE(device.chipIniLoaded);
    device.iniDeviceName = "Renamed";
    const wxString expected = BuildChipIniText(device);
    {
        Scoped once(kVictim, {{"ftp_break_stor_after", "100"}, {"ftp_break_times", "1"}});
        const std::size_t mark = vmlan::LogSize(kVictim);
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::Saved);
        EXPECT_EQ(Commands(kVictim, mark, "STOR"), 2u);
        EXPECT_EQ(wxString(ChipIniOnDevice().c_str(), wxConvISO8859_1), expected);
    }
    {
        // Broken twice: the original goes back, whole.
        Scoped twice(kVictim, {{"ftp_break_stor_after", "100"}, {"ftp_break_times", "2"}});
        const std::size_t mark = vmlan::LogSize(kVictim);
        device.iniDeviceName = "RenamedAgain";
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::NotWritten);
        EXPECT_EQ(Commands(kVictim, mark, "STOR"), 3u);
        EXPECT_EQ(wxString(ChipIniOnDevice().c_str(), wxConvISO8859_1), expected);
    }
    {
        Scoped always(kVictim, {{"ftp_break_stor_after", "100"}});
        const std::size_t mark = vmlan::LogSize(kVictim);
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::MayBeDamaged);
        EXPECT_EQ(Commands(kVictim, mark, "STOR"), 4u);
    }
}
