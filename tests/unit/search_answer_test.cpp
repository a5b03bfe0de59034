// Search answers are outside input: a table of datagrams and what each gives.
#include "search/device_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected outcome of one datagram. The fields after accepted have defaults, so refused rows give
// only a label, the datagram and false.
struct Row {
    const char* label;
    std::string datagram;
    bool accepted = false;
    std::int32_t serial = 0;
    bool dhcp = false;
    const char* ipAddress = "";
    const char* netmask = "";
    const char* gateway = "";
    const char* name = "";
    std::vector<const char*> extended = {};  // extendedField1..10, absent ones empty
};

// Collects the ten extended fields in order, so they can be compared with a row's list; fields the
// row leaves out are expected empty.
std::vector<wxString> Extended(const DeviceInfo& d) {
    return {d.extendedField1, d.extendedField2, d.extendedField3, d.extendedField4,
            d.extendedField5, d.extendedField6, d.extendedField7, d.extendedField8,
            d.extendedField9, d.extendedField10};
}

}  // namespace

// An answer holds serial (hex, not zero), DHCP word 0 or 1, IP, netmask, gateway and name, split
// at blanks, tabs or line ends; words after the name are ignored. A NUL ends this first text. The
// bytes after it form a second text whose first ten words fill the extended fields, and anything
// after a second NUL is dropped. The IP must be a plain dotted quad that can name a host, so
// zero-net, loopback, multicast, reserved and broadcast addresses are refused, while link-local is
// taken.
TEST(ParseSearchAnswer, Table) {
    const std::string valid = "1A2B 1 192.168.0.20 255.255.255.0 192.168.0.1 Press1";
    const Row rows[] = {
        {"valid example", valid + std::string(1, '\0'),
         true, 0x1A2B, true, "192.168.0.20", "255.255.255.0", "192.168.0.1", "Press1", {}},
        {"no zero byte at the end", valid, true, 0x1A2B, true, "192.168.0.20",
         "255.255.255.0", "192.168.0.1", "Press1", {}},
        {"tabs and line ends separate words",
         "7f\t0\r\n198.18.0.10\n255.0.0.0  198.18.0.254\tlathe extra words", true, 0x7F,
         false, "198.18.0.10", "255.0.0.0", "198.18.0.254", "lathe", {}},
        {"serial 0", "0 1 192.168.0.20 255.255.255.0 192.168.0.1 Press1", false},
        {"serial xyz", "xyz 1 192.168.0.20 255.255.255.0 192.168.0.1 Press1", false},
        {"serial overflow", "123456789 1 192.168.0.20 255.255.255.0 192.168.0.1 Press1",
         false},
        {"five words, no name", "1A2B 1 192.168.0.20 255.255.255.0 192.168.0.1", false},
        {"three words", "1A2B 1 192.168.0.20", false},
        {"second word 2", "1A2B 2 192.168.0.20 255.255.255.0 192.168.0.1 Press1", false},
        {"second word not a number", "1A2B on 192.168.0.20 255.255.255.0 192.168.0.1 Press1",
         false},
        {"second text of ten words",
         valid + std::string(1, '\0') + "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11" + std::string(1, '\0'),
         true, 0x1A2B, true, "192.168.0.20", "255.255.255.0", "192.168.0.1", "Press1",
         {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10"}},
        {"second text of two words without zero byte",
         valid + std::string(1, '\0') + "pw 42", true, 0x1A2B, true, "192.168.0.20",
         "255.255.255.0", "192.168.0.1", "Press1", {"pw", "42"}},
        {"bytes after the second text are ignored",
         valid + std::string(1, '\0') + "a" + std::string(1, '\0') + "b c", true, 0x1A2B, true,
         "192.168.0.20", "255.255.255.0", "192.168.0.1", "Press1", {"a"}},
        {"name cut by a zero byte",
         "1A2B 1 192.168.0.20 255.255.255.0 192.168.0.1" + std::string(1, '\0') + "Press1", false},
        // The address is where the passwords go: only a host that can be a device.
        {"address 0.0.0.0", "1A2B 0 0.0.0.0 255.255.255.0 0.0.0.0 Press1", false},
        {"address 0.1.2.3", "1A2B 0 0.1.2.3 255.0.0.0 0.0.0.0 Press1", false},
        {"loopback", "1A2B 0 127.0.0.1 255.0.0.0 0.0.0.0 Press1", false},
        {"multicast", "1A2B 0 224.0.0.1 255.255.255.0 0.0.0.0 Press1", false},
        {"reserved", "1A2B 0 240.1.2.3 255.255.255.0 0.0.0.0 Press1", false},
        {"limited broadcast", "1A2B 0 255.255.255.255 255.255.255.0 0.0.0.0 Press1", false},
        {"not a dotted quad", "1A2B 0 press1.local 255.255.255.0 0.0.0.0 Press1", false},
        {"leading zero", "1A2B 0 192.168.000.20 255.255.255.0 0.0.0.0 Press1", false},
        {"link-local after a failed DHCP", "1A2B 1 169.254.7.9 255.255.0.0 0.0.0.0 Press1",
         true, 0x1A2B, true, "169.254.7.9", "255.255.0.0", "0.0.0.0", "Press1", {}},
        {"empty datagram", "", false},
        {"only a zero byte", std::string(1, '\0'), false},
        {"garbage", std::string("\xff\xfe\x01\x80 \x7f\x00\x00\x00\x00", 10), false},
        {"1500 bytes without a zero byte", std::string(1500, 'A'), false},
        {"1500 bytes: valid answer then a long word",
         valid + " " + std::string(1500 - valid.size() - 1, 'x'), true, 0x1A2B, true,
         "192.168.0.20", "255.255.255.0", "192.168.0.1", "Press1", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        DeviceInfo device;
        // The record starts with a name the parse must replace, so an accepted row shows the name
        // came from the datagram.
        device.name = "stale";
        const bool accepted = ParseSearchAnswer(row.datagram.data(), row.datagram.size(), &device);
        ASSERT_EQ(accepted, row.accepted);
        if (!accepted) continue;
        EXPECT_EQ(device.serial, row.serial);
        EXPECT_EQ(device.dhcp, row.dhcp);
        EXPECT_EQ(device.ipAddress, row.ipAddress);
        // The contact address is expected to equal the reported IP after an accepted parse.
        EXPECT_EQ(device.contactAddress, row.ipAddress);
        EXPECT_EQ(device.netmask, row.netmask);
        EXPECT_EQ(device.gateway, row.gateway);
        EXPECT_EQ(device.name, row.name);
        const std::vector<wxString> extended = Extended(device);
        for (std::size_t i = 0; i < extended.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(extended[i], i < row.extended.size() ? row.extended[i] : "");
        }
        // A fresh record otherwise.
        EXPECT_TRUE(device.sessionFailed);
        EXPECT_EQ(device.rxCount, -1);
    }
}

// The serial text keeps its prefix and lower case exactly as received, while serial holds the
// value. DHCP word 0 gives false.
TEST(ParseSearchAnswer, SerialTextKeptAsReceived) {
    const std::string answer = "0x1a2b 0 10.0.0.5 255.0.0.0 10.0.0.1 mill";
    DeviceInfo device;
    ASSERT_TRUE(ParseSearchAnswer(answer.data(), answer.size(), &device));
    EXPECT_EQ(device.serialText, "0x1a2b");
    EXPECT_EQ(device.serial, 0x1A2B);
    EXPECT_FALSE(device.dhcp);
}

// Name bytes are read one character per byte, so byte 0xE4 becomes the character U+00E4. The
// expected value spells that character as its UTF-8 byte pair.
TEST(ParseSearchAnswer, EightBitNameReadByteForByte) {
    const std::string answer = "5 1 10.0.0.5 255.0.0.0 10.0.0.1 Dreh\xe4nk";
    DeviceInfo device;
    ASSERT_TRUE(ParseSearchAnswer(answer.data(), answer.size(), &device));
    EXPECT_EQ(device.name, wxString::FromUTF8("Dreh\xc3\xa4nk"));
}

// Never reads past the given length, whatever the bytes: every prefix of a
// datagram whose last byte sits at the end of its own allocation.
TEST(ParseSearchAnswer, ReadsOnlyTheGivenBytes) {
    const std::string answer =
        "1A2B 1 192.168.0.20 255.255.255.0 192.168.0.1 Press1" + std::string(1, '\0') + "x y z";
    for (std::size_t n = 0; n <= answer.size(); ++n) {
        // Each prefix is copied into a vector of exactly n bytes. A read past the given length
        // would then go beyond the allocation, where a memory checker reports it.
        std::vector<char> exact(answer.begin(), answer.begin() + static_cast<long>(n));
        DeviceInfo device;
        const bool accepted = ParseSearchAnswer(exact.data(), exact.size(), &device);
        // The name starts at byte 46: from there on a shortened name is still a name.
        EXPECT_EQ(accepted, n >= 47) << n;
    }
}

// FormatLocalAddresses is expected to start with the first address that ListLocalAddresses gives
// and to have one comma between each pair, or to be "-" when there are none. The list must never
// contain loopback or 0.0.0.0. This runs against the real machine, so it checks the form, not
// particular addresses.
TEST(FormatLocalAddresses, JoinsOrDash) {
    wxArrayString list;
    ListLocalAddresses(list);
    const wxString text = FormatLocalAddresses();
    if (list.IsEmpty()) {
        EXPECT_EQ(text, "-");
    } else {
        EXPECT_TRUE(text.StartsWith(list[0]));
        EXPECT_EQ(text.Freq(','), list.size() - 1);
    }
    for (const wxString& address : list) {
        EXPECT_NE(address, "127.0.0.1");
        EXPECT_NE(address, "0.0.0.0");
    }
}
