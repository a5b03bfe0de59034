// The device record and the registry.
#include "core/device_info.h"

#include <climits>
#include <ostream>

const char* ToString(BootFileResult result) {
    switch (result) {
    case BootFileResult::NotSearched: return "NotSearched";
    case BootFileResult::Found: return "Found";
    case BootFileResult::NoneFound: return "NoneFound";
    case BootFileResult::MultipleFound: return "MultipleFound";
    case BootFileResult::ConnectionFailed: return "ConnectionFailed";
    }
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, BootFileResult result) {
    return out << ToString(result);
}

bool DeviceSet::Insert(const DeviceInfo& device) {
    return records_.emplace(device.serial, device).second;
}

DeviceInfo* DeviceSet::Find(std::int32_t serial) {
    auto it = records_.find(serial);
    return it == records_.end() ? nullptr : &it->second;
}

const DeviceInfo* DeviceSet::Find(std::int32_t serial) const {
    auto it = records_.find(serial);
    return it == records_.end() ? nullptr : &it->second;
}

void MarkDevicesSharingAddress(DeviceSet& registry) {
    // The search takes only addresses written as plain dotted quads, so one
    // host has one text; blanks around it are no part of it.
    const auto key = [](const wxString& address) { return wxString(address).Trim(true).Trim(false); };
    std::map<wxString, unsigned> count;
    for (const DeviceInfo& device : registry) {
        const wxString address = key(device.contactAddress);
        if (!address.empty()) ++count[address];
    }
    for (DeviceInfo& device : registry) {
        const wxString address = key(device.contactAddress);
        device.addressSharedWith = address.empty() ? 0 : count[address] - 1;
    }
}

bool ParseSerial(const wxString& word, std::int32_t* serial) {
    long long value = 0;
    // ToLongLong needs the whole word; base 16 takes an optional sign and "0x".
    if (word.empty() || !word.ToLongLong(&value, 16)) return false;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    *serial = static_cast<std::int32_t>(value);
    return true;
}
