// Any datagram on port 8003 as a search answer: no read outside the received
// bytes, and a kept answer always names a device the pages can show and reach.
#include "fuzz/fuzz_check.h"
#include "search/device_search.h"

#include <cstdint>

namespace {

// Words are split at white space, and a zero byte ends a text: neither can be
// inside a stored word.
bool IsOneWord(const wxString& text) {
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
            c == wxUniChar(0) || c.GetValue() > 0xFF)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DeviceInfo device;
    device.name = "stale";  // must not survive a fresh reading
    const bool kept = ParseSearchAnswer(reinterpret_cast<const char*>(data), size, &device);
    if (!kept) return 0;
    FUZZ_CHECK(device.serial != 0);
    FUZZ_CHECK(!device.serialText.empty() && !device.ipAddress.empty() && !device.name.empty());
    FUZZ_CHECK(device.contactAddress == device.ipAddress);
    std::int32_t again = 0;
    FUZZ_CHECK(ParseSerial(device.serialText, &again) && again == device.serial);
    const wxString* words[] = {
        &device.serialText,      &device.ipAddress,       &device.netmask,
        &device.gateway,         &device.name,            &device.extendedField1,
        &device.extendedField2,  &device.extendedField3,  &device.extendedField4,
        &device.extendedField5,  &device.extendedField6,  &device.extendedField7,
        &device.extendedField8,  &device.extendedField9,  &device.extendedField10};
    for (const wxString* word : words) FUZZ_CHECK(IsOneWord(*word));
    return 0;
}
