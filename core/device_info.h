// The device record and the registry of found devices. Whose registry it is,
// and who may touch it, core/workbench.h says: this file holds no state.
//
// There is no lock around FTP conversations. Every conversation opens, uses
// and closes its own connection; the connection test keeps one device to one
// connection at a time by testing each device wholly inside one worker, and
// the pages' own FTP work runs on the user-interface thread only while no
// test runs (the test's progress dialog is modal and the test has ended, its
// workers joined, before the dialog goes).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <iosfwd>
#include <map>

// What the shell's "dir" said about the boot file named in CHIP.INI. The
// pages put it into words.
enum class BootFileResult {
    // No name to look for, or the device was not asked.
    NotSearched,
    // Exactly one file: its entry line is in BootFileSearch::entry.
    Found,
    NoneFound,
    MultipleFound,
    ConnectionFailed,
};

const char* ToString(BootFileResult result);
std::ostream& operator<<(std::ostream& out, BootFileResult result);

struct BootFileSearch {
    BootFileResult result = BootFileResult::NotSearched;
    // The part of the entry line from the name on; empty unless Found.
    wxString entry;
};

struct DeviceInfo {
    std::int32_t serial = 0;
    wxString serialText;
    wxString name;
    bool dhcp = false;
    wxString ipAddress;
    // The address at which the search found the device. ipAddress may be edited
    // in a copy that is about to be saved; this one still reaches the device.
    wxString contactAddress;
    wxString netmask;
    wxString gateway;
    // Words of the optional second text of the search answer.
    wxString extendedField10;
    wxString extendedField6;
    wxString extendedField7;
    wxString extendedField2;
    wxString extendedField3;
    wxString extendedField4;
    wxString extendedField5;
    wxString extendedField8;
    wxString extendedField9;
    wxString extendedField1;
    // Set by the search: the contact address lies outside the subnet of every
    // adapter of this computer (and no search address names it);
    // localNetworks then names the adapters ("eth0 198.18.0.1/26, ...").
    bool outsideLocalNetworks = false;
    wxString localNetworks;
    // The system's index of the adapter the search answer came in on (0 when
    // unknown): command 5 goes out of that one only.
    unsigned heardOnAdapter = 0;
    // The connection test did not try: the device is outside and no route
    // leads there (connectionTested stays false).
    bool testSkippedOutside = false;
    // Set by the search: how many other records of the same search answered
    // with this one's contact address (0: none). New devices all carry the
    // factory address; a connection to it reaches whichever of them answers
    // ARP first, so their test results would be mixed between them.
    unsigned addressSharedWith = 0;
    // The connection test did not try because the address is shared
    // (connectionTested stays false).
    bool testSkippedShared = false;
    // Connection test results.
    bool ftpReachable = false;
    bool ftpLoginFailed = false;
    bool hasDriveB = false;
    bool hasDriveD = false;
    // CHIP.INI as loaded (backslashes doubled) and the keys read from it.
    bool chipIniLoaded = false;
    wxString chipIniText;
    wxString iniDeviceName;
    wxString iniFtpServerIp;
    wxString iniFtpUser;
    wxString iniFtpPassword;
    wxString iniFtpNoopTime;
    wxString iniBaudrate;
    wxString iniBootFile;
    wxString iniIpAddress;
    wxString iniNetmask;
    wxString iniGateway;
    bool driveBEnabled = false;
    bool driveDEnabled = false;
    bool driveZEnabled = false;
    bool iniDhcp = false;
    bool iniSync = false;
    // Command shell results.
    bool sessionFailed = true;
    // The shell answered and turned the log-in down (user name or password):
    // the settings' log-in, not the network, is what to look at.
    bool sessionLogInRefused = false;
    bool ftpTestOk = false;
    std::int32_t rxCount = -1;
    std::int32_t txCount = -1;
    std::int32_t errorCount = -1;
    wxString versionText;
    wxString rtosVersion;
    BootFileSearch bootFileSearch;
    // The connection test of this record ran to its end. A refresh that was
    // cancelled leaves the devices it had not finished with false, and the
    // list shows them as not tested rather than as failed.
    bool connectionTested = false;
};

// Devices ordered by serial number (numeric, signed), one record per serial.
class DeviceSet {
    using Map = std::map<std::int32_t, DeviceInfo>;

public:
    class iterator {
    public:
        explicit iterator(Map::iterator it) : it_(it) {}
        DeviceInfo& operator*() const { return it_->second; }
        DeviceInfo* operator->() const { return &it_->second; }
        iterator& operator++() { ++it_; return *this; }
        bool operator!=(const iterator& other) const { return it_ != other.it_; }
        bool operator==(const iterator& other) const { return it_ == other.it_; }

    private:
        Map::iterator it_;
    };

    // Adds the record unless one with its serial is present; the first one stays.
    bool Insert(const DeviceInfo& device);
    // The record for the serial, changed in place by the caller, or nullptr.
    DeviceInfo* Find(std::int32_t serial);
    const DeviceInfo* Find(std::int32_t serial) const;
    void Clear() { records_.clear(); }
    std::size_t Count() const { return records_.size(); }
    bool IsEmpty() const { return records_.empty(); }
    iterator begin() { return iterator(records_.begin()); }
    iterator end() { return iterator(records_.end()); }

private:
    Map records_;
};

// Sets addressSharedWith of every record: the number of other records whose
// contact address is the same (blanks around it aside). Records without a
// contact address count for nobody.
void MarkDevicesSharingAddress(DeviceSet& registry);

// Reads a serial number word: hexadecimal, optional sign and "0x" prefix, the
// whole word used, within the signed 32-bit range. Zero is accepted here; the
// callers decide whether 0 is meaningful.
bool ParseSerial(const wxString& word, std::int32_t* serial);

// The log-in the devices come with.
constexpr const char kFactoryFtpUser[] = "ftp";
constexpr const char kFactoryFtpPassword[] = "qvk";
constexpr const char kFactorySessionUser[] = "tel";
constexpr const char kFactorySessionPassword[] = "wuz";
