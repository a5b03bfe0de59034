// Command 5: the request text and the reading of replies (no network).
#include "config/network_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

TEST(NetworkConfig, ReplyReading) {
    struct Row {
        const char* name;
        std::string datagram;
        bool matches;
        int outcome;
    };
    const std::vector<Row> rows = {
        {"taken", "1A2B 5 1", true, 1},
        {"refused", "1A2B 5 -1", true, -1},
        {"failed", "1a2b 5 0", true, 0},
        {"further words and blanks ignored", "  1A2B\t5  1 extra words\r\n", true, 1},
        {"text ends at the NUL", std::string("1A2B 5 1\0 junk", 14), true, 1},
        {"NUL before the outcome", std::string("1A2B 5\0 1", 9), false, 0},
        {"other serial", "1A2C 5 1", false, 0},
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
        int outcome = 42;
        EXPECT_EQ(ParseNetworkConfigReply(row.datagram.data(), row.datagram.size(), 0x1A2B, &outcome),
                  row.matches);
        if (row.matches) {
            EXPECT_EQ(outcome, row.outcome);
        }
    }
}

}  // namespace
