// What the Device Options page shows for a record: statistics text and lamp,
// FTP lamp, boot path check, baud rate, boot file field.
#include "config/device_options_rules.h"

#include <gtest/gtest.h>

namespace {

// Maps a lamp to a fixed name so EXPECT_STREQ prints readable names on a mismatch. Every state
// other than Good and Bad, NoInformation included, maps to "no information".
const char* LampName(LampState state) {
    switch (state) {
    case LampState::Good: return "good";
    case LampState::Bad: return "bad";
    default: return "no information";
    }
}

}  // namespace

// The share is errors over rx plus tx. 19 of 1000 is 1.9 %, below the 2 % mark, so the text is
// blank and the lamp good. 20 of 1000 is 2 %, shown as 20 errors and 2 percent with a bad lamp. 50
// of 600 + 400 is 5 %.
TEST(DeviceOptionsRules, StatisticsAreBlankExactlyWhenTheLampIsGreen) {
    using S = StatisticsState;
    const struct {
        const char* name;
        // A value of -1 marks a count never read. Any such count, or an unreachable FTP port,
        // gives a blank text and no information even when data moved.
        std::int32_t rx, tx, err;
        bool reachable;
        // When rx and tx are both zero the state is NothingMoved, whatever the error count or
        // reachability.
        StatisticsState state;
        std::uint32_t errors, percent;
        LampState lamp;
    } cases[] = {
        {"19 of 1000: below 2 %", 1000, 0, 19, true, S::Blank, 0, 0, LampState::Good},
        {"20 of 1000: 2 %", 1000, 0, 20, true, S::Errors, 20, 2, LampState::Bad},
        {"both directions count", 600, 400, 50, true, S::Errors, 50, 5, LampState::Bad},
        {"no errors", 12, 7, 0, true, S::Blank, 0, 0, LampState::Good},
        {"nothing moved", 0, 0, 0, true, S::NothingMoved, 0, 0, LampState::NoInformation},
        {"nothing moved, unreachable", 0, 0, 3, false, S::NothingMoved, 0, 0,
         LampState::NoInformation},
        {"never read", -1, -1, -1, false, S::Blank, 0, 0, LampState::NoInformation},
        {"error count unknown", 500, 500, -1, true, S::Blank, 0, 0, LampState::NoInformation},
        {"FTP port silent", 1000, 0, 100, false, S::Blank, 0, 0, LampState::NoInformation},
    };
    // Each case sets only the counters and reachability on a fresh record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceInfo device;
        device.rxCount = c.rx;
        device.txCount = c.tx;
        device.errorCount = c.err;
        device.ftpReachable = c.reachable;
        const StatisticsView shown = ShownStatistics(device);
        EXPECT_EQ(shown.state, c.state);
        EXPECT_EQ(shown.errors, c.errors);
        EXPECT_EQ(shown.percent, c.percent);
        EXPECT_STREQ(LampName(StatisticsLamp(device)), LampName(c.lamp));
    }
}

// A failed login gives no information even when testOk is set, and so does an unreachable device.
// Only a failed test on a reachable device is bad.
TEST(DeviceOptionsRules, FtpLampIsGreenOnlyForAPassedTestOnAReachableDevice) {
    const struct {
        bool loginFailed, testOk, reachable;
        LampState lamp;
    } cases[] = {
        {false, true, true, LampState::Good},
        {true, true, true, LampState::NoInformation},
        {false, true, false, LampState::NoInformation},
        {false, false, true, LampState::Bad},
        {false, false, false, LampState::NoInformation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "loginFailed " << c.loginFailed << " testOk "
                                        << c.testOk << " reachable " << c.reachable);
        DeviceInfo device;
        device.ftpLoginFailed = c.loginFailed;
        device.ftpTestOk = c.testOk;
        device.ftpReachable = c.reachable;
        EXPECT_STREQ(LampName(FtpLamp(device)), LampName(c.lamp));
    }
}

