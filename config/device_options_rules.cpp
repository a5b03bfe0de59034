// Display rules of the Device Options page.
#include "config/device_options_rules.h"

#include <wx/intl.h>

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

wxString StatisticsText(const DeviceInfo& device) {
    if (NothingMoved(device)) return _("no bytes transmitted");
    if (CountsUnknown(device)) return wxEmptyString;
    const std::uint32_t total = TotalBytes(device);
    if (total == 0 || ErrorsBelowLimit(device)) return wxEmptyString;
    const std::uint32_t errors = static_cast<std::uint32_t>(device.errorCount);
    const std::uint32_t percent = errors * 100u / total;
    return wxString::Format(_("%lu errors (~%lu%%)"), static_cast<unsigned long>(errors),
                            static_cast<unsigned long>(percent));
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
    const wxString& found = device.bootFileSearch;
    view.warn = device.iniSync && (found.empty() || found == _("none found") ||
                                   found == _("multiple files found!"));
    view.text = device.iniSync && device.iniBootFile.empty() ? _("empty path!") : found;
    return view;
}
