// Display rules of the Device Options page.
#include "config/device_options_rules.h"
#include "core/latin1.h"

#include <cstdint>

namespace {

// An error rate from this share of all bytes on is worth the user's attention.
constexpr double kErrorShareLimit = 0.02;
// Upper-case letters only: a lower-case letter is reported as BadCharacters.
const char kBootPathCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~:*\\.";
// Compared as exact strings by ShownBaudRate; any other stored value, empty included, shows
// kFastestBaudRate.
const char* const kOfferedBaudRates[] = {"9600", "19200", "38400", "57600", "115200"};
const char kFastestBaudRate[] = "125000";

// Tested before CountsUnknown in both callers, so two zero counts give NothingMoved even when the
// error count is unknown.
bool NothingMoved(const DeviceInfo& d) { return d.rxCount == 0 && d.txCount == 0; }

// -1 marks a count the device did not report; an unreachable FTP server also leaves the counts
// unjudged.
bool CountsUnknown(const DeviceInfo& d) {
    return d.rxCount == -1 || d.txCount == -1 || d.errorCount == -1 || !d.ftpReachable;
}

// The devices count in 32 bits; the sum wraps like theirs.
std::uint32_t TotalBytes(const DeviceInfo& d) {
    // Callers test CountsUnknown first, so -1 never reaches this sum; the sum is taken modulo
    // 2^32.
    return static_cast<std::uint32_t>(d.rxCount) + static_cast<std::uint32_t>(d.txCount);
}

bool ErrorsBelowLimit(const DeviceInfo& d) {
    // The comparison runs in double: with 1000 bytes the limit is 20, so 19 errors are below it
    // and 20 are not.
    return d.errorCount < kErrorShareLimit * TotalBytes(d);
}

}  // namespace

// Returns the default Blank view when the counts are unknown or the errors stay below the limit; a
// zero total is caught before the division.
StatisticsView ShownStatistics(const DeviceInfo& device) {
    StatisticsView view;
    if (NothingMoved(device)) {
        view.state = StatisticsState::NothingMoved;
        return view;
    }
    if (CountsUnknown(device)) return view;
    const std::uint32_t total = TotalBytes(device);
    if (total == 0 || ErrorsBelowLimit(device)) return view;
    view.state = StatisticsState::Errors;
    view.errors = static_cast<std::uint32_t>(device.errorCount);
    // Whole per cent, rounded down by the integer division: 25 errors of 1000 bytes give 2500 /
    // 1000 = 2.
    view.percent = view.errors * 100u / total;
    return view;
}

LampState StatisticsLamp(const DeviceInfo& device) {
    // A Bad lamp with a Blank statistics field cannot happen, since both use the same order of
    // tests.
    if (NothingMoved(device) || CountsUnknown(device)) return LampState::NoInformation;
    return ErrorsBelowLimit(device) ? LampState::Good : LampState::Bad;
}

LampState FtpLamp(const DeviceInfo& device) {
    // A failed log-in overrides everything; otherwise reachability decides between a result and
    // NoInformation, and only a failed test on a reachable device is Bad.
    if (device.ftpLoginFailed) return LampState::NoInformation;
    if (device.ftpTestOk) {
        return device.ftpReachable ? LampState::Good : LampState::NoInformation;
    }
    return device.ftpReachable ? LampState::Bad : LampState::NoInformation;
}

const char* ToString(BootPathCheck result) {
    switch (result) {
    case BootPathCheck::Ok: return "Ok";
    case BootPathCheck::BadCharacters: return "BadCharacters";
    case BootPathCheck::TooLong: return "TooLong";
    }
    return "unknown";
}

// Characters are checked before the length, so an overlong path with a bad character reports
// BadCharacters.
BootPathCheck CheckBootPath(const wxString& path) {
    const wxString allowed(kBootPathCharacters);
    for (const wxUniChar c : path) {
        if (allowed.Find(c) == wxNOT_FOUND) return BootPathCheck::BadCharacters;
    }
    if (path.length() > kMaxBootPathLength) return BootPathCheck::TooLong;
    return BootPathCheck::Ok;
}

