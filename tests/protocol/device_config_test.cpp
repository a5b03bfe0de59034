// CHIP.INI over FTP and command 5 over UDP against simulated devices: load and
// save with their traffic, transfers broken halfway in both directions, the
// save result codes, the command-5 request on the wire and its outcomes.
#include "config/chip_ini.h"
#include "config/chip_ini_transfer.h"
#include "config/network_config.h"
#include "core/session_log.h"
#include "ftp/ftp_client.h"
#include "tests/support/files.h"
#include "tests/support/lan_checks.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const auto* const kInLan = ::testing::AddGlobalTestEnvironment(new InVirtualLan);

const wxString kDevice = "198.18.0.20";
const char kDeviceName[] = "cfg";
const char kOtherName[] = "other";
constexpr std::int32_t kSerial = 0x30;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using Keys = std::vector<std::pair<std::string, std::string>>;

std::string ChipIniPath() {
    return vmlan::HostPath(vmlan::StateDir() + "/fs/" + kDeviceName + "/a:/CHIP.INI");
}

// Device keys changed for one block; the test stops when the simulator did
// not take them.
std::size_t CountCommands(std::size_t from, const std::string& cmd, const char* arg = nullptr) {
    return vmlan::CountFtpCommands(kDeviceName, from, cmd, arg);
}

// Puts the device's file back as it was when the block ends.
class KeepChipIni {
public:
    KeepChipIni() : original_(ReadFile(ChipIniPath())) {}
    ~KeepChipIni() { std::ofstream(ChipIniPath(), std::ios::binary) << original_; }
    const std::string& Original() const { return original_; }

private:
    std::string original_;
};

// What the connection test does around LoadChipIni: log in, load, close,
// then read the keys; the search values come with the record.
DeviceInfo LoadedDevice() {
    DeviceInfo device;
    device.serial = kSerial;
    device.ipAddress = device.contactAddress = kDevice;
    device.netmask = "255.255.255.0";
    device.gateway = "198.18.0.254";
    device.extendedField9 = "pw9";
    FtpClient ftp;
    ftp.SetUser(kFactoryFtpUser);
    ftp.SetPassword(kFactoryFtpPassword);
    EXPECT_TRUE(ftp.Connect(kDevice));
    LoadChipIni(ftp, device);
    ftp.Close();
    ReadChipIniKeys(device);
    return device;
}

std::string Bytes(const wxString& text) { return std::string(text.mb_str(wxConvISO8859_1)); }

TEST(ChipIniOverFtp, LoadEditAndSaveKeepEveryOtherLine) {
    KeepChipIni keep;
    DeviceInfo device = LoadedDevice();
    ASSERT_TRUE(device.chipIniLoaded);
    EXPECT_EQ(device.chipIniText, ChipIniTextFromFile(keep.Original()));
    EXPECT_EQ(device.iniDeviceName, "cfg");
    EXPECT_EQ(device.iniBootFile, "D:\\JOBS\\PART 1.NC");
    EXPECT_EQ(device.iniFtpPassword, "a$b%c%");
    EXPECT_TRUE(device.driveDEnabled && device.driveZEnabled && !device.driveBEnabled);

    // The page edits the name and the address; the file goes to the address
    // at which the device still answers.
    device.iniDeviceName = "MILL2";
    device.ipAddress = "198.18.0.77";
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::Saved);
    std::string expected = keep.Original();
    expected.replace(expected.find("NAME = cfg"), 10, "NAME=MILL2");
    expected.replace(expected.find("ADDRESS=198.18.0.20"), 19, "ADDRESS=198.18.0.77");
    expected.replace(expected.find("DRIVES=zd"), 9, "DRIVES=dz");
    EXPECT_EQ(ReadFile(ChipIniPath()), expected);
    EXPECT_EQ(Bytes(BuildChipIniText(device)), expected);

    // One connection: the file as it was, the new one, and the new one read back.
    EXPECT_EQ(CountCommands(mark, "CWD", "/a:"), 1u);
    EXPECT_EQ(CountCommands(mark, "PASV"), 3u);
    EXPECT_EQ(CountCommands(mark, "PORT"), 0u);
    EXPECT_EQ(CountCommands(mark, "RETR", "CHIP.INI"), 2u);
    EXPECT_EQ(CountCommands(mark, "STOR", "CHIP.INI"), 1u);
    EXPECT_EQ(CountCommands(mark, "QUIT"), 1u);
    EXPECT_NE(vmlan::WaitLog(kDeviceName, "ftp_stored", "\"complete\": true", mark), "");
}

