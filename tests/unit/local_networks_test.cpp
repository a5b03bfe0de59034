// Devices outside this computer's networks: which addresses are outside the
// adapters' subnets, how the registry is marked and what it says, and which
// addresses "Give it an address in my network" may propose (all without
// traffic; the check of who answers runs against the simulator).
#include "config/address_proposal.h"
#include "core/local_networks.h"
#include "core/search_addresses.h"
#include "tests/support/addresses.h"
#include "ui/device_options_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a netmask by shifting all ones left by 32 - prefix. Prefix 0 is handled apart because
// shifting a 32-bit value by 32 is undefined in C++. Example: prefix 26 gives 0xFFFFFFC0, split
// into the bytes 255, 255, 255 and 192. Those bytes are passed back through Address, so the mask
// has the same form as the adapter addresses it is compared with.
std::uint32_t Mask(int prefix) {
    const std::uint32_t host = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
    return Address(host >> 24, (host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF);
}

// Builds an adapter record. The name is also used as the display name, so descriptions show it. A
// gateway of 0 stands for no gateway: the rows at the end of this file expect such a device to be
// told 0.0.0.0.
platform::BroadcastAdapter Adapter(const char* name, std::uint32_t address, int prefix,
                                   std::uint32_t gateway = 0) {
    platform::BroadcastAdapter adapter;
    adapter.name = name;
    adapter.displayName = name;
    adapter.address = address;
    adapter.netmask = Mask(prefix);
    adapter.gateway = gateway;
    return adapter;
}

// Builds a registry record whose serial text is the serial in upper-case hexadecimal, so serial
// 0x1A2B gives "1A2B". The same text serves as reported IP and contact address. Tests that need
// the two to differ set contactAddress afterwards.
DeviceInfo Device(std::int32_t serial, const char* address) {
    DeviceInfo device;
    device.serial = serial;
    device.serialText = wxString::Format("%X", static_cast<unsigned>(serial));
    device.name = device.serialText;
    device.ipAddress = address;
    device.contactAddress = address;
    return device;
}

// Turns candidate addresses into dotted text, so a failing comparison prints readable addresses
// instead of raw integers.
std::vector<std::string> Texts(const std::vector<std::uint32_t>& addresses) {
    std::vector<std::string> texts;
    for (std::uint32_t address : addresses) texts.push_back(AddressText(address).ToStdString());
    return texts;
}

}  // namespace

// A device is outside only when at least one adapter has a netmask and no netmasked adapter's
// subnet holds the address. No adapter, adapters without a netmask, or an address that does not
// parse all give false, so missing information never marks a device.
TEST(LocalNetworks, OutsideEverySubnet) {
    const auto ethernet = Adapter("Ethernet", Address(10, 1, 2, 5), 24);
    const auto office = Adapter("eth1", Address(192, 168, 0, 10), 24);
    const auto wide = Adapter("eth2", Address(10, 0, 0, 5), 8);
    const auto tiny = Adapter("eth3", Address(10, 1, 2, 5), 30);
    const auto single = Adapter("ppp0", Address(172, 16, 0, 1), 32);
    const auto linkLocal = Adapter("eth4", Address(169, 254, 7, 7), 16);
    // Prefix 0 makes Mask return 0. OutsideLocalNetworks takes that as no subnet information, not
    // as a network holding every address: alone it gives false, and beside another adapter it is
    // skipped.
    const auto noMask = Adapter("eth5", Address(10, 1, 2, 5), 0);
    using List = std::vector<platform::BroadcastAdapter>;
    const struct {
        const char* name;
        List adapters;
        const char* address;
        bool outside;
    } rows[] = {
        {"same /24", {ethernet}, "10.1.2.77", false},
        {"factory address on the same wire", {ethernet}, "192.168.0.20", true},
        {"neighbouring /24", {ethernet}, "10.1.3.5", true},
        {"second adapter holds it", {ethernet, office}, "192.168.0.20", false},
        {"outside both", {ethernet, office}, "172.16.4.4", true},
        {"/8 holds a far address", {wide}, "10.200.1.1", false},
        {"/8 ends at 10.255.255.255", {wide}, "11.0.0.1", true},
        {"/30 holds its hosts", {tiny}, "10.1.2.6", false},
        {"/30 next block", {tiny}, "10.1.2.8", true},
        {"/32 holds itself only", {single}, "172.16.0.2", true},
        {"link-local device, wired adapter", {office}, "169.254.3.4", true},
        {"link-local device, link-local adapter", {linkLocal}, "169.254.3.4", false},
        {"no adapter: nothing to be outside of", {}, "10.1.3.5", false},
        {"adapter without netmask says nothing", {noMask}, "10.1.3.5", false},
        {"adapter without netmask beside one with", {noMask, office}, "10.1.3.5", true},
        {"not an address", {ethernet}, "10.1.3", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OutsideLocalNetworks(row.adapters, row.address), row.outside);
    }
}

