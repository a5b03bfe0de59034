// Any CHIP.INI a device may hold, loaded, edited as the Device Options page
// does and saved: no crash, nothing logged, and every line the program does
// not write goes back to the device unchanged and in its place.
#include "config/chip_ini.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/wx_fuzz_init.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The names of the keys the program writes. Lines of these keys may change
// (in any section: a name in another section is left out of the check too).
const char* const kWrittenKeys[] = {"NAME",          "ADDRESS",  "NETMASK",   "GATEWAY",
                                    "DHCP",          "FTP_SERVER_IP", "FTP_USER",
                                    "FTP_PASSWORD",  "FTP_NOOP_TIME", "BAUDRATE",
                                    "BOOTFILE",      "SYNC",     "DRIVES"};

// LF, CR LF and a lone CR each end a line; a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The key of a line "  Key = value" whose key (escapes removed, case
// ignored) is one the program writes, or "".
std::string WrittenKey(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return "";
    std::string key;
    for (std::size_t i = 0; i < equals; ++i) {
        if (line[i] != '\\') key += Upper(line[i]);
    }
    while (!key.empty() && IsBlank(key.back())) key.pop_back();
    std::size_t start = 0;
    while (start < key.size() && IsBlank(key[start])) ++start;
    key.erase(0, start);
    for (const char* name : kWrittenKeys) {
        if (key == name) return key;
    }
    return "";
}

bool IsWrittenKeyLine(const std::string& line) { return !WrittenKey(line).empty(); }

// A key the program writes that the file holds twice: which of the lines
// counts is the library's business, so what reads back is not checked.
bool HasRepeatedWrittenKey(const std::vector<std::string>& lines) {
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
        const std::string key = WrittenKey(line);
        if (key.empty()) continue;
        for (const std::string& earlier : seen) {
            if (earlier == key) return true;
        }
        seen.push_back(key);
    }
    return false;
}

// A key the program writes, marked "!" in the file: the library keeps such an
// entry as it stands and ignores writes to it, so what reads back is its own.
bool HasLockedWrittenKey(const std::vector<std::string>& lines) {
    for (std::string line : lines) {
        const std::size_t bang = line.find_first_not_of(" \t");
        if (bang == std::string::npos || line[bang] != '!') continue;
        line.erase(0, bang + 1);
        if (IsWrittenKeyLine(line)) return true;
    }
    return false;
}

std::string Bytes(const wxString& text) {
    std::string bytes;
    for (wxUniChar c : text) {
        FUZZ_CHECK(c.GetValue() <= 0xFF);  // the file is 8-bit text
        bytes += static_cast<char>(c.GetValue());
    }
    return bytes;
}

// Saves `device` and checks the saved text against the file it came from.
void CheckSaved(const DeviceInfo& device, const std::vector<std::string>& before) {
    const std::string saved = Bytes(BuildChipIniText(device));
    // Every line ends with CR LF, and nothing but a line end holds CR or LF.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\r') FUZZ_CHECK(i + 1 < saved.size() && saved[i + 1] == '\n');
        if (saved[i] == '\n') FUZZ_CHECK(i > 0 && saved[i - 1] == '\r');
    }
    FUZZ_CHECK(saved.empty() || saved.size() >= 2);
    if (!saved.empty()) FUZZ_CHECK(saved.compare(saved.size() - 2, 2, "\r\n") == 0);

    // The lines the program does not write come back in their order: each is
    // found in the saved text after the one before it.
    const std::vector<std::string> after = SplitLines(saved);
    std::size_t next = 0;
    for (const std::string& line : before) {
        if (IsWrittenKeyLine(line)) continue;
        while (next < after.size() && after[next] != line) ++next;
        if (next == after.size()) {
            std::fprintf(stderr, "line lost or changed: [%s]\n", line.c_str());
            FUZZ_CHECK(!"a line the program does not write came back");
        }
        ++next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t loggedBefore = LibraryLogCount();
    const std::string file(reinterpret_cast<const char*>(data), size);
    DeviceInfo device;
    device.chipIniText = ChipIniTextFromFile(file);
    device.chipIniLoaded = true;
    ReadChipIniKeys(device);
    if (device.chipIniText.empty()) return 0;  // an empty file is never saved
    const std::vector<std::string> before = SplitLines(file);

    // Saved as loaded: the page shows what the file holds and the user
    // changes nothing (the address keys come from the search).
    device.ipAddress = device.iniIpAddress;
    device.netmask = device.iniNetmask;
    device.gateway = device.iniGateway;
    device.dhcp = device.iniDhcp;
    CheckSaved(device, before);

    // Saved after an edit of every key the page offers.
    device.iniDeviceName = "Press7";
    device.ipAddress = "198.18.0.77";
    device.netmask = "255.255.0.0";
    device.gateway = "198.18.0.254";
    device.dhcp = !device.dhcp;
    device.iniFtpServerIp = "198.18.0.1";
    device.iniFtpUser = "cnc";
    device.iniFtpPassword = "secret";
    device.iniBaudrate = "115200";
    device.iniBootFile = "B:\\APP\\PRESS.EXE";
    device.iniSync = !device.iniSync;
    device.driveBEnabled = !device.driveBEnabled;
    device.driveDEnabled = false;
    device.driveZEnabled = !device.driveZEnabled;
    CheckSaved(device, before);

    // What was saved reads back as the page left it.
    if (HasRepeatedWrittenKey(before) || HasLockedWrittenKey(before)) return 0;
    DeviceInfo reread;
    reread.chipIniText = ChipIniTextFromFile(Bytes(BuildChipIniText(device)));
    ReadChipIniKeys(reread);
    FUZZ_CHECK(reread.iniDeviceName == device.iniDeviceName);
    FUZZ_CHECK(reread.iniIpAddress == device.ipAddress);
    FUZZ_CHECK(reread.iniBootFile == device.iniBootFile);
    FUZZ_CHECK(reread.iniSync == device.iniSync);
    FUZZ_CHECK(reread.driveBEnabled == device.driveBEnabled);
    FUZZ_CHECK(reread.driveZEnabled == device.driveZEnabled);
    FUZZ_CHECK(!reread.driveDEnabled);

    FUZZ_CHECK(LibraryLogCount() == loggedBefore);
    return 0;
}