// A cut file must neither be offered for editing (it would be saved back cut)
// nor be reported as saved (the device would reboot with it).
TEST(ChipIniOverFtp, TransferBrokenHalfwayIsDetectedBothWays) {
    KeepChipIni keep;
    {
        Scoped cut(kDeviceName, {{"ftp_break_retr_after", "40"}});
        const DeviceInfo device = LoadedDevice();
        EXPECT_FALSE(device.chipIniLoaded);
        EXPECT_TRUE(device.chipIniText.empty());
        EXPECT_TRUE(device.iniDeviceName.empty());
    }
    DeviceInfo device = LoadedDevice();
    ASSERT_TRUE(device.chipIniLoaded);
    device.iniDeviceName = "MILL3";
    {
        // Both uploads break: the original goes back and reads back whole.
        Scoped cut(kDeviceName, {{"ftp_break_stor_after", "40"}, {"ftp_break_times", "2"}});
        const std::size_t mark = vmlan::LogSize(kDeviceName);
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::NotWritten);
        EXPECT_NE(vmlan::WaitLog(kDeviceName, "ftp_stored", "\"complete\": false", mark), "");
        EXPECT_EQ(CountCommands(mark, "STOR", "CHIP.INI"), 3u);
        EXPECT_EQ(ReadFile(ChipIniPath()), keep.Original());
    }
    {
        // Nothing gets through, the original neither: the device's file is
        // cut, and the result says so instead of "not written".
        Scoped cut(kDeviceName, {{"ftp_break_stor_after", "40"}});
        std::string previous;
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device), &previous),
                  ChipIniSaveResult::MayBeDamaged);
        EXPECT_EQ(previous, keep.Original());
        EXPECT_NE(ReadFile(ChipIniPath()), keep.Original());
    }
    // Once the device takes uploads again, the kept bytes put it right.
    EXPECT_EQ(PutBackChipIni(FactoryAccess(kDevice), keep.Original()), ChipIniSaveResult::Saved);
    EXPECT_EQ(ReadFile(ChipIniPath()), keep.Original());
}

// The device confirms the upload (226) but stores something else: the
// read-back catches it and the original goes back.
TEST(ChipIniOverFtp, AReadBackThatDiffersPutsTheOriginalBack) {
    KeepChipIni keep;
    DeviceInfo device = LoadedDevice();
    ASSERT_TRUE(device.chipIniLoaded);
    device.iniDeviceName = "MILL4";
    {
        Scoped wrong(kDeviceName, {{"ftp_stor_corrupt_at", "30"}, {"ftp_stor_corrupt_times", "1"}});
        const std::size_t mark = vmlan::LogSize(kDeviceName);
        std::string previous;
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device), &previous),
                  ChipIniSaveResult::ReadBackDiffered);
        EXPECT_EQ(previous, keep.Original());
        EXPECT_NE(vmlan::WaitLog(kDeviceName, "ftp_corrupted", "", mark), "");
        EXPECT_EQ(CountCommands(mark, "STOR", "CHIP.INI"), 2u) << "the new file once, the original";
        EXPECT_EQ(ReadFile(ChipIniPath()), keep.Original());
    }
    {
        Scoped wrong(kDeviceName, {{"ftp_stor_corrupt_at", "30"}});
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::MayBeDamaged);
    }
    // A put-back of a file the device already holds writes nothing.
    EXPECT_EQ(PutBackChipIni(FactoryAccess(kDevice), keep.Original()), ChipIniSaveResult::Saved);
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    EXPECT_EQ(PutBackChipIni(FactoryAccess(kDevice), keep.Original()), ChipIniSaveResult::Saved);
    EXPECT_EQ(CountCommands(mark, "STOR"), 0u);
    EXPECT_EQ(ReadFile(ChipIniPath()), keep.Original());
}