// Adapters without a netmask are left out of the description. An adapter with an empty display
// name falls back to its name. Each entry is name, address and prefix length, and entries are
// joined by a comma and a blank. The last line checks that PrefixLength undoes Mask for every
// prefix these tests use, 0 and 32 included.
TEST(LocalNetworks, DescriptionNamesEachAdapterWithItsPrefix) {
    auto unnamed = Adapter("{4D36E972-E325}", Address(192, 168, 0, 10), 26);
    unnamed.displayName.clear();
    const std::vector<platform::BroadcastAdapter> adapters = {
        Adapter("Ethernet", Address(10, 1, 2, 5), 24), Adapter("eth5", Address(10, 9, 9, 9), 0),
        unnamed, Adapter("WLAN 2", Address(172, 16, 0, 1), 12)};
    EXPECT_EQ(DescribeLocalNetworks(adapters),
              "Ethernet 10.1.2.5/24, {4D36E972-E325} 192.168.0.10/26, WLAN 2 172.16.0.1/12");
    for (int prefix : {0, 8, 12, 24, 26, 30, 32}) EXPECT_EQ(PrefixLength(Mask(prefix)), prefix);
}

// Only one /24 adapter is known. A device named by a single search address, or lying inside a
// searched subnet, is not marked even though the adapter's subnet does not hold it. The unparsable
// search entry is ignored rather than failing the call, so only serial 2 ends up marked.
TEST(LocalNetworks, RegistryMarksAndWords) {
    const std::vector<platform::BroadcastAdapter> adapters = {
        Adapter("Ethernet", Address(10, 1, 2, 5), 24)};
    DeviceSet registry;
    registry.Insert(Device(1, "10.1.2.20"));     // in the subnet
    registry.Insert(Device(2, "192.168.0.20"));  // factory address on the same wire
    registry.Insert(Device(3, "10.4.0.20"));     // behind a router, named by a search address
    registry.Insert(Device(4, "10.5.0.7"));      // in a searched subnet
    wxArrayString searchAddresses;
    searchAddresses.Add("10.4.0.20");
    searchAddresses.Add("10.5.0.0/16");
    searchAddresses.Add("not an address");
    MarkDevicesOutsideLocalNetworks(registry, adapters, searchAddresses);

    // A translation that returns its text unchanged, so expected words can be compared as written.
    const Translate english = [](const char* text) { return wxString(text); };
    const struct {
        std::int32_t serial;
        bool skipped;
        const char* words;
    } rows[] = {
        {1, false, ""},
        {2, false, "outside this computer's networks: Ethernet 10.1.2.5/24"},
        {2, true, "not tested: outside this computer's networks: Ethernet 10.1.2.5/24"},
        {3, false, ""},
        {4, false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.serial);
        DeviceInfo device = *registry.Find(row.serial);
        // A device is expected to be marked exactly when text is expected, so an empty words
        // column also means not marked.
        EXPECT_EQ(device.outsideLocalNetworks, std::string(row.words) != "");
        // The skip flag is set only on the copy. It adds the "not tested: " lead to the text
        // without touching the registry. Serial 2 appears twice so both forms are checked.
        device.testSkippedOutside = row.skipped;
        EXPECT_EQ(OutsideNetworksText(device, english), row.words);
    }
}