TEST(DeviceOptionsRules, BootPathTakesUpperCaseDosPathsOfAtMost31Characters) {
    // "D:\\PROGS\\" is nine characters; 19 A and ".NC" bring it to 31, the longest path accepted.
    const wxString path31 = "D:\\PROGS\\" + wxString('A', 19) + ".NC";
    ASSERT_EQ(path31.length(), 31u);
    // An empty path passes. Letters must be upper case; tilde, underscore, hyphen and star pass,
    // while a slash, a blank or a non-ASCII letter does not.
    const struct {
        wxString path;
        BootPathCheck result;
    } cases[] = {
        {"", BootPathCheck::Ok},
        {"D:\\PROGS\\MAIN.NC", BootPathCheck::Ok},
        {"B:~1_-*.NC", BootPathCheck::Ok},
        {path31, BootPathCheck::Ok},
        {path31 + "A", BootPathCheck::TooLong},
        {"d:\\progs\\main.nc", BootPathCheck::BadCharacters},
        {"D:/PROGS/MAIN.NC", BootPathCheck::BadCharacters},
        {"D:\\MY PROG.NC", BootPathCheck::BadCharacters},
        {wxString::FromUTF8("D:\\\xC3\x84.NC"), BootPathCheck::BadCharacters},
        // Characters are judged before the length.
        {path31.Lower() + "a", BootPathCheck::BadCharacters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.utf8_string());
        EXPECT_EQ(CheckBootPath(c.path), c.result);
    }
}

// Only the six listed rates are shown as stored. Any other value, the empty string included, shows
// as 125000.
TEST(DeviceOptionsRules, BaudRateOutsideTheOfferedOnesShowsTheFastest) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"9600", "9600"},     {"19200", "19200"},   {"38400", "38400"},
        {"57600", "57600"},   {"115200", "115200"}, {"125000", "125000"},
        {"4800", "125000"},   {"", "125000"},       {" 9600", "125000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ShownBaudRate(c.stored), c.shown);
    }
}

// With SYNC set, a warning comes for an empty path, no match, several matches, or no search yet. A
// found file or a failed connection gives no warning.
TEST(DeviceOptionsRules, BootFileWarnsWhenBootingIsOnAndNoSingleFileWasFound) {
    using R = BootFileResult;
    using S = BootFileState;
    const struct {
        bool sync;
        const char* bootFile;
        BootFileResult found;
        const char* entry;
        BootFileState state;
        const char* shownEntry;
        bool warn;
    } cases[] = {
        {true, "", R::NotSearched, "", S::EmptyPath, "", true},
        {true, "D:\\X.NC", R::NoneFound, "", S::NoneFound, "", true},
        {true, "D:\\X.NC", R::MultipleFound, "", S::MultipleFound, "", true},
        {true, "D:\\X.NC", R::NotSearched, "", S::Blank, "", true},
        {true, "D:\\X.NC", R::Found, "X.NC 120 01.02.2024", S::Found, "X.NC 120 01.02.2024", false},
        {true, "D:\\X.NC", R::ConnectionFailed, "", S::ConnectionFailed, "", false},
        {false, "", R::NotSearched, "", S::Blank, "", false},
        {false, "D:\\X.NC", R::NoneFound, "", S::NoneFound, "", false},
    };
    // Only SYNC, the boot path and the search result are set on a fresh record.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sync << " " << c.bootFile << " " << c.found);
        DeviceInfo device;
        device.iniSync = c.sync;
        device.iniBootFile = c.bootFile;
        device.bootFileSearch.result = c.found;
        device.bootFileSearch.entry = c.entry;
        const BootFileView view = ShownBootFile(device);
        EXPECT_EQ(view.state, c.state);
        EXPECT_EQ(view.entry, c.shownEntry);
        EXPECT_EQ(view.warn, c.warn);
    }
}

