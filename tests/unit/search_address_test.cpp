// Search-address entries as the technician types them: which are taken, where
// the request then goes, and why the others are refused.
#include "core/search_addresses.h"
#include "tests/support/addresses.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SearchAddress, EntriesAndWhereTheyGo) {
    const struct {
        const char* entry;
        SearchAddressCheck check;
        std::uint32_t destination;
    } rows[] = {
        {"10.4.0.20", SearchAddressCheck::Usable, Address(10, 4, 0, 20)},
        {"  10.4.0.20 ", SearchAddressCheck::Usable, Address(10, 4, 0, 20)},
        {"192.168.7.0/24", SearchAddressCheck::Usable, Address(192, 168, 7, 255)},
        {"192.168.7.33/24", SearchAddressCheck::Usable, Address(192, 168, 7, 255)},
        {"172.16.0.0/12", SearchAddressCheck::Usable, Address(172, 31, 255, 255)},
        {"10.0.0.0/8", SearchAddressCheck::Usable, Address(10, 255, 255, 255)},
        {"10.1.2.4/30", SearchAddressCheck::Usable, Address(10, 1, 2, 7)},
        {"10.1.2.3/32", SearchAddressCheck::Usable, Address(10, 1, 2, 3)},
        {"", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.256", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.20.1", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.x", SearchAddressCheck::NotAnAddress, 0},
        {"-10.4.0.2", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.2 10.4.0.3", SearchAddressCheck::NotAnAddress, 0},
        {"plc.local", SearchAddressCheck::NotAnAddress, 0},
        {"0x0a.4.0.20", SearchAddressCheck::NotAnAddress, 0},
        {"010.4.0.20", SearchAddressCheck::NotAnAddress, 0},
        {"10.4..20", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.20.", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.2000", SearchAddressCheck::NotAnAddress, 0},
        {"10.4.0.0/", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/7", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/31", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/33", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/2x", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/+24", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/+9", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/ 9", SearchAddressCheck::BadPrefix, 0},
        {"10.4.0.0/024", SearchAddressCheck::BadPrefix, 0},
        {"127.0.0.1", SearchAddressCheck::NotUsable, 0},
        {"0.0.0.0", SearchAddressCheck::NotUsable, 0},
        {"224.0.0.1", SearchAddressCheck::NotUsable, 0},
        {"255.255.255.255", SearchAddressCheck::NotUsable, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        std::uint32_t destination = 0;
        EXPECT_EQ(ParseSearchAddress(row.entry, &destination), row.check);
        // The destination is compared only for usable entries; for refused ones its value after
        // the call is not checked.
        if (row.check == SearchAddressCheck::Usable) {
            EXPECT_EQ(destination, row.destination);
        }
    }
}

// Entries become destinations in order. Entries that do not parse are dropped, and so is any
// destination already listed, so two entries in the same /24 send one request.
TEST(SearchAddress, DestinationsSkipBadEntriesAndRepeats) {
    wxArrayString searchAddresses;
    searchAddresses.Add("10.4.0.20");
    searchAddresses.Add("nonsense");
    searchAddresses.Add("10.4.0.0/24");
    searchAddresses.Add("10.4.0.77/24");  // the same broadcast address again
    EXPECT_EQ(SearchDestinations(searchAddresses),
              (std::vector<std::uint32_t>{Address(10, 4, 0, 20), Address(10, 4, 0, 255)}));
}
