// Command 5: the request text and the reading of replies (no network).
#include "config/network_config.h"
#include "config/settings_save.h"
#include "tests/support/access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a record with the fixed serial 0x1A2B, which the reply rows answer for. It also sets the
// ninth extended field, which opens the request text.
DeviceInfo Device(const wxString& word9, bool dhcp, const wxString& ip, const wxString& netmask,
                  const wxString& gateway) {
    DeviceInfo device;
    device.serial = 0x1A2B;
    device.extendedField9 = word9;
    device.dhcp = dhcp;
    device.ipAddress = ip;
    device.netmask = netmask;
    device.gateway = gateway;
    return device;
}

TEST(NetworkConfig, RequestText) {
    struct Row {
        const char* name;
        DeviceInfo device;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"static address", Device("secret", false, "198.18.0.77", "255.255.255.0", "198.18.0.1"),
         "secret 5 0 198.18.0.77 255.255.255.0 198.18.0.1"},
        {"no second text: begins with a blank", Device("", false, "10.0.0.2", "255.0.0.0", "10.0.0.1"),
         " 5 0 10.0.0.2 255.0.0.0 10.0.0.1"},
        {"DHCP on still carries the addresses", Device("pw", true, "10.0.0.2", "255.0.0.0", "10.0.0.1"),
         "pw 5 1 10.0.0.2 255.0.0.0 10.0.0.1"},
        {"no gateway goes as the device reports it", Device("pw", false, "10.0.0.2", "255.0.0.0",
         "0.0.0.0"), "pw 5 0 10.0.0.2 255.0.0.0 0.0.0.0"},
        {"an empty word would move the rest: 0.0.0.0", Device("pw", false, "10.0.0.2",
         "255.0.0.0", ""), "pw 5 0 10.0.0.2 255.0.0.0 0.0.0.0"},
        {"DHCP with the fields emptied", Device("pw", true, "", "", ""),
         "pw 5 1 0.0.0.0 0.0.0.0 0.0.0.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuildNetworkConfigRequest(row.device), row.expected);
    }
}

// A reply matches only when its first word reads as the expected serial, its second word is 5 and
// its third is -1, 0 or 1. The serial is hexadecimal, in either case, with or without a 0x prefix.
// Any blank, tab or line end separates words, words after the third are ignored, and the text ends
// at the first NUL.
TEST(NetworkConfig, ReplyReading) {
    struct Row {
        const char* name;
        std::string datagram;
        bool matches;
        int outcome;
    };
    // The NUL rows build their strings with an explicit length. Without it, the literal would stop
    // at the NUL and the bytes after it would never reach the parser.
    const std::vector<Row> rows = {
        {"taken", "1A2B 5 1", true, 1},
        {"refused", "1A2B 5 -1", true, -1},
        {"failed", "1a2b 5 0", true, 0},
        {"further words and blanks ignored", "  1A2B\t5  1 extra words\r\n", true, 1},
        {"text ends at the NUL", std::string("1A2B 5 1\0 junk", 14), true, 1},
        {"NUL before the outcome", std::string("1A2B 5\0 1", 9), false, 0},
        {"other serial", "1A2C 5 1", false, 0},
        {"serial with a prefix", "0x1A2B 5 1", true, 1},
        {"serial not hexadecimal", "XYZ 5 1", false, 0},
        {"search answer of the same device", "1A2B 0 198.18.0.10 255.255.255.0 198.18.0.254 dev", false, 0},
        {"other command", "1A2B 4 1", false, 0},
        {"outcome 2", "1A2B 5 2", false, 0},
        {"outcome missing", "1A2B 5", false, 0},
        {"outcome not a number", "1A2B 5 ok", false, 0},
        {"empty", "", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts at a value no reply carries, so a matching row proves the parser wrote the
        // outcome.
        int outcome = 42;
        EXPECT_EQ(ParseNetworkConfigReply(row.datagram.data(), row.datagram.size(), 0x1A2B, &outcome),
                  row.matches);
        if (row.matches) {
            EXPECT_EQ(outcome, row.outcome);
        }
    }
}

// Another device's answer is read too: it tells that device took the request.
TEST(NetworkConfig, AnswersOfAnySerialAreRead) {
    struct Row {
        const char* name;
        std::string datagram;
        bool matches;
        std::int32_t serial;
        const char* serialText;
        int outcome;
    };
    const std::vector<Row> rows = {
        {"the device asked", "1A2B 5 1", true, 0x1A2B, "1A2B", 1},
        {"another device took it", "31 5 1", true, 0x31, "31", 1},
        {"another device refused it", "0x31 5 -1", true, 0x31, "0x31", -1},
        {"a search answer", "31 0 198.18.0.21 255.255.255.0 0.0.0.0 x", false, 0, "", 0},
        {"serial 0", "0 5 1", false, 0, "", 0},
        {"outcome out of range", "31 5 7", false, 0, "", 0},
    };
    // The serial comes from the reply itself, and its text is kept as received, 0x prefix
    // included. Serial 0, a command other than 5, or an outcome outside -1 to 1 is refused. The
    // outputs start at values the parser must overwrite.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::int32_t serial = 0;
        wxString serialText;
        int outcome = 42;
        EXPECT_EQ(ParseAnyNetworkConfigReply(row.datagram.data(), row.datagram.size(), &serial,
                                             &serialText, &outcome),
                  row.matches);
        if (row.matches) {
            EXPECT_EQ(serial, row.serial);
            EXPECT_EQ(serialText, row.serialText);
            EXPECT_EQ(outcome, row.outcome);
        }
    }
}