// The caller keeps a copy of the device's file before anything is written;
// when it cannot, nothing is written.
TEST(ChipIniOverFtp, TheDevicesFileIsHandedOverBeforeTheWrite) {
    KeepChipIni keep;
    DeviceInfo device = LoadedDevice();
    device.iniDeviceName = "MILL5";
    std::string kept;
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    EXPECT_EQ(SaveChipIni(device, ContactAccess(device), nullptr,
                          [&kept](const std::string& previous) {
                              kept = previous;
                              return false;
                          }),
              ChipIniSaveResult::NotKept);
    EXPECT_EQ(kept, keep.Original());
    EXPECT_EQ(CountCommands(mark, "STOR"), 0u);
    EXPECT_EQ(ReadFile(ChipIniPath()), keep.Original());
}

TEST(ChipIniOverFtp, SaveResultCodes) {
    KeepChipIni keep;
    DeviceInfo device = LoadedDevice();
    ASSERT_TRUE(device.chipIniLoaded);
    {
        Scoped refuse(kDeviceName, {{"ftp_login", "\"refuse\""}});
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::ConnectionFailed);
    }
    {
        Scoped noDriveA(kDeviceName, {{"drives", "[\"d\"]"}});
        EXPECT_EQ(SaveChipIni(device, ContactAccess(device)), ChipIniSaveResult::NotWritten);
    }
    EXPECT_EQ(ReadFile(ChipIniPath()), keep.Original());

    // A file of zero bytes is loaded (its controls are offered) but never
    // saved: nothing connects.
    std::ofstream(ChipIniPath(), std::ios::binary | std::ios::trunc).close();
    DeviceInfo empty = LoadedDevice();
    EXPECT_TRUE(empty.chipIniLoaded);
    EXPECT_TRUE(empty.chipIniText.empty());
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    EXPECT_EQ(SaveChipIni(empty, ContactAccess(empty)), ChipIniSaveResult::NothingLoaded);
    EXPECT_TRUE(vmlan::LogEvents(kDeviceName, "tcp_accept", mark).empty());
}

DeviceInfo Command5Device() {
    DeviceInfo device;
    device.serial = kSerial;
    device.extendedField9 = "pw9";
    device.dhcp = false;
    device.ipAddress = "198.18.0.77";
    device.netmask = "255.255.255.0";
    device.gateway = "198.18.0.254";
    return device;
}

