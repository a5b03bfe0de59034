// Shell queries; each opens its own session. Every query's result starts with
// the same three values: Ok 0, LogInFailed 1 (any log-in failure) and
// CommandFailed 2 (the echo of the command missing or different); the higher
// numbers are the query's own and keep the numbers the queries have always
// logged.
#pragma once

#include "core/device_info.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <iosfwd>

// "msg tstftp": the device's own test of its FTP client.
enum class FtpTestResult {
    Ok = 0,
    LogInFailed = 1,
    CommandFailed = 2,
    FtpWordNotRead = 3,
    // The first word is neither "A:\>FTP" nor "FTP".
    NotFtpWord = 4,
    StateWordNotRead = 5,
    // The second word is not "1": the device's test failed.
    TestFailed = 6,
};

// "msg stats0": three counters, four ways each to fail.
enum class StatisticsResult {
    Ok = 0,
    LogInFailed = 1,
    CommandFailed = 2,
    RxLabelNotRead = 3,
    RxLabelWrong = 4,
    RxValueNotRead = 5,
    RxValueNotNumber = 6,
    TxLabelNotRead = 7,
    TxLabelWrong = 8,
    TxValueNotRead = 9,
    TxValueNotNumber = 10,
    ErrLabelNotRead = 11,
    ErrLabelWrong = 12,
    ErrValueNotRead = 13,
    ErrValueNotNumber = 14,
};

// "msg ver": the banner line, then three words of which the third is the
// version.
enum class VersionResult {
    Ok = 0,
    LogInFailed = 1,
    CommandFailed = 2,
    BannerNotRead = 3,
    BannerDiffers = 4,
    FirstWordNotRead = 5,
    SecondWordNotRead = 6,
    VersionWordNotRead = 7,
};

// "ver": the operating system's version line among the first lines.
enum class RtosVersionResult {
    Ok = 0,
    LogInFailed = 1,
    CommandFailed = 2,
    LineNotRead = 3,
    NoVersionLine = 4,
};

// "msg listftp": the device's listing of its FTP drive.
enum class FtpListingResult {
    Ok = 0,
    LogInFailed = 1,
    CommandFailed = 2,
    LineNotRead = 8,
};

const char* ToString(FtpTestResult result);
const char* ToString(StatisticsResult result);
const char* ToString(VersionResult result);
const char* ToString(RtosVersionResult result);
const char* ToString(FtpListingResult result);
// Name and number, for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, FtpTestResult result);
std::ostream& operator<<(std::ostream& out, StatisticsResult result);
std::ostream& operator<<(std::ostream& out, VersionResult result);
std::ostream& operator<<(std::ostream& out, RtosVersionResult result);
std::ostream& operator<<(std::ostream& out, FtpListingResult result);

FtpTestResult QueryFtpTest(const wxString& host);
StatisticsResult QueryStatistics(const wxString& host, std::int32_t& rx, std::int32_t& tx,
                                 std::int32_t& err);
VersionResult QueryVersion(const wxString& host, wxString& version);
RtosVersionResult QueryRtosVersion(const wxString& host, wxString& version);
FtpListingResult QueryFtpListing(wxArrayString& lines, const wxString& host);
// Looks for the boot file with the shell's "dir". An empty name is not
// searched for (NotSearched, no connection); the entry is set only with Found.
BootFileSearch FindBootFile(const wxString& host, const wxString& fileName);