wxString ShownBaudRate(const wxString& iniBaudrate) {
    for (const char* rate : kOfferedBaudRates) {
        // Returns the table's literal, not `iniBaudrate` itself.
        if (iniBaudrate == rate) return rate;
    }
    return kFastestBaudRate;
}

bool StoredNameDiffers(const DeviceInfo& device) {
    // Without a loaded CHIP.INI, iniDeviceName is not compared at all.
    return device.chipIniLoaded && device.iniDeviceName != device.name;
}

BootFileView ShownBootFile(const DeviceInfo& device) {
    BootFileView view;
    const BootFileSearch& search = device.bootFileSearch;
    // `warn` is set apart from `state`: with booting on, an empty path still warns when the search
    // was not run or found none or several.
    view.warn = device.iniSync && (search.result == BootFileResult::NotSearched ||
                                   search.result == BootFileResult::NoneFound ||
                                   search.result == BootFileResult::MultipleFound);
    // An empty path with booting on overrides whatever the search returned.
    if (device.iniSync && device.iniBootFile.empty()) {
        view.state = BootFileState::EmptyPath;
        return view;
    }
    switch (search.result) {
    case BootFileResult::NotSearched: view.state = BootFileState::Blank; break;
    case BootFileResult::Found:
        view.state = BootFileState::Found;
        view.entry = search.entry;
        break;
    case BootFileResult::NoneFound: view.state = BootFileState::NoneFound; break;
    case BootFileResult::MultipleFound: view.state = BootFileState::MultipleFound; break;
    case BootFileResult::ConnectionFailed: view.state = BootFileState::ConnectionFailed; break;
    }
    return view;
}

bool ParseDottedAddress(const wxString& text, std::uint32_t* address) {
    constexpr int kParts = 4;
    constexpr int kMaxDigits = 3;
    constexpr unsigned kMaxPart = 255;
    std::uint32_t value = 0;
    int parts = 0;
    wxString::const_iterator it = text.begin();
    for (;;) {
        unsigned part = 0;
        int digits = 0;
        wxUniChar first = 0;
        while (it != text.end() && *it >= '0' && *it <= '9') {
            if (digits == 0) first = *it;
            if (++digits > kMaxDigits) return false;
            part = part * 10 + static_cast<unsigned>(*it - '0');
            ++it;
        }
        // "0" passes, "00" and "07" fail as leading zeros, "256" fails as above 255.
        if (digits == 0 || part > kMaxPart || (digits > 1 && first == '0')) return false;
        value = (value << 8) | part;
        if (++parts == kParts) break;
        if (it == text.end() || *it != '.') return false;
        ++it;
    }
    // Anything after the fourth part, such as a trailing dot or blank, refuses the whole text.
    if (it != text.end()) return false;
    *address = value;
    return true;
}

const char kNoGateway[] = "0.0.0.0";

bool IsNoGateway(const wxString& gateway) { return gateway.empty() || gateway == kNoGateway; }

namespace {

// A subnet the device can live in: both values readable, the mask's one bits
// on the left.
struct Subnet {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    std::uint32_t network() const { return address & mask; }
    std::uint32_t broadcast() const { return network() | ~mask; }
};

bool IsContiguousMask(std::uint32_t mask) {
    // Ones from the left, then zeros: the host part plus one is a power of
    // two. A mask without any one bit makes no subnet at all.
    const std::uint32_t hostPart = ~mask;
    // With mask 0 the host part plus one wraps to 0 and would pass the bit test, hence the
    // explicit check.
    return mask != 0 && (hostPart & (hostPart + 1)) == 0;
}

bool ReadSubnet(const NetworkAddresses& values, Subnet* subnet) {
    // Stops at the first failure; `subnet` may then be partly written and must not be used.
    return ParseDottedAddress(values.ip, &subnet->address) &&
           ParseDottedAddress(values.netmask, &subnet->mask) && IsContiguousMask(subnet->mask);
}

// A real gateway that is one of the subnet's hosts.
bool GatewayFits(const wxString& gateway, const Subnet& subnet) {
    // The subnet's own network and broadcast addresses are refused as gateways even though they
    // share its prefix.
    std::uint32_t router = 0;
    if (!ParseDottedAddress(gateway, &router)) return false;
    return (router & subnet.mask) == subnet.network() && router != subnet.network() &&
           router != subnet.broadcast();
}

}  // namespace