TEST(NetworkConfigInLan, RequestOnTheWireAndOutcomes) {
    {
        const std::size_t mark = vmlan::LogSize(kDeviceName);
        EXPECT_EQ(SendNetworkConfig(Command5Device()), NetworkConfigResult::Taken);
        const std::vector<std::string> received = vmlan::LogEvents(kDeviceName, "udp_recv", mark);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(vmlan::JsonString(received[0], "kind"), "cmd5");
        EXPECT_EQ(vmlan::JsonString(received[0], "text"),
                  std::string("pw9 5 0 198.18.0.77 255.255.255.0 198.18.0.254\0", 47));
    }
    struct Row {
        const char* label;
        Keys device;
        Keys other;
        NetworkConfigResult expected;
    };
    using R = NetworkConfigResult;
    const std::string exact = "30 5 1" + std::string(1494, ' ');
    const std::string tooLong = "31 5 1" + std::string(1600, ' ');
    const Row rows[] = {
        {"refused", {{"cmd5_outcome", "-1"}}, {}, R::Refused},
        {"change failed", {{"cmd5_outcome", "0"}}, {}, R::ChangeFailed},
        {"outcome 2 ignored, then no reply", {{"cmd5_raw", "\"30 5 2\""}}, {}, R::NoReply},
        // Another serial's "taken" is no reply to skip: that device moved too.
        {"another device that took it too ends it, whatever the device said",
         {{"cmd5_outcome", "-1"}, {"cmd5_delay_ms", "300"}},
         {{"cmd5_match", "\"any\""}, {"cmd5_outcome", "1"}, {"cmd5_apply", "false"}},
         R::OtherDevicesAnswered},
        {"another device that refused it first is passed over",
         {{"cmd5_outcome", "-1"}, {"cmd5_delay_ms", "300"}},
         {{"cmd5_match", "\"any\""}, {"cmd5_outcome", "-1"}}, R::Refused},
        {"a reply of exactly 1500 bytes is read whole", {{"cmd5_raw", "\"" + exact + "\""}}, {},
         R::Taken},
        {"a longer datagram is dropped and the reply after it taken",
         {{"cmd5_delay_ms", "300"}},
         {{"cmd5_match", "\"any\""}, {"cmd5_raw", "\"" + tooLong + "\""}}, R::Taken},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Scoped device(kDeviceName, row.device);
        std::unique_ptr<Scoped> other;
        if (!row.other.empty()) other.reset(new Scoped(kOtherName, row.other));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(SendNetworkConfig(Command5Device()), row.expected);
        // Only the row without a valid reply waits out the ten seconds.
        if (row.expected == NetworkConfigResult::NoReply) {
            EXPECT_GE(SecondsSince(start), 9.0);
            EXPECT_LT(SecondsSince(start), 15.0);
        } else {
            EXPECT_LT(SecondsSince(start), 5.0);
        }
    }
}

// Values that would move the words the device reads are refused (UnusableInput)
// before anything is sent; so is serial 0. (Here and not in the unit tests: a
// regression would broadcast.)
TEST(NetworkConfigInLan, UnusableValuesAreNotSent) {
    struct Row {
        const char* label;
        std::function<void(DeviceInfo&)> edit;
    };
    const Row rows[] = {
        {"serial 0", [](DeviceInfo& d) { d.serial = 0; }},
        {"blank inside the address", [](DeviceInfo& d) { d.ipAddress = "198.18.0.77 0"; }},
        {"tab inside the netmask", [](DeviceInfo& d) { d.netmask = "255.255\t.255.0"; }},
        {"blank inside the first word", [](DeviceInfo& d) { d.extendedField9 = "pw 9"; }},
        {"CR in the gateway", [](DeviceInfo& d) { d.gateway = "198.18.0.254\r"; }},
        {"LF in the first word", [](DeviceInfo& d) { d.extendedField9 = "pw9\n"; }},
        {"NUL in the address", [](DeviceInfo& d) { d.ipAddress = wxString("198.18\0.0.77", 13); }},
    };
    const std::size_t mark = vmlan::LogSize(kDeviceName);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        DeviceInfo device = Command5Device();
        row.edit(device);
        EXPECT_EQ(SendNetworkConfig(device), NetworkConfigResult::UnusableInput);
    }
    // Surrounding blanks do not move any word: sent.
    DeviceInfo padded = Command5Device();
    padded.ipAddress = " 198.18.0.77 ";
    EXPECT_EQ(SendNetworkConfig(padded), NetworkConfigResult::Taken);
    EXPECT_EQ(vmlan::LogEvents(kDeviceName, "udp_recv", mark).size(), 1u);
}

