// Shell queries; each opens its own session. Every query's result starts with
// the same three values: Ok 0, LogInFailed 1 (any log-in failure) and
// CommandFailed 2 (the echo of the command missing or different); the higher
// numbers are the query's own and keep the numbers the queries have always
// logged. Every one ends with the same two: TimedOut (the shell stopped
// answering at any step: a caller asking more of the same device would wait
// out the same time-out again) and Cancelled (core/cancel.h, or the window
// closing).
#pragma once

#include "core/device_access.h"
#include "core/device_info.h"
#include "core/result_name.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>

// "msg tstftp": the device's own test of its FTP client.
enum class FtpTestResult {
    Ok = 0,
    LogInFailed,
    CommandFailed,
    FtpWordNotRead,
    // The first word is neither "A:\>FTP" nor "FTP".
    NotFtpWord,
    StateWordNotRead,
    // The second word is not "1": the device's test failed.
    TestFailed,
    TimedOut,
    Cancelled,
    // The shell echoed the command but the device's own test gave no answer
    // within the session's time-outs: its FTP client is still waiting for
    // its server. Unlike TimedOut the shell itself answers.
    AnswerNotInTime,
};

// "msg stats0": three counters, four ways each to fail.
enum class StatisticsResult {
    Ok = 0,
    LogInFailed,
    CommandFailed,
    RxLabelNotRead,
    RxLabelWrong,
    RxValueNotRead,
    RxValueNotNumber,
    TxLabelNotRead,
    TxLabelWrong,
    TxValueNotRead,
    TxValueNotNumber,
    ErrLabelNotRead,
    ErrLabelWrong,
    ErrValueNotRead,
    ErrValueNotNumber,
    TimedOut,
    Cancelled,
};

// "msg ver": the banner line, then three words of which the third is the
// version.
enum class VersionResult {
    Ok = 0,
    LogInFailed,
    CommandFailed,
    BannerNotRead,
    BannerDiffers,
    FirstWordNotRead,
    SecondWordNotRead,
    VersionWordNotRead,
    TimedOut,
    Cancelled,
};

// "ver": the operating system's version line among the first lines.
enum class RtosVersionResult {
    Ok = 0,
    LogInFailed,
    CommandFailed,
    LineNotRead,
    NoVersionLine,
    TimedOut,
    Cancelled,
};

// "msg listftp": the device's listing of its FTP drive.
enum class FtpListingResult {
    Ok = 0,
    LogInFailed,
    CommandFailed,
    LineNotRead = 8,
    TimedOut,
    Cancelled,
};

const char* ToString(FtpTestResult result);
const char* ToString(StatisticsResult result);
const char* ToString(VersionResult result);
const char* ToString(RtosVersionResult result);
const char* ToString(FtpListingResult result);

// Each query logs in at access.address with access.shell.
// The device connects to the FTP server its CHIP.INI names. Nothing waits
// inside the session: whoever makes devices that share a server take turns
// (FtpServerTurn) waits before calling this.
FtpTestResult QueryFtpTest(const DeviceAccess& access);
StatisticsResult QueryStatistics(const DeviceAccess& access, std::int32_t& rx, std::int32_t& tx,
                                 std::int32_t& err);
VersionResult QueryVersion(const DeviceAccess& access, wxString& version);
RtosVersionResult QueryRtosVersion(const DeviceAccess& access, wxString& version);
FtpListingResult QueryFtpListing(wxArrayString& lines, const DeviceAccess& access);
// Looks for the boot file with the shell's "dir". An empty name is not
// searched for (NotSearched, no connection); the entry is set only with Found.
BootFileSearch FindBootFile(const DeviceAccess& access, const wxString& fileName);