// The request names no serial: every device with the same ninth word takes
// it, and devices without a second text all have the same, empty, word.
TEST(NetworkConfig, DevicesSharingTheWordAreNamed) {
    // The row devices are built apart from the registry. The asked device itself is never listed,
    // and words must match exactly, case included. The others come in registry order. A device
    // missing from the registry still gets every record that shares its word.
    DeviceSet registry;
    const struct {
        std::int32_t serial;
        const char* word;
    } records[] = {{0x10, "k1"}, {0x11, "k1"}, {0x12, ""}, {0x13, ""}, {0x14, "k2"},
                   {0x15, "K1"}};
    for (const auto& record : records) {
        DeviceInfo device;
        device.serial = record.serial;
        device.extendedField9 = record.word;
        registry.Insert(device);
    }
    struct Row {
        const char* name;
        std::int32_t serial;
        const char* word;
        std::vector<std::int32_t> others;
    };
    const std::vector<Row> rows = {
        {"two with the same word", 0x10, "k1", {0x11}},
        {"two without a second text", 0x13, "", {0x12}},
        {"a word no other has", 0x14, "k2", {}},
        {"a word that differs only in case is another word", 0x15, "K1", {}},
        {"a device not in the registry", 0x20, "k1", {0x10, 0x11}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DeviceInfo device;
        device.serial = row.serial;
        device.extendedField9 = row.word;
        std::vector<std::int32_t> others;
        for (const DeviceInfo& other : DevicesSharingCommandWord(registry, device))
            others.push_back(other.serial);
        EXPECT_EQ(others, row.others);
    }
}

// Who took the settings: each serial once, whatever order they came in.
TEST(NetworkConfig, DevicesThatTookTheSettings) {
    // The answers arrive as 0x31 accepts, 0x30 refuses, 0x30 accepts, 0x31 repeats and 0x32 fails.
    // Only outcome 1 counts and each serial appears once. The result comes out ascending, 0x30
    // before 0x31, even though 0x31 answered first.
    std::vector<NetworkConfigAnswer> answers;
    for (const auto& answer : {std::make_pair(0x31, 1), std::make_pair(0x30, -1),
                               std::make_pair(0x30, 1), std::make_pair(0x31, 1),
                               std::make_pair(0x32, 0)}) {
        NetworkConfigAnswer a;
        a.serial = answer.first;
        a.outcome = answer.second;
        answers.push_back(a);
    }
    std::vector<std::int32_t> took;
    for (const NetworkConfigAnswer& a : DevicesThatTookSettings(answers)) took.push_back(a.serial);
    EXPECT_EQ(took, (std::vector<std::int32_t>{0x30, 0x31}));
}

// With DHCP on the addresses are not checked; an emptied IP address or
// netmask must not go out, nor into the registry, as nothing: the device
// keeps answering at the address it has until its reboot, and the reboot
// is sent there.
TEST(NetworkConfig, DhcpWithEmptiedFieldsKeepsTheReportedAddress) {
    // The stored record has a static address, and its contact address equals its IP. Each row
    // types new values and checks what PrepareSave puts into plan.device.
    DeviceInfo entry = Device("pw", false, "198.18.0.11", "255.255.255.0", "198.18.0.254");
    entry.contactAddress = entry.ipAddress;
    struct Row {
        const char* name;
        NetworkAddresses typed;
        const char* ip;
        const char* netmask;
    };
    // The typed fields are given as IP, netmask, gateway and the DHCP flag. With DHCP on, an
    // emptied IP or netmask takes the record's reported value, while a typed IP is kept. With DHCP
    // off, empty fields pass through unchanged. Every row must still come back Ready.
    const std::vector<Row> rows = {
        {"DHCP on, IP emptied", {"", "255.255.255.0", "198.18.0.254", true}, "198.18.0.11",
         "255.255.255.0"},
        {"DHCP on, every field emptied", {"", "", "", true}, "198.18.0.11", "255.255.255.0"},
        {"DHCP on, an address typed goes as typed", {"198.18.0.40", "", "", true}, "198.18.0.40",
         "255.255.255.0"},
        {"DHCP off: as typed (the page refuses an empty one)", {"", "", "", false}, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SavePlan plan;
        ASSERT_EQ(PrepareSave(entry, ContactAccess(entry), row.typed, nullptr, &plan),
                  SavePrepareResult::Ready);
        EXPECT_EQ(plan.device.ipAddress, row.ip);
        EXPECT_EQ(plan.device.netmask, row.netmask);
        EXPECT_EQ(plan.device.dhcp, row.typed.dhcp);
    }
}

}  // namespace
