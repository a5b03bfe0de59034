// CHIP.INI: read and edit the thirteen keys of a device's settings file with
// wxFileConfig over text in memory.
#include "config/chip_ini.h"
#include "core/latin1.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/convauto.h>

#include <memory>
#include <mutex>
#include <string>

namespace {

const char kDeviceName[] = "DEVICE/NAME";
const char kIpAddress[] = "IP/ADDRESS";
const char kIpNetmask[] = "IP/NETMASK";
const char kIpGateway[] = "IP/GATEWAY";
const char kIpDhcp[] = "IP/DHCP";
const char kFtpServerIp[] = "MY_FTP/FTP_SERVER_IP";
const char kFtpUser[] = "MY_FTP/FTP_USER";
const char kFtpPassword[] = "MY_FTP/FTP_PASSWORD";
const char kFtpNoopTime[] = "MY_FTP/FTP_NOOP_TIME";
const char kBaudrate[] = "USER/BAUDRATE";
const char kBootFile[] = "I6_BOOT/BOOTFILE";
const char kSync[] = "USER/SYNC";
const char kDrives[] = "USER/DRIVES";

// The file is 8-bit text: one character per byte in both directions, so
// whatever the device holds goes back byte for byte.
wxString TextFromBytes(const std::string& bytes) {
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

bool BytesFromText(const wxString& text, std::string* bytes) { return ToLatin1(text, bytes); }

// wxFileConfig reads a backslash as the start of an escape; doubling every
// backslash before it sees the text makes them literal.
wxString DoubleBackslashes(const wxString& text) {
    wxString result(text);
    result.Replace("\\", "\\\\");
    return result;
}

// Undoes the doubling: every pair becomes one, scanned from the left.
wxString HalveBackslashes(const wxString& text) {
    wxString result;
    result.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        result += *it;
        if (*it == '\\') {
            wxString::const_iterator next = it + 1;
            if (next != text.end() && *next == '\\') it = next;
        }
    }
    return result;
}

// The library writes the line ends of the platform; the device wants CR LF.
wxString WithCrLf(const wxString& text) {
    wxString result;
    result.reserve(text.length() + text.length() / 16);
    for (wxUniChar c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// Characters no 8-bit file can hold: they stand in for what the library
// would lose, and cannot be mistaken for anything the file had.
const wxUniChar kNulStandIn(0xE000);
const wxUniChar kEmptyLineStandIn(0xE001);

// wxFileConfig 3.2 drops empty lines when it reads from a stream. Each one is
// handed over as a comment line of our own and turned back after the save.
const wxString kEmptyLineMark = wxString(';') + kEmptyLineStandIn;

// wxFileConfig reads its text as a C string: a NUL byte (a file cut by a power
// loss ends in them) would drop everything after it, and the saved file would
// lose those lines. NUL travels through the library as its stand-in.
wxString HideNuls(const wxString& text) {
    wxString result(text);
    for (wxString::iterator it = result.begin(); it != result.end(); ++it) {
        if (*it == wxUniChar(0)) *it = kNulStandIn;
    }
    return result;
}

wxString RestoreNuls(const wxString& text) {
    wxString result(text);
    for (wxString::iterator it = result.begin(); it != result.end(); ++it) {
        if (*it == kNulStandIn) *it = wxUniChar(0);
    }
    return result;
}

wxString MarkEmptyLines(const wxString& text) {
    wxString result;
    result.reserve(text.length());
    bool lineStart = true;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        wxUniChar c = *it;
        if (c == '\r') {
            // CR LF and a lone CR both end a line.
            wxString::const_iterator next = it + 1;
            if (next != text.end() && *next == '\n') it = next;
            c = '\n';
        }
        if (c == '\n' && lineStart) result += kEmptyLineMark;
        result += c;
        lineStart = c == '\n';
    }
    return result;
}

wxString UnmarkEmptyLines(const wxString& text) {
    wxString result(text);
    result.Replace(kEmptyLineMark + "\n", "\n");
    return result;
}

// A configuration over the text: values are taken literally (no $VAR or
// %VAR% expansion), nothing is written that the program did not write, and
// no global configuration is created behind our back.
std::unique_ptr<wxFileConfig> OpenConfig(const wxString& text) {
    wxStringInputStream input(HideNuls(text));
    std::unique_ptr<wxFileConfig> config(new wxFileConfig(input, wxConvAuto()));
    config->SetExpandEnvVars(false);
    config->SetRecordDefaults(false);
    // A process-wide switch: set once, not by every reader at the same time.
    static std::once_flag noGlobalConfig;
    std::call_once(noGlobalConfig, [] { wxConfigBase::DontCreateOnDemand(); });
    return config;
}

// A device's file may hold lines the library complains about: it logs a
// line without "=" or a broken section header, and asserts on a line with an
// empty key ("=value"). In the program either would pop up a library dialog
// during the connection test. Such lines are kept as they are, like any line
// the program does not write, so the complaints are not wanted.
// The assert handler is one for the whole process while the connection test
// reads several files at once in its workers: the first reader in switches it
// off, the last one out puts it back (a plain save and restore per reader
// would leave it off when two overlap). Logging is switched off per thread.
class QuietLibrary {
public:
    QuietLibrary() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (readers_++ == 0) previous_ = wxSetAssertHandler(nullptr);
    }
    ~QuietLibrary() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--readers_ == 0) wxSetAssertHandler(previous_);
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    wxLogNull noLog_;
    static std::mutex mutex_;
    static int readers_;
    static wxAssertHandler_t previous_;
};

