// Search addresses: what the technician may enter, and where each entry sends
// the request.
#include "core/search_addresses.h"

#include "platform/net.h"

#include <algorithm>
#include <cstring>


namespace {

// Addresses travel in network order; the subnet arithmetic wants numbers.
std::uint32_t FromNetworkOrder(std::uint32_t value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint32_t ToNetworkOrder(std::uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    std::uint32_t result = 0;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

bool IsUnicastHost(std::uint32_t host) {
    const unsigned first = host >> 24;
    return first != 0 && first != 127 && first < 224;
}

}  // namespace

bool CanBeDeviceAddress(std::uint32_t addressNetworkOrder) {
    return IsUnicastHost(FromNetworkOrder(addressNetworkOrder));
}

SearchAddressCheck ParseSearchAddress(const wxString& text, std::uint32_t* destination,
                                      std::uint32_t* netmask) {
    wxString entry(text);
    entry.Trim(true).Trim(false);
    wxString addressText = entry;
    long prefix = 32;
    const int slash = entry.Find('/');
    if (slash != wxNOT_FOUND) {
        addressText = entry.Left(static_cast<std::size_t>(slash));
        const wxString prefixText = entry.Mid(static_cast<std::size_t>(slash) + 1);
        // One or two digits, no sign.
        if (prefixText.empty() || prefixText.length() > 2) return SearchAddressCheck::BadPrefix;
        for (wxUniChar c : prefixText) {
            if (c < '0' || c > '9') return SearchAddressCheck::BadPrefix;
        }
        if (!prefixText.ToLong(&prefix, 10)) return SearchAddressCheck::BadPrefix;
        // Below /8 the "subnet" would be a good part of the internet; /31 and
        // /32 have no broadcast address of their own (/32 is one address).
        if (prefix < kSmallestSearchPrefix || prefix == 31 || prefix > 32)
            return SearchAddressCheck::BadPrefix;
    }
    // Four decimal numbers and three dots, nothing else: inet_pton alone
    // would also take what a typing slip makes of an address.
    if (addressText.empty() || addressText.length() > 15) return SearchAddressCheck::NotAnAddress;
    int dots = 0;
    for (wxUniChar c : addressText) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return SearchAddressCheck::NotAnAddress;
    }
    std::uint32_t address = 0;
    if (dots != 3 || !platform::ParseIPv4(addressText.mb_str(wxConvISO8859_1), &address))
        return SearchAddressCheck::NotAnAddress;
    const std::uint32_t host = FromNetworkOrder(address);
    // The limited broadcast goes out on every adapter anyway.
    if (!IsUnicastHost(host)) return SearchAddressCheck::NotUsable;
    std::uint32_t target = host;
    std::uint32_t mask = 0xFFFFFFFFu;
    if (prefix < 32) {
        mask = 0xFFFFFFFFu << (32 - prefix);
        target = (host & mask) | ~mask;
    }
    if (destination != nullptr) *destination = ToNetworkOrder(target);
    if (netmask != nullptr) *netmask = ToNetworkOrder(mask);
    return SearchAddressCheck::Usable;
}

std::vector<std::uint32_t> SearchDestinations(const wxArrayString& searchAddresses) {
    std::vector<std::uint32_t> result;
    for (const wxString& entry : searchAddresses) {
        std::uint32_t destination = 0;
        if (ParseSearchAddress(entry, &destination) != SearchAddressCheck::Usable) continue;
        if (std::find(result.begin(), result.end(), destination) == result.end())
            result.push_back(destination);
    }
    return result;
}

bool SearchAddressesCover(const wxArrayString& searchAddresses,
                          std::uint32_t addressNetworkOrder) {
    for (const wxString& entry : searchAddresses) {
        std::uint32_t destination = 0, netmask = 0;
        if (ParseSearchAddress(entry, &destination, &netmask) != SearchAddressCheck::Usable)
            continue;
        if ((destination & netmask) == (addressNetworkOrder & netmask)) return true;
    }
    return false;
}
