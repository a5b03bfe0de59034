// Display rules of the Device Options page.
#include "config/device_options_rules.h"

#include <cstdint>

namespace {

// An error rate from this share of all bytes on is worth the user's attention.
constexpr double kErrorShareLimit = 0.02;
const char kBootPathCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-~:*\\.";
const char* const kOfferedBaudRates[] = {"9600", "19200", "38400", "57600", "115200"};
const char kFastestBaudRate[] = "125000";

bool NothingMoved(const DeviceInfo& d) { return d.rxCount == 0 && d.txCount == 0; }

bool CountsUnknown(const DeviceInfo& d) {
    return d.rxCount == -1 || d.txCount == -1 || d.errorCount == -1 || !d.ftpReachable;
}

// The devices count in 32 bits; the sum wraps like theirs.
std::uint32_t TotalBytes(const DeviceInfo& d) {
    return static_cast<std::uint32_t>(d.rxCount) + static_cast<std::uint32_t>(d.txCount);
}

bool ErrorsBelowLimit(const DeviceInfo& d) {
    return d.errorCount < kErrorShareLimit * TotalBytes(d);
}

}  // namespace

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
    view.percent = view.errors * 100u / total;
    return view;
}

LampState StatisticsLamp(const DeviceInfo& device) {
    if (NothingMoved(device) || CountsUnknown(device)) return LampState::NoInformation;
    return ErrorsBelowLimit(device) ? LampState::Good : LampState::Bad;
}

LampState FtpLamp(const DeviceInfo& device) {
    if (device.ftpLoginFailed) return LampState::NoInformation;
    if (device.ftpTestOk) {
        return device.ftpReachable ? LampState::Good : LampState::NoInformation;
    }
    return device.ftpReachable ? LampState::Bad : LampState::NoInformation;
}

int CheckBootPath(const wxString& path) {
    const wxString allowed(kBootPathCharacters);
    for (const wxUniChar c : path) {
        if (allowed.Find(c) == wxNOT_FOUND) return kBootPathBadCharacters;
    }
    if (path.length() > kMaxBootPathLength) return kBootPathTooLong;
    return kBootPathOk;
}

wxString ShownBaudRate(const wxString& iniBaudrate) {
    for (const char* rate : kOfferedBaudRates) {
        if (iniBaudrate == rate) return rate;
    }
    return kFastestBaudRate;
}

bool StoredNameDiffers(const DeviceInfo& device) {
    return device.chipIniLoaded && device.iniDeviceName != device.name;
}

BootFileView ShownBootFile(const DeviceInfo& device) {
    BootFileView view;
    const BootFileSearch& search = device.bootFileSearch;
    view.warn = device.iniSync && (search.result == BootFileResult::NotSearched ||
                                   search.result == BootFileResult::NoneFound ||
                                   search.result == BootFileResult::MultipleFound);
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
        if (digits == 0 || part > kMaxPart || (digits > 1 && first == '0')) return false;
        value = (value << 8) | part;
        if (++parts == kParts) break;
        if (it == text.end() || *it != '.') return false;
        ++it;
    }
    if (it != text.end()) return false;
    *address = value;
    return true;
}

AddressCheck CheckNetworkAddresses(const wxString& ip, const wxString& netmask,
                                   const wxString& gateway, bool dhcp) {
    AddressCheck check;
    if (dhcp) return check;
    const auto refuse = [&check](AddressField field, AddressProblem problem) {
        check.field = field;
        check.problem = problem;
        return check;
    };
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    if (!ParseDottedAddress(ip, &address))
        return refuse(AddressField::IpAddress, AddressProblem::NotFourNumbers);
    if (!ParseDottedAddress(netmask, &mask))
        return refuse(AddressField::Netmask, AddressProblem::NotFourNumbers);
    // Ones from the left, then zeros: the host part plus one is a power of two.
    // A mask without any one bit makes no subnet at all.
    const std::uint32_t hostPart = ~mask;
    if (mask == 0 || (hostPart & (hostPart + 1)) != 0)
        return refuse(AddressField::Netmask, AddressProblem::NotContiguous);
    const std::uint32_t network = address & mask;
    const std::uint32_t broadcast = network | hostPart;
    // With a /31 or /32 mask every address is one of these two: refused too,
    // since no device of this kind works on such a link.
    if (address == network) return refuse(AddressField::IpAddress, AddressProblem::NetworkAddress);
    if (address == broadcast)
        return refuse(AddressField::IpAddress, AddressProblem::BroadcastAddress);
    if (gateway.empty()) return check;
    std::uint32_t router = 0;
    if (!ParseDottedAddress(gateway, &router))
        return refuse(AddressField::Gateway, AddressProblem::NotFourNumbers);
    if ((router & mask) != network || router == network || router == broadcast)
        return refuse(AddressField::Gateway, AddressProblem::OutsideSubnet);
    return check;
}

ChipIniValueProblem CheckChipIniValue(const wxString& value) {
    if (!value.empty() && value[0] == '"') return ChipIniValueProblem::LeadingQuote;
    for (const wxUniChar c : value) {
        const wxUniChar::value_type code = c.GetValue();
        if (code > 0xFF) return ChipIniValueProblem::NotEightBit;
        if (code < 0x20 || code == 0x7F) return ChipIniValueProblem::ControlCharacter;
    }
    return ChipIniValueProblem::None;
}