AddressCheck CheckNetworkAddresses(const NetworkAddresses& typed,
                                   const NetworkAddresses& reported) {
    AddressCheck check;
    // With DHCP on, the returned check is ok.
    if (typed.dhcp) return check;
    // Sets the field and problem on the shared check and returns a copy of it, so each refusal is
    // one return.
    const auto refuse = [&check](AddressField field, AddressProblem problem) {
        check.field = field;
        check.problem = problem;
        return check;
    };
    const bool ipChanged = typed.ip != reported.ip;
    const bool maskChanged = typed.netmask != reported.netmask;
    // An emptied field and the 0.0.0.0 the device reported both mean "none".
    const bool gatewayChanged =
        IsNoGateway(typed.gateway) != IsNoGateway(reported.gateway) ||
        (!IsNoGateway(typed.gateway) && typed.gateway != reported.gateway);

    // A scratch value: this stage judges only the form of each changed field.
    std::uint32_t value = 0;
    if (ipChanged && !ParseDottedAddress(typed.ip, &value))
        return refuse(AddressField::IpAddress, AddressProblem::NotFourNumbers);
    if (maskChanged) {
        if (!ParseDottedAddress(typed.netmask, &value))
            return refuse(AddressField::Netmask, AddressProblem::NotFourNumbers);
        if (!IsContiguousMask(value))
            return refuse(AddressField::Netmask, AddressProblem::NotContiguous);
    }
    if (gatewayChanged && !IsNoGateway(typed.gateway) &&
        !ParseDottedAddress(typed.gateway, &value))
        return refuse(AddressField::Gateway, AddressProblem::NotFourNumbers);

    // The relations need a subnet; one the device reported and the user left
    // alone is not judged.
    Subnet subnet;
    // Only an unchanged field the device reported can fail here, so such a subnet is left unjudged
    // and the check passes.
    if (!ReadSubnet(typed, &subnet)) return check;
    if (ipChanged || maskChanged) {
        // The IP address is blamed when both it and the netmask changed.
        const AddressField blamed = ipChanged ? AddressField::IpAddress : AddressField::Netmask;
        // With a /31 or /32 mask every address is one of these two: refused
        // too, since no device of this kind works on such a link.
        if (subnet.address == subnet.network())
            return refuse(blamed, AddressProblem::NetworkAddress);
        if (subnet.address == subnet.broadcast())
            return refuse(blamed, AddressProblem::BroadcastAddress);
    }
    if (IsNoGateway(typed.gateway) || GatewayFits(typed.gateway, subnet)) return check;
    Subnet before;
    // An unchanged gateway that already did not fit the reported subnet is not refused; one that
    // fitted is refused once a changed address or netmask moves it outside.
    const bool fittedBefore = !IsNoGateway(reported.gateway) && ReadSubnet(reported, &before) &&
                              GatewayFits(reported.gateway, before);
    if (gatewayChanged || ((ipChanged || maskChanged) && fittedBefore))
        return refuse(AddressField::Gateway, AddressProblem::OutsideSubnet);
    return check;
}

ChipIniValueProblem CheckChipIniValue(const wxString& value) {
    // The quote test looks only at the first character; the loop then returns the first character
    // that fails.
    if (!value.empty() && value[0] == '"') return ChipIniValueProblem::LeadingQuote;
    for (const wxUniChar c : value) {
        const wxUniChar::value_type code = c.GetValue();
        // The Latin-1 test comes first, so a character beyond ISO-8859-1 is reported as
        // NotEightBit; TAB, CR and LF fall under the control test.
        if (!IsLatin1(c)) return ChipIniValueProblem::NotEightBit;
        if (code < 0x20 || code == 0x7F) return ChipIniValueProblem::ControlCharacter;
    }
    return ChipIniValueProblem::None;
}