std::mutex QuietLibrary::mutex_;
int QuietLibrary::readers_ = 0;
wxAssertHandler_t QuietLibrary::previous_ = nullptr;

// The library leaves the line of a key alone when the value is the one it
// already has, so an unedited key keeps its spacing and quoting.
void WriteKey(wxFileConfig& config, const char* key, const wxString& value) {
    config.Write(key, HideNuls(value));
}

}  // namespace

wxString ChipIniTextFromFile(const std::string& bytes) {
    return DoubleBackslashes(TextFromBytes(bytes));
}

void ReadChipIniKeys(DeviceInfo& device) {
    if (device.chipIniText.empty()) return;
    QuietLibrary quiet;
    std::unique_ptr<wxFileConfig> config = OpenConfig(device.chipIniText);
    config->Read(kDeviceName, &device.iniDeviceName);
    config->Read(kFtpServerIp, &device.iniFtpServerIp);
    config->Read(kFtpUser, &device.iniFtpUser);
    config->Read(kFtpPassword, &device.iniFtpPassword);
    config->Read(kFtpNoopTime, &device.iniFtpNoopTime);
    config->Read(kBaudrate, &device.iniBaudrate);
    config->Read(kBootFile, &device.iniBootFile);
    config->Read(kIpGateway, &device.iniGateway);
    config->Read(kIpNetmask, &device.iniNetmask);
    config->Read(kIpAddress, &device.iniIpAddress);
    for (wxString* text : {&device.iniDeviceName, &device.iniFtpServerIp, &device.iniFtpUser,
                           &device.iniFtpPassword, &device.iniFtpNoopTime, &device.iniBaudrate,
                           &device.iniBootFile, &device.iniGateway, &device.iniNetmask,
                           &device.iniIpAddress})
        *text = RestoreNuls(*text);

    // The library's boolean read asserts on values other than 0 and 1; the
    // rule is "a whole integer, non-zero is true", so it is read here.
    wxString dhcp;
    long dhcpValue = 0;
    if (config->Read(kIpDhcp, &dhcp) && dhcp.Trim(true).Trim(false).ToLong(&dhcpValue))
        device.iniDhcp = dhcpValue != 0;

    wxString sync;
    config->Read(kSync, &sync);
    device.iniSync = !sync.StartsWith("0");

    wxString drives;
    config->Read(kDrives, &drives);
    device.driveBEnabled = drives.Find('b') != wxNOT_FOUND;
    device.driveDEnabled = drives.Find('d') != wxNOT_FOUND;
    device.driveZEnabled = drives.Find('z') != wxNOT_FOUND;
}

wxString BuildChipIniText(const DeviceInfo& device) {
    QuietLibrary quiet;
    std::unique_ptr<wxFileConfig> config = OpenConfig(MarkEmptyLines(device.chipIniText));
    WriteKey(*config, kDeviceName, device.iniDeviceName);
    // The address keys carry what the device reported in the search, as the
    // user edited it, not what the file held.
    WriteKey(*config, kIpAddress, device.ipAddress);
    WriteKey(*config, kIpNetmask, device.netmask);
    WriteKey(*config, kIpGateway, device.gateway);
    WriteKey(*config, kIpDhcp, device.dhcp ? "1" : "0");
    WriteKey(*config, kFtpServerIp, device.iniFtpServerIp);
    WriteKey(*config, kFtpUser, device.iniFtpUser);
    WriteKey(*config, kFtpPassword, device.iniFtpPassword);
    WriteKey(*config, kFtpNoopTime, device.iniFtpNoopTime);
    WriteKey(*config, kBaudrate, device.iniBaudrate);
    WriteKey(*config, kBootFile, device.iniBootFile);
    WriteKey(*config, kSync, device.iniSync ? "1" : "0");
    wxString drives;
    if (device.driveBEnabled) drives += 'b';
    if (device.driveDEnabled) drives += 'd';
    if (device.driveZEnabled) drives += 'z';
    if (drives.empty())
        config->DeleteEntry(kDrives, true);
    else
        WriteKey(*config, kDrives, drives);

    wxString saved;
    {
        // UTF-8 in both directions, which is what wxConvAuto would write: a
        // wxConvAuto in the string stream asserts on the line-by-line writes
        // of Save() and loses the blank lines.
        wxStringOutputStream output(&saved, wxConvUTF8);
        config->Save(output, wxConvUTF8);
    }
    config.reset();
    // Save() ends lines as the platform does (CR LF on Windows); every CR in
    // its output is part of such an end, since the text was split at each CR
    // before the library saw it. One LF per line lets the empty-line marks be
    // found and WithCrLf add exactly one CR.
    saved.Replace("\r\n", "\n");
    return WithCrLf(HalveBackslashes(RestoreNuls(UnmarkEmptyLines(saved))));
}

bool ChipIniBytes(const DeviceInfo& device, std::string* bytes) {
    return BytesFromText(BuildChipIniText(device), bytes);
}

bool LoadedChipIniBytes(const DeviceInfo& device, std::string* bytes) {
    return BytesFromText(HalveBackslashes(device.chipIniText), bytes);
}