// The request names no serial: every device with the same ninth word of its
// second text takes it, devices without a second text all share the empty
// word. The simulators apply it so, as the devices do: what each received and
// whether it took the settings is in its log, and the command tells who took
// them instead of going on as if only one had.
TEST(NetworkConfigInLan, ADeviceThatTookTheSettingsTooIsTold) {
    const std::string word9 = "\"w1 w2 w3 w4 w5 w6 w7 w8 pw9 w10\"";
    const std::string otherWord = "\"w1 w2 w3 w4 w5 w6 w7 w8 zz9 w10\"";
    struct Row {
        const char* label;
        Keys device;
        Keys other;
        const char* sentWord;
        NetworkConfigResult expected;
        // Answers heard (serial, outcome), in serial order.
        std::vector<std::pair<std::int32_t, int>> answers;
        bool otherReceived;
        bool otherTook;
    };
    using R = NetworkConfigResult;
    const Row rows[] = {
        {"two devices with the same ninth word", {{"cmd5_apply", "false"}},
         {{"second_text", word9}, {"cmd5_outcome", "1"}, {"cmd5_apply", "false"}}, "pw9",
         R::OtherDevicesAnswered, {{0x30, 1}, {0x31, 1}}, true, true},
        {"two devices without a second text", {{"second_text", "null"}, {"cmd5_apply", "false"}},
         {{"cmd5_outcome", "1"}, {"cmd5_apply", "false"}}, "", R::OtherDevicesAnswered,
         {{0x30, 1}, {0x31, 1}}, true, true},
        {"the other refuses: only the device asked took them",
         {{"cmd5_apply", "false"}}, {{"second_text", word9}, {"cmd5_outcome", "-1"}}, "pw9",
         R::Taken, {{0x30, 1}, {0x31, -1}}, true, false},
        {"another word: the other one ignores it", {{"cmd5_apply", "false"}},
         {{"second_text", otherWord}, {"cmd5_outcome", "1"}}, "pw9", R::Taken, {{0x30, 1}}, true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Scoped device(kDeviceName, row.device);
        Scoped other(kOtherName, row.other);
        const std::size_t deviceMark = vmlan::LogSize(kDeviceName);
        const std::size_t otherMark = vmlan::LogSize(kOtherName);
        DeviceInfo sent = Command5Device();
        sent.extendedField9 = row.sentWord;
        sent.serialText = "30";
        // DHCP on: a simulator that takes static settings puts the address on
        // its interface at once, and two of them would hold one address.
        sent.dhcp = true;
        std::vector<NetworkConfigAnswer> answers;
        const std::vector<LogRecord> before = session_log::RecordsSince(0);
        const std::uint64_t logMark = before.empty() ? 0 : before.back().sequence;
        EXPECT_EQ(SendNetworkConfig(sent, &answers), row.expected);
        // Logged for whoever asks later which devices took what.
        std::string told;
        for (const LogRecord& record : session_log::RecordsSince(logMark)) {
            if (record.kind == LogKind::Result && record.device == "30") told += record.text;
        }
        if (row.expected == R::OtherDevicesAnswered) {
            const std::size_t by = told.find("taken by: ");
            ASSERT_NE(by, std::string::npos) << told;
            const std::string who = told.substr(by);
            EXPECT_TRUE(who == "taken by: 30, 31" || who == "taken by: 31, 30") << told;
        } else {
            EXPECT_EQ(told.find("taken by:"), std::string::npos) << told;
        }
        std::vector<std::pair<std::int32_t, int>> heard;
        for (const NetworkConfigAnswer& answer : answers)
            heard.emplace_back(answer.serial, answer.outcome);
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, row.answers);

        const std::string request = std::string(row.sentWord) +
                                    " 5 1 198.18.0.77 255.255.255.0 198.18.0.254" +
                                    std::string(1, '\0');
        const auto received = vmlan::LogEvents(kDeviceName, "udp_recv", deviceMark);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(vmlan::JsonString(received[0], "text"), request);
        EXPECT_EQ(vmlan::LogEvents(kDeviceName, "cmd5_not_kept", deviceMark).size(), 1u);
        const auto otherReceived = vmlan::LogEvents(kOtherName, "udp_recv", otherMark);
        EXPECT_EQ(otherReceived.size(), row.otherReceived ? 1u : 0u);
        // Taken, whether or not it keeps them: the answer was 1.
        const std::size_t otherTook =
            vmlan::LogEvents(kOtherName, "cmd5_not_kept", otherMark).size() +
            vmlan::LogEvents(kOtherName, "cmd5_pending", otherMark).size();
        EXPECT_EQ(otherTook, row.otherTook ? 1u : 0u);
    }
}

}  // namespace
