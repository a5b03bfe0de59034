// CHIP.INI model: the reading rules of the thirteen keys and the text that a
// save produces, over small fixture files (no network).
#include "config/chip_ini.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A complete file as a device holds it: CR LF, a comment, blank lines, an
// unknown key, spacing around "=", a backslash path and "$"/"%" in a value.
const std::string kFull =
    "; settings of the test device\r\n"
    "[DEVICE]\r\n"
    "NAME = Mill 1\r\n"
    "\r\n"
    "[IP]\r\n"
    "ADDRESS=198.18.0.10\r\n"
    "; keep this comment\r\n"
    "   \r\n"
    "NETMASK=255.255.255.0\r\n"
    "HOSTNAME=not ours\r\n"
    "GATEWAY=198.18.0.254\r\n"
    "DHCP=0\r\n"
    "\r\n"
    "[MY_FTP]\r\n"
    "FTP_SERVER_IP=198.18.0.1\r\n"
    "FTP_USER=cnc\r\n"
    "FTP_PASSWORD=pa$$%word%\r\n"
    "FTP_NOOP_TIME=30\r\n"
    "\r\n"
    "[USER]\r\n"
    "BAUDRATE=19200\r\n"
    "SYNC=1\r\n"
    "DRIVES=bz\r\n"
    "\r\n"
    "[I6_BOOT]\r\n"
    "BOOTFILE=B:\\CNC\\PROG.NC\r\n";

// Replaces only the first occurrence of from. The EXPECT_NE fails the running test when from is
// absent, so a mistyped fixture edit shows up instead of quietly testing the unchanged text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Removes the first occurrence of part. It fails the running test in the same way when part is
// absent.
std::string Without(const std::string& text, const std::string& part) {
    return Replaced(text, part, "");
}

// What the connection test leaves in the record: the file as loaded, its keys
// read, and the network values of the search (those of kFull).
DeviceInfo Loaded(const std::string& file) {
    // Keys are read from the loaded text first, and the network fields are set afterwards from the
    // values in kFull. A save therefore writes these values, not the file's own ADDRESS, NETMASK,
    // GATEWAY and DHCP, unless a row's edit changes them.
    DeviceInfo device;
    device.serial = 0x1A2B;
    device.chipIniText = ChipIniTextFromFile(file);
    device.chipIniLoaded = true;
    ReadChipIniKeys(device);
    device.ipAddress = device.contactAddress = "198.18.0.10";
    device.netmask = "255.255.255.0";
    device.gateway = "198.18.0.254";
    device.dhcp = false;
    return device;
}

// Encodes the built text as ISO-8859-1, so each character becomes one byte. This lets 8-bit
// characters such as 0xFC compare byte for byte with the fixture.
std::string Saved(const DeviceInfo& device) {
    return std::string(BuildChipIniText(device).mb_str(wxConvISO8859_1));
}

