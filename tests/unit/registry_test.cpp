// Device registry: order, identity and the serial number reading rule.
#include "core/device_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Parses the serial text and fails the current test through EXPECT_TRUE when the text is not a
// valid serial. A bad table entry then shows up instead of quietly carrying serial 0.
DeviceInfo Record(const char* serialText, const char* name) {
    DeviceInfo device;
    device.serialText = serialText;
    EXPECT_TRUE(ParseSerial(device.serialText, &device.serial)) << serialText;
    device.name = name;
    return device;
}

}  // namespace

// Serials compare as the numbers their hex text stands for: "2" is 2, "10" is 16 and "1F" is 31.
// Text order would put "10" first and "1F" before "2".
TEST(DeviceSet, IteratesInNumericSerialOrderNotTextOrder) {
    DeviceSet set;
    set.Insert(Record("10", "ten"));
    set.Insert(Record("2", "two"));
    set.Insert(Record("1F", "thirty-one"));
    std::vector<wxString> order;
    for (const DeviceInfo& device : set) order.push_back(device.serialText);
    EXPECT_EQ(order, (std::vector<wxString>{"2", "10", "1F"}));
}

// Identity is the parsed serial, so "1a2b" collides with "1A2B". Insert returns false for the
// duplicate and the first record stays as it was.
TEST(DeviceSet, KeepsTheFirstRecordOfASerial) {
    DeviceSet set;
    EXPECT_TRUE(set.Insert(Record("1A2B", "first")));
    EXPECT_FALSE(set.Insert(Record("1a2b", "second")));
    ASSERT_EQ(set.Count(), 1u);
    EXPECT_EQ(set.Find(0x1A2B)->name, "first");
}

// Order is signed, so -3 comes before 5. Find returns a pointer into the set, and writing through
// it changes the stored record. An unknown serial gives nullptr.
TEST(DeviceSet, SignedOrderAndInPlaceChanges) {
    DeviceSet set;
    set.Insert(Record("5", "five"));
    set.Insert(Record("-3", "minus three"));
    EXPECT_EQ(set.begin()->serial, -3);
    set.Find(5)->ftpReachable = true;
    EXPECT_TRUE(set.Find(5)->ftpReachable);
    EXPECT_EQ(set.Find(6), nullptr);
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
}

// ParseSerial reads hex with an optional 0x prefix and minus sign. It refuses values above
// 0x7FFFFFFF, such as 80000000 and the nine-digit 123456789. It also refuses characters that are
// not hex, and empty text. Serial 0 parses here even though search answers with serial 0 are
// refused.
TEST(ParseSerial, Table) {
    struct Row {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Row rows[] = {
        {"1A2B", true, 0x1A2B},      {"0x1a2b", true, 0x1A2B},
        {"-1", true, -1},            {"7FFFFFFF", true, 0x7FFFFFFF},
        {"80000000", false, 0},      {"123456789", false, 0},
        {"xyz", false, 0},           {"12G", false, 0},
        {"", false, 0},              {"0", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::int32_t value = 0;
        EXPECT_EQ(ParseSerial(row.text, &value), row.ok);
        if (row.ok) {
            EXPECT_EQ(value, row.value);
        }
    }
}

// A fresh record starts with sessionFailed true and counters at -1. The search-answer tests check
// these same values after parsing.
TEST(DeviceInfo, DefaultsOfAFreshRecord) {
    DeviceInfo device;
    EXPECT_EQ(device.serial, 0);
    EXPECT_TRUE(device.sessionFailed);
    EXPECT_EQ(device.rxCount, -1);
    EXPECT_EQ(device.txCount, -1);
    EXPECT_EQ(device.errorCount, -1);
    EXPECT_FALSE(device.ftpReachable);
    EXPECT_FALSE(device.iniSync);
}

// Devices that answered one search with the same address are marked with how
// many others did; an empty address is nobody's.
TEST(DeviceSet, MarksRecordsThatShareTheirContactAddress) {
    const struct {
        const char* what;
        std::vector<const char*> addresses;  // serials 1, 2, 3, ... in order
        std::vector<unsigned> sharedWith;
    } cases[] = {
        {"all different", {"198.18.0.10", "198.18.0.11", "198.18.0.12"}, {0, 0, 0}},
        {"two of three", {"198.18.0.50", "198.18.0.11", "198.18.0.50"}, {1, 0, 1}},
        {"three and one", {"198.18.0.50", "198.18.0.50", "198.18.0.12", "198.18.0.50"},
         {2, 2, 0, 2}},
        {"two pairs", {"198.18.0.50", "198.18.0.60", "198.18.0.60", "198.18.0.50"},
         {1, 1, 1, 1}},
        {"empty addresses count for nobody", {"", "", "198.18.0.12"}, {0, 0, 0}},
        {"one address, a blank after one", {"198.18.0.50", "198.18.0.50 ", " "}, {1, 1, 0}},
        {"one device alone", {"198.18.0.50"}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSet set;
        for (std::size_t i = 0; i < c.addresses.size(); ++i) {
            DeviceInfo device = Record(wxString::Format("%zu", i + 1).c_str(), "dev");
            device.contactAddress = c.addresses[i];
            device.ipAddress = c.addresses[i];
            device.addressSharedWith = 7;  // a stale mark is replaced
            set.Insert(device);
        }
        MarkDevicesSharingAddress(set);
        std::vector<unsigned> marked;
        for (const DeviceInfo& device : set) marked.push_back(device.addressSharedWith);
        EXPECT_EQ(marked, c.sharedWith);
    }
}
