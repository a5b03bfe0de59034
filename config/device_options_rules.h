// What the Device Options page shows for a device record: the serial-link
// statistics and their lamp, the FTP lamp, the boot file field, the baud rate
// and the check of a boot path before it goes into CHIP.INI. No GUI and no
// words here, so the rules can be checked without a display: the page makes
// the texts (ui/device_options_words.h).
#pragma once

#include "core/device_info.h"
#include "core/result_name.h"

#include <wx/string.h>

#include <cstdint>

enum class LampState { NoInformation, Good, Bad };

// What the statistics field says: nothing (the lamp is Good, or there is
// nothing to judge), that no byte moved, or the errors and their share of all
// bytes in whole per cent.
enum class StatisticsState { Blank, NothingMoved, Errors };
struct StatisticsView {
    StatisticsState state = StatisticsState::Blank;
    std::uint32_t errors = 0;   // Errors only
    std::uint32_t percent = 0;  // Errors only: rounded down
};
StatisticsView ShownStatistics(const DeviceInfo& device);
// Good below 2 % errors of all bytes moved, Bad from 2 % on, NoInformation
// when nothing moved or a count is unknown.
LampState StatisticsLamp(const DeviceInfo& device);
// Good when the device's own FTP client test passed on a reachable device.
LampState FtpLamp(const DeviceInfo& device);

enum class BootPathCheck {
    Ok = 0,
    BadCharacters = 1,
    TooLong = 2,
};
const char* ToString(BootPathCheck result);
constexpr std::size_t kMaxBootPathLength = 31;
// The path as the CNC can boot from it: upper-case letters, digits and
// _-~:*\. only, at most 31 characters. Expects the path already trimmed.
BootPathCheck CheckBootPath(const wxString& path);

// The entry the baud rate choice shows: the stored rate when the device runs
// one of the offered rates, else the fastest one.
wxString ShownBaudRate(const wxString& iniBaudrate);

// The name in CHIP.INI is not the one the device answered the search with:
// the device has to be rebooted to take it.
bool StoredNameDiffers(const DeviceInfo& device);

// What the boot file field says: nothing (not searched), the entry found,
// what went wrong with the search, or that booting is on with an empty path.
enum class BootFileState { Blank, Found, NoneFound, MultipleFound, ConnectionFailed, EmptyPath };
struct BootFileView {
    BootFileState state = BootFileState::Blank;
    wxString entry;     // Found only: the file's line of the listing
    bool warn = false;  // shown in red: booting is on but the file will not be found
};
BootFileView ShownBootFile(const DeviceInfo& device);

// The network settings as the page would send them. A device takes whatever
// command 5 carries, so a typo would cut it off the network: what the user
// typed is checked before anything is written to CHIP.INI or sent. What the
// device itself reported is not: it works with it, and an isolated machine
// network has no gateway at all (the device reports 0.0.0.0).
enum class AddressField { None, IpAddress, Netmask, Gateway };
enum class AddressProblem {
    None,
    NotFourNumbers,      // not four numbers 0-255 separated by dots
    NotContiguous,       // netmask: its one bits are not all on the left
    NetworkAddress,      // IP address: the subnet's own address
    BroadcastAddress,    // IP address: the subnet's broadcast address
    OutsideSubnet,       // gateway: not a host of the IP address's subnet
};
struct AddressCheck {
    AddressField field = AddressField::None;
    AddressProblem problem = AddressProblem::None;
    bool ok() const { return problem == AddressProblem::None; }
};
struct NetworkAddresses {
    wxString ip;
    wxString netmask;
    wxString gateway;
    bool dhcp = false;
};
// The gateway the device takes for "none".
extern const char kNoGateway[];
// Empty or 0.0.0.0: the device routes nothing beyond its subnet.
bool IsNoGateway(const wxString& gateway);
// Expects the values trimmed. With DHCP on the device ignores the addresses
// it is sent, so nothing is checked. Only what the user changed against what
// the device reported is checked: a field's form when it was changed; the IP
// address against its subnet when the address or the netmask was changed;
// the gateway against the subnet when it was changed, or when a changed
// address or netmask moves a gateway that fitted out of the subnet.
AddressCheck CheckNetworkAddresses(const NetworkAddresses& typed,
                                   const NetworkAddresses& reported);
// Four numbers 0-255 separated by dots, no blanks, no leading zeros (some
// devices read "010" as octal): the address in host order.
bool ParseDottedAddress(const wxString& text, std::uint32_t* address);

// A text value bound for CHIP.INI. The INI library would write a value that
// starts with a quote, or holds a TAB, CR or LF, quoted or with backslash
// escapes, which the device reads literally; the file is 8-bit, so a
// character beyond ISO-8859-1 has no byte; other control characters have no
// business in a setting. Expects the value trimmed.
enum class ChipIniValueProblem { None, LeadingQuote, ControlCharacter, NotEightBit };
ChipIniValueProblem CheckChipIniValue(const wxString& value);