// Nothing is compared until chipIniLoaded is set. After that the comparison is case-sensitive, so
// "cell4" and "Cell4" differ.
TEST(DeviceOptionsRules, StoredNameDiffersOnlyWhenChipIniWasRead) {
    DeviceInfo device;
    device.name = "cell4";
    device.iniDeviceName = "Cell4";
    EXPECT_FALSE(StoredNameDiffers(device)) << "nothing loaded, nothing to compare";
    device.chipIniLoaded = true;
    EXPECT_TRUE(StoredNameDiffers(device)) << "the comparison is exact";
    device.iniDeviceName = "cell4";
    EXPECT_FALSE(StoredNameDiffers(device));
}

// Each row: what the device reported (the usual one unless given) and what
// the fields hold at the save. Only what the user changed is judged.
TEST(DeviceOptionsRules, NetworkAddressesTheUserChangedAreCheckedBeforeTheyAreSent) {
    using F = AddressField;
    using P = AddressProblem;
    const NetworkAddresses usual{"192.168.0.10", "255.255.255.0", "192.168.0.1", false};
    const NetworkAddresses isolated{"10.0.0.5", "255.255.255.0", "0.0.0.0", false};
    const NetworkAddresses oddGateway{"192.168.0.10", "255.255.255.0", "192.168.1.1", false};
    const struct {
        const char* name;
        NetworkAddresses typed;
        NetworkAddresses reported;
        AddressField field;
        // An address must be four decimal parts of at most 255, with no leading zero, sign, letter
        // or empty part. A netmask must be contiguous ones and not 0.0.0.0. A gateway equal to the
        // broadcast counts as outside the subnet.
        AddressProblem problem;
    } cases[] = {
        {"unchanged", usual, usual, F::None, P::None},
        {"another host", {"192.168.0.20", "255.255.255.0", "192.168.0.1"}, usual, F::None,
         P::None},
        {"gateway emptied", {"192.168.0.10", "255.255.255.0", ""}, usual, F::None, P::None},
        {"gateway 0.0.0.0 typed", {"192.168.0.10", "255.255.255.0", "0.0.0.0"}, usual, F::None,
         P::None},
        {"wide subnet", {"10.1.2.3", "255.0.0.0", "10.200.0.1"}, usual, F::None, P::None},
        {"/30", {"10.0.0.1", "255.255.255.252", "10.0.0.2"}, usual, F::None, P::None},
        {"0 and 255 inside", {"10.0.255.0", "255.255.0.0", ""}, usual, F::None, P::None},
        // The device reported it: an isolated network without a gateway.
        {"reported 0.0.0.0, untouched", isolated, isolated, F::None, P::None},
        {"reported 0.0.0.0, emptied", {"10.0.0.5", "255.255.255.0", ""}, isolated, F::None,
         P::None},
        {"reported 0.0.0.0, address changed", {"10.0.0.6", "255.255.255.0", "0.0.0.0"}, isolated,
         F::None, P::None},
        {"reported 0.0.0.0, gateway typed elsewhere", {"10.0.0.5", "255.255.255.0", "10.0.1.1"},
         isolated, F::Gateway, P::OutsideSubnet},
        {"reported gateway outside, untouched", oddGateway, oddGateway, F::None, P::None},
        {"reported gateway outside, address changed", {"192.168.0.11", "255.255.255.0",
         "192.168.1.1"}, oddGateway, F::None, P::None},
        {"reported netmask with a gap, untouched", {"192.168.0.10", "255.0.255.0", ""},
         {"192.168.0.10", "255.0.255.0", ""}, F::None, P::None},
        {"reported address empty, untouched", {"", "", "0.0.0.0"}, {"", "", "0.0.0.0"}, F::None,
         P::None},
        {"address moved away from its gateway", {"10.0.0.10", "255.255.255.0", "192.168.0.1"},
         usual, F::Gateway, P::OutsideSubnet},
        {"netmask narrowed, gateway still inside", {"192.168.0.10", "255.255.255.248",
         "192.168.0.9"}, {"192.168.0.10", "255.255.255.0", "192.168.0.9"}, F::None, P::None},
        {"netmask narrowed, gateway left outside", {"192.168.0.10", "255.255.255.248",
         "192.168.0.100"}, {"192.168.0.10", "255.255.255.0", "192.168.0.100"}, F::Gateway,
         P::OutsideSubnet},
        {"empty IP", {"", "255.255.255.0", ""}, usual, F::IpAddress, P::NotFourNumbers},
        {"300", {"192.168.0.300", "255.255.255.0", ""}, usual, F::IpAddress, P::NotFourNumbers},
        {"three numbers", {"192.168.0", "255.255.255.0", ""}, usual, F::IpAddress,
         P::NotFourNumbers},
        {"five numbers", {"192.168.0.1.1", "255.255.255.0", ""}, usual, F::IpAddress,
         P::NotFourNumbers},
        {"trailing dot", {"192.168.0.1.", "255.255.255.0", ""}, usual, F::IpAddress,
         P::NotFourNumbers},
        {"empty part", {"192..0.1", "255.255.255.0", ""}, usual, F::IpAddress, P::NotFourNumbers},
        {"leading zero", {"192.168.0.010", "255.255.255.0", ""}, usual, F::IpAddress,
         P::NotFourNumbers},
        {"letter", {"192.168.0.1a", "255.255.255.0", ""}, usual, F::IpAddress, P::NotFourNumbers},
        {"sign", {"192.168.+0.1", "255.255.255.0", ""}, usual, F::IpAddress, P::NotFourNumbers},
        {"host name", {"device1", "255.255.255.0", ""}, usual, F::IpAddress, P::NotFourNumbers},
        {"empty netmask", {"192.168.0.10", "", ""}, usual, F::Netmask, P::NotFourNumbers},
        {"netmask 256", {"192.168.0.10", "255.255.256.0", ""}, usual, F::Netmask,
         P::NotFourNumbers},
        {"netmask with a hole", {"192.168.0.10", "255.0.255.0", ""}, usual, F::Netmask,
         P::NotContiguous},
        {"netmask 0.0.0.0", {"192.168.0.10", "0.0.0.0", ""}, usual, F::Netmask, P::NotContiguous},
        {"netmask ending in 1", {"192.168.0.10", "255.255.255.1", ""}, usual, F::Netmask,
         P::NotContiguous},
        {"network address", {"192.168.0.0", "255.255.255.0", ""}, usual, F::IpAddress,
         P::NetworkAddress},
        {"broadcast address", {"192.168.0.255", "255.255.255.0", ""}, usual, F::IpAddress,
         P::BroadcastAddress},
        {"broadcast of /16", {"172.16.255.255", "255.255.0.0", ""}, usual, F::IpAddress,
         P::BroadcastAddress},
        // Only the netmask changed: it is the field to correct.
        {"/32", {"192.168.0.10", "255.255.255.255", ""}, usual, F::Netmask, P::NetworkAddress},
        {"gateway 300", {"192.168.0.10", "255.255.255.0", "192.168.0.300"}, usual, F::Gateway,
         P::NotFourNumbers},
        {"gateway elsewhere", {"192.168.0.10", "255.255.255.0", "192.168.1.1"}, usual, F::Gateway,
         P::OutsideSubnet},
        {"gateway is the broadcast", {"192.168.0.10", "255.255.255.0", "192.168.0.255"}, usual,
         F::Gateway, P::OutsideSubnet},
        {"DHCP: nothing checked", {"", "", "x", true}, usual, F::None, P::None},
    };
    // The enums are compared as int so a mismatch prints plain numbers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AddressCheck check = CheckNetworkAddresses(c.typed, c.reported);
        EXPECT_EQ(static_cast<int>(check.field), static_cast<int>(c.field));
        EXPECT_EQ(static_cast<int>(check.problem), static_cast<int>(c.problem));
        // ok() must be true exactly when no problem was found.
        EXPECT_EQ(check.ok(), c.problem == P::None);
    }
}
