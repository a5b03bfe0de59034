// The session log: what the program said to the devices and what they
// answered, one line per search answer, connection, FTP command and reply,
// shell line and result, with the time and the device.
//
// Who owns what across threads: the log is one process-wide sink behind one
// mutex. Any thread may write (the connection test's workers side by side);
// a write formats one line, keeps it in a ring of recent lines (what the
// log window shows) and appends it to the rotating file and to standard
// error when those are switched on. Nothing here waits on a window.
//
// Everything a device sends is outside input: each line's text is capped and
// its control bytes are escaped, so a peer cannot forge or flood lines.
// Secrets never reach the log: an FTP PASS, the shell password and its echo
// (the session code masks those), and any "...password=value" pair in a
// logged text (CHIP.INI's FTP_PASSWORD).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class LogKind {
    Note,           // the program itself: start, log file opened
    Search,         // a search request, an answer, the search's outcome
    NetworkCommand, // the network settings sent by UDP (command 5) and the answer
    Connect,        // a TCP connection opened or refused
    FtpSent,        // an FTP command
    FtpReceived,    // an FTP reply
    ShellSent,      // a line to the command shell
    ShellReceived,  // a word or line from the command shell
    Result,         // the outcome of a step (log-in refused, test done)
};

// The kind's word in the log ("ftp>", "shell<" ...), fixed English.
const char* ToString(LogKind kind);

struct LogRecord {
    std::uint64_t sequence = 0;  // 1, 2, ... in the order written
    std::string time;            // local time, ISO 8601 with milliseconds
    std::string device;          // serial or address, "-" for none
    LogKind kind = LogKind::Note;
    std::string text;            // UTF-8, escaped and capped
};

// "time<TAB>device<TAB>kind<TAB>text", no line end.
std::string FormatLogRecord(const LogRecord& record);

// What replaces a secret in the log.
extern const char kLogMasked[];

// The most characters of one line's text; the rest is counted, not kept.
constexpr std::size_t kLogTextMaxChars = 400;
// One log file grows to about this size before it is rotated: the current
// file becomes varimesh.1.log (replacing the one before) and a new one is
// started, so the two together stay near twice this.
constexpr std::size_t kLogFileMaxBytes = 2 * 1024 * 1024;
// Lines kept in memory for the log window.
constexpr std::size_t kLogMemoryLines = 20000;

namespace session_log {

// Writes one line. `device` may be empty (no device). Cheap enough for every
// FTP command and shell word; safe from any thread.
void Write(LogKind kind, const wxString& device, const wxString& text);

// Appends the log to varimesh.log in `folder` from now on (rotated as
// described above); false when the file cannot be opened (the log then stays
// in memory). `maxBytes` per file, for tests. Other processes (the window and
// the command line) may log into the same folder at once: each line and each
// rotation is made under a lock they share (varimesh.log.lock).
bool OpenFile(const wxString& folder, std::size_t maxBytes = kLogFileMaxBytes);
// The line that opens a run of the program: `what`, and the local time's
// offset from UTC, which the lines' times leave out.
void WriteStart(const wxString& what);
// Stops writing the file (and closes it).
void CloseFile();
// The log files that exist, the older one first; empty without a file.
std::vector<wxString> FilePaths();
// Every line from now on is also written to standard error (--verbose).
void SetStandardError(bool on);

// The records after `sequence` still kept in memory, in order (all of them
// for 0).
std::vector<LogRecord> RecordsSince(std::uint64_t sequence);

// Forgets the lines kept in memory (tests).
void ClearMemory();

}  // namespace session_log

// The device that the lines of this thread are about, for as long as the
// object lives: the connection test names each device by its serial number.
// Without one, a line names the address it went to.
class LogDeviceScope {
public:
    explicit LogDeviceScope(const wxString& device);
    ~LogDeviceScope();
    LogDeviceScope(const LogDeviceScope&) = delete;
    LogDeviceScope& operator=(const LogDeviceScope&) = delete;

private:
    wxString previous_;
};

// The scope's device, or `address` when no scope is open on this thread.
wxString LogDevice(const wxString& address);

// `text` with the value of every "key=value" whose key holds "password" (any
// case) replaced by kLogMasked; the rest unchanged. Also for the diagnostics'
// settings file.
wxString MaskPasswordValues(const wxString& text);
