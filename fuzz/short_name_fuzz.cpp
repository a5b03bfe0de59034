// IsShortName against a second, independent reading of the 8.3 rule.
#include "ftp/ftp_listing.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>

namespace {

bool Allowed(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '~';
}

// Stem of at most eight characters, then optionally one dot and at most
// three more; only the allowed characters, no second dot.
bool ShortNameOracle(const std::string& name) {
    if (name == "..") return true;
    for (unsigned char c : name) {
        if (!Allowed(c)) return false;
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return name.size() <= 8;
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot + 1);
    return stem.size() <= 8 && extension.size() <= 3 &&
           extension.find('.') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString name(bytes.data(), wxConvISO8859_1, bytes.size());
    FUZZ_CHECK(IsShortName(name) == ShortNameOracle(bytes));
    return 0;
}