// Each row loads its file through Loaded and runs its check on the resulting record. SCOPED_TRACE
// attaches the row name to any failure inside the check.
TEST(ChipIni, ReadingRules) {
    struct Row {
        const char* name;
        std::string file;
        std::function<void(const DeviceInfo&)> check;
    };
    const std::vector<Row> rows = {
        {"every key of a full file", kFull,
         [](const DeviceInfo& d) {
             EXPECT_EQ(d.iniDeviceName, "Mill 1");
             EXPECT_EQ(d.iniIpAddress, "198.18.0.10");
             EXPECT_EQ(d.iniNetmask, "255.255.255.0");
             EXPECT_EQ(d.iniGateway, "198.18.0.254");
             EXPECT_FALSE(d.iniDhcp);
             EXPECT_EQ(d.iniFtpServerIp, "198.18.0.1");
             EXPECT_EQ(d.iniFtpUser, "cnc");
             // The "$" and "%" come through literally, with no expansion.
             EXPECT_EQ(d.iniFtpPassword, "pa$$%word%");
             EXPECT_EQ(d.iniFtpNoopTime, "30");
             EXPECT_EQ(d.iniBaudrate, "19200");
             EXPECT_EQ(d.iniBootFile, "B:\\CNC\\PROG.NC");
             EXPECT_TRUE(d.iniSync);
             // DRIVES=bz enables B and Z. The letter d is absent, so drive D stays clear.
             EXPECT_TRUE(d.driveBEnabled);
             EXPECT_FALSE(d.driveDEnabled);
             EXPECT_TRUE(d.driveZEnabled);
         }},
        {"zero-byte file", "",
         [](const DeviceInfo& d) {
             EXPECT_TRUE(d.chipIniText.empty());
             EXPECT_TRUE(d.iniDeviceName.empty());
             // With a zero-byte file SYNC reads clear, unlike the later rows where only the key is
             // missing or empty in a full file.
             EXPECT_FALSE(d.iniSync);
             EXPECT_FALSE(d.driveBEnabled || d.driveDEnabled || d.driveZEnabled);
         }},
        {"missing USER/SYNC reads as set", Without(kFull, "SYNC=1\r\n"),
         [](const DeviceInfo& d) { EXPECT_TRUE(d.iniSync); }},
        {"empty USER/SYNC reads as set", Replaced(kFull, "SYNC=1", "SYNC="),
         [](const DeviceInfo& d) { EXPECT_TRUE(d.iniSync); }},
        {"USER/SYNC starting with 0 reads as clear", Replaced(kFull, "SYNC=1", "SYNC=0x1"),
         [](const DeviceInfo& d) { EXPECT_FALSE(d.iniSync); }},
        {"drives zb", Replaced(kFull, "DRIVES=bz", "DRIVES=zb"),
         [](const DeviceInfo& d) {
             // Letter order does not matter: zb sets the same flags as bz.
             EXPECT_TRUE(d.driveBEnabled);
             EXPECT_FALSE(d.driveDEnabled);
             EXPECT_TRUE(d.driveZEnabled);
         }},
        {"upper-case drive letters do not count", Replaced(kFull, "DRIVES=bz", "DRIVES=BDZ"),
         [](const DeviceInfo& d) {
             // Only lower-case b, d and z enable drives, so BDZ enables none.
             EXPECT_FALSE(d.driveBEnabled || d.driveDEnabled || d.driveZEnabled);
         }},
        {"missing drives key", Without(kFull, "DRIVES=bz\r\n"),
         [](const DeviceInfo& d) {
             EXPECT_FALSE(d.driveBEnabled || d.driveDEnabled || d.driveZEnabled);
         }},
        {"DHCP trimmed integer", Replaced(kFull, "DHCP=0", "DHCP= 2 "),
         [](const DeviceInfo& d) { EXPECT_TRUE(d.iniDhcp); }},
        {"DHCP not an integer", Replaced(kFull, "DHCP=0", "DHCP=yes"),
         [](const DeviceInfo& d) { EXPECT_FALSE(d.iniDhcp); }},
        {"section and key names in any case",
         Replaced(Replaced(kFull, "[DEVICE]\r\nNAME", "[device]\r\nname"), "[I6_BOOT]", "[i6_boot]"),
         [](const DeviceInfo& d) {
             // Only these two section and key names are lowered, and both values are still found,
             // so names match without regard to case.
             EXPECT_EQ(d.iniDeviceName, "Mill 1");
             EXPECT_EQ(d.iniBootFile, "B:\\CNC\\PROG.NC");
         }},
        {"LF line ends",
         [] {
             // Drops every CR, turning the CR LF fixture into an LF-only file.
             std::string lf;
             for (char c : kFull)
                 if (c != '\r') lf += c;
             return lf;
         }(),
         [](const DeviceInfo& d) {
             EXPECT_EQ(d.iniBootFile, "B:\\CNC\\PROG.NC");
             EXPECT_TRUE(d.driveZEnabled);
         }},
    };
    // Each row gets a freshly loaded record, so no row sees another row's values.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.check(Loaded(row.file));
    }
}