// Only adapters whose subnet has room for a host besides the adapter itself are offered, in input
// order. No netmask (b), /31 (d) and /32 (e) drop out. The /30 (c) keeps one spare host.
TEST(LocalNetworks, AdaptersWithRoomForADevice) {
    const std::vector<platform::BroadcastAdapter> adapters = {
        Adapter("a", Address(10, 1, 2, 5), 24), Adapter("b", Address(10, 9, 9, 9), 0),
        Adapter("c", Address(10, 3, 0, 1), 30), Adapter("d", Address(10, 4, 0, 1), 31),
        Adapter("e", Address(10, 5, 0, 1), 32)};
    std::vector<std::string> names;
    for (const auto& adapter : AdaptersToMoveInto(adapters)) names.push_back(adapter.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
}

TEST(AddressProposal, CandidatesLeaveOutWhatIsTaken) {
    DeviceSet registry;
    registry.Insert(Device(1, "192.168.0.253"));
    DeviceInfo moved = Device(2, "192.168.0.250");  // its old answer: it may keep it
    registry.Insert(moved);
    DeviceInfo edited = Device(3, "192.168.0.249");
    edited.contactAddress = "192.168.0.248";  // both addresses of a record count
    registry.Insert(edited);
    const struct {
        const char* name;
        platform::BroadcastAdapter adapter;
        std::size_t most;
        std::vector<std::string> candidates;
    } rows[] = {
        {"/24 from the top, without gateway, registry and own",
         Adapter("eth0", Address(192, 168, 0, 1), 24, Address(192, 168, 0, 254)), 5,
         {"192.168.0.252", "192.168.0.251", "192.168.0.250", "192.168.0.247", "192.168.0.246"}},
        {"the adapter's own address is never proposed",
         Adapter("eth0", Address(192, 168, 0, 252), 24), 2, {"192.168.0.254", "192.168.0.251"}},
        {"/30: two hosts, one is the adapter", Adapter("eth0", Address(10, 0, 0, 1), 30), 5,
         {"10.0.0.2"}},
        {"/30 with a gateway: none left",
         Adapter("eth0", Address(10, 0, 0, 1), 30, Address(10, 0, 0, 2)), 5, {}},
        {"/29 near the bottom: network address left out",
         Adapter("eth0", Address(10, 0, 0, 6), 29), 9,
         {"10.0.0.5", "10.0.0.4", "10.0.0.3", "10.0.0.2", "10.0.0.1"}},
        {"/31 has no hosts of its own", Adapter("eth0", Address(10, 0, 0, 0), 31), 5, {}},
        {"/32", Adapter("eth0", Address(10, 0, 0, 1), 32), 5, {}},
        {"no netmask", Adapter("eth0", Address(10, 0, 0, 1), 0), 5, {}},
        {"at most as many as asked", Adapter("eth0", Address(10, 0, 0, 1), 8), 3,
         {"10.255.255.254", "10.255.255.253", "10.255.255.252"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Texts(CandidateAddresses(row.adapter, registry, 2, row.most)), row.candidates);
    }
}

TEST(AddressProposal, TypedAddressAndTheSettingsSent) {
    const auto adapter = Adapter("eth0", Address(198, 18, 0, 1), 26, Address(198, 18, 0, 62));
    const struct {
        const char* typed;
        AddressInNetwork check;
    } rows[] = {
        {"198.18.0.20", AddressInNetwork::Usable},
        {" 198.18.0.61 ", AddressInNetwork::Usable},
        {"198.18.0.0", AddressInNetwork::NetworkOrBroadcast},
        {"198.18.0.63", AddressInNetwork::NetworkOrBroadcast},
        {"198.18.0.1", AddressInNetwork::ThisComputerOrGateway},
        {"198.18.0.62", AddressInNetwork::ThisComputerOrGateway},
        {"198.18.0.64", AddressInNetwork::OutsideTheNetwork},
        {"10.1.2.5", AddressInNetwork::OutsideTheNetwork},
        {"198.18.0", AddressInNetwork::NotAnAddress},
        {"198.18.0.020", AddressInNetwork::NotAnAddress},
        {"", AddressInNetwork::NotAnAddress},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(CheckAddressInNetwork(adapter, row.typed), row.check);
    }
    // The settings sent carry the trimmed IP, the adapter's netmask as dotted text and its
    // gateway, always with DHCP off.
    const NetworkAddresses sent = AddressesInNetwork(adapter, " 198.18.0.20");
    EXPECT_EQ(sent.ip, "198.18.0.20");
    EXPECT_EQ(sent.netmask, "255.255.255.192");
    EXPECT_EQ(sent.gateway, "198.18.0.62");
    EXPECT_FALSE(sent.dhcp);
    // No gateway: the device is told "none" as it reads it.
    EXPECT_EQ(AddressesInNetwork(Adapter("eth0", Address(198, 18, 0, 1), 26), "198.18.0.20").gateway,
              "0.0.0.0");
}