// Each row loads its file, applies its edit to the record, then compares the saved bytes with
// expected exactly.
TEST(ChipIni, SavedText) {
    struct Row {
        const char* name;
        std::string file;
        std::function<void(DeviceInfo&)> edit;
        std::string expected;
    };
    // Leaves the record as loaded, so the save shows what a load and save alone do to the text.
    const auto none = [](DeviceInfo&) {};
    const std::vector<Row> rows = {
        // Comments, blank lines, the unknown key, the spacing around "=" and the
        // backslashes all come back as they were.
        {"unchanged save is byte-identical", kFull, none, kFull},
        {"missing USER/SYNC is added to its section", Without(kFull, "SYNC=1\r\n"), none,
         Replaced(kFull, "SYNC=1\r\nDRIVES=bz\r\n", "DRIVES=bz\r\nSYNC=1\r\n")},
        {"missing USER section is added with SYNC",
         Without(kFull, "[USER]\r\nBAUDRATE=19200\r\nSYNC=1\r\nDRIVES=bz\r\n\r\n"),
         [](DeviceInfo& d) {
             // With the USER section gone, the save appends a new section at the very end, right
             // after the BOOTFILE line, in the order BAUDRATE, SYNC, DRIVES. The cleared sync is
             // written as SYNC=0, and the drives as "d" alone.
             d.iniBaudrate = "19200";
             d.iniSync = false;
             d.driveDEnabled = true;
         },
         Without(kFull, "[USER]\r\nBAUDRATE=19200\r\nSYNC=1\r\nDRIVES=bz\r\n\r\n") +
             "[USER]\r\nBAUDRATE=19200\r\nSYNC=0\r\nDRIVES=d\r\n"},
        {"drives zb written back as bz", Replaced(kFull, "DRIVES=bz", "DRIVES=zb"), none, kFull},
        {"all drives cleared removes the line, keeps the section", kFull,
         [](DeviceInfo& d) { d.driveBEnabled = d.driveZEnabled = false; },
         Without(kFull, "DRIVES=bz\r\n")},
        {"missing I6_BOOT section is appended after the others",
         Without(kFull, "\r\n[I6_BOOT]\r\nBOOTFILE=B:\\CNC\\PROG.NC\r\n"),
         [](DeviceInfo& d) { d.iniBootFile = "D:\\JOBS\\NEW.NC"; },
         Without(kFull, "\r\n[I6_BOOT]\r\nBOOTFILE=B:\\CNC\\PROG.NC\r\n") +
             "[I6_BOOT]\r\nBOOTFILE=D:\\JOBS\\NEW.NC\r\n"},
        {"LF line ends come back as CR LF",
         [] {
             // The same LF-only conversion as above. Since the expected text is kFull, every saved
             // line ends in CR LF again.
             std::string lf;
             for (char c : kFull)
                 if (c != '\r') lf += c;
             return lf;
         }(),
         none, kFull},
        {"address keys from the search values", Replaced(kFull, "ADDRESS=198.18.0.10", "ADDRESS=10.0.0.5"),
         [](DeviceInfo& d) {
             d.ipAddress = "198.18.0.77";
             d.netmask = "255.255.0.0";
             d.gateway = "198.18.0.1";
             d.dhcp = true;
         },
         Replaced(Replaced(Replaced(Replaced(kFull, "ADDRESS=198.18.0.10", "ADDRESS=198.18.0.77"),
                                    "NETMASK=255.255.255.0", "NETMASK=255.255.0.0"),
                           "GATEWAY=198.18.0.254", "GATEWAY=198.18.0.1"),
                  "DHCP=0", "DHCP=1")},
        {"edited values with $, % and backslashes stay literal", kFull,
         [](DeviceInfo& d) {
             // An edited value is written as KEY=value, so "NAME = Mill 1" loses its blanks around
             // "=". Untouched lines keep their spacing.
             d.iniDeviceName = "$HOME%PATH%";
             d.iniBootFile = "B:\\NEW\\X.NC";
         },
         Replaced(Replaced(kFull, "NAME = Mill 1", "NAME=$HOME%PATH%"), "B:\\CNC\\PROG.NC",
                  "B:\\NEW\\X.NC")},
        {"8-bit bytes survive", Replaced(kFull, "not ours", "Pr\xFC" "fung \xB0"), none,
         Replaced(kFull, "not ours", "Pr\xFC" "fung \xB0")},
    };
    // The edit runs between loading and saving, so the expected text reflects only that edit.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeviceInfo device = Loaded(row.file);
        row.edit(device);
        EXPECT_EQ(Saved(device), row.expected);
    }
}

}  // namespace
