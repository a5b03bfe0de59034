// The session log's one sink: ring of recent lines, rotating file, stderr.
#include "core/session_log.h"

#include "platform/process_lock.h"

#include <wx/datetime.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

const char kLogMasked[] = "********";

namespace {

const char kLogFileName[] = "varimesh.log";
const char kOldLogFileName[] = "varimesh.1.log";
// The window and the command line may run at once and append to the same
// log: a process holds this file's lock while it writes a line or rotates.
const char kLockFileName[] = "varimesh.log.lock";

// The sink's state; every member is guarded by `mutex`.
struct Sink {
    std::mutex mutex;
    std::uint64_t sequence = 0;
    std::deque<LogRecord> recent;
    wxString folder;  // "" while no file is written
    wxFFile file;
    platform::ProcessLock processLock;
    std::size_t fileBytes = 0;
    std::size_t maxBytes = kLogFileMaxBytes;
    bool standardError = false;
};

// Made on first use and never destroyed: a worker may still log while the
// process's statics are torn down.
Sink& TheSink() {
    static Sink* sink = new Sink;
    return *sink;
}

thread_local wxString scopeDevice;

void AppendUtf8(std::string& out, wxUint32 value) {
    const wxString one(static_cast<wxUniChar>(value));
    out += one.utf8_str().data();
}

// Control characters (C0, DEL, C1) become escapes; a tab too, as it
// separates the fields. At most kLogTextMaxChars characters are kept.
std::string EscapeText(const wxString& text) {
    std::string out;
    out.reserve(std::min<std::size_t>(text.length(), kLogTextMaxChars) + 16);
    std::size_t kept = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++kept) {
        if (kept == kLogTextMaxChars) {
            out += " ... (" + std::to_string(text.length() - kept) + " more characters)";
            break;
        }
        const wxUint32 value = (*it).GetValue();
        if (value == '\r') {
            out += "\\r";
        } else if (value == '\n') {
            out += "\\n";
        } else if (value == '\t') {
            out += "\\t";
        } else if (value < 0x20 || (value >= 0x7F && value < 0xA0)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(value));
            out += escaped;
        } else if (value < 0x80) {
            out += static_cast<char>(value);
        } else {
            AppendUtf8(out, value);
        }
    }
    return out;
}

// A device label is one word: blanks and control bytes would break the
// columns, so they become '_'.
std::string DeviceWord(const wxString& device) {
    if (device.empty()) return "-";
    wxString word = device.Left(64);
    for (wxString::iterator it = word.begin(); it != word.end(); ++it) {
        if ((*it).GetValue() <= 0x20 || (*it).GetValue() == 0x7F) *it = '_';
    }
    return word.utf8_str().data();
}

bool StartsWithNoCase(const wxString& text, const char* prefix) {
    return text.Left(std::strlen(prefix)).IsSameAs(prefix, false);
}

// Opens varimesh.log in the sink's folder for appending. Under the mutex.
bool OpenCurrent(Sink& sink) {
    const wxString path = sink.folder + wxFILE_SEP_PATH + kLogFileName;
    if (!sink.file.Open(path, "ab")) return false;
    // The log names the devices and the sites' addresses: the user's own,
    // like the settings file.
    wxFileName(path).SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE);
    const wxFileOffset length = sink.file.Length();
    sink.fileBytes = length > 0 ? static_cast<std::size_t>(length) : 0;
    return true;
}

// The current file's content becomes the old one and the current file
// starts again, under the mutex and the process lock. Copied and cut, not
// renamed: another process's handle on the current file stays on it (a
// rename would send its lines into the old file, and Windows refuses to
// rename a file another process holds open).
void Rotate(Sink& sink) {
    const wxString current = sink.folder + wxFILE_SEP_PATH + kLogFileName;
    const wxString old = sink.folder + wxFILE_SEP_PATH + kOldLogFileName;
    sink.file.Flush();
    if (!wxCopyFile(current, old, true)) {
        // The old file could not be replaced: start this one again all the
        // same rather than let it grow without a bound.
        wxRemoveFile(old);
    } else {
        wxFileName(old).SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE);
    }
    if (!platform::TruncateFile(sink.file.fp())) {
        sink.file.Close();
        wxRemoveFile(current);
        if (!OpenCurrent(sink)) sink.folder.clear();
        return;
    }
    sink.fileBytes = 0;
}

// The current file's length as every process left it. Under the process lock.
std::size_t CurrentLength(Sink& sink) {
    const wxFileOffset length = sink.file.Length();
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}

}  // namespace

const char* ToString(LogKind kind) {
    switch (kind) {
    case LogKind::Note: return "note";
    case LogKind::Search: return "search";
    case LogKind::NetworkCommand: return "netcfg";
    case LogKind::Connect: return "connect";
    case LogKind::FtpSent: return "ftp>";
    case LogKind::FtpReceived: return "ftp<";
    case LogKind::ShellSent: return "shell>";
    case LogKind::ShellReceived: return "shell<";
    case LogKind::Result: return "result";
    }
    return "?";
}

std::string FormatLogRecord(const LogRecord& record) {
    std::string line;
    line.reserve(record.time.size() + record.device.size() + record.text.size() + 12);
    line += record.time;
    line += '\t';
    line += record.device;
    line += '\t';
    line += ToString(record.kind);
    line += '\t';
    line += record.text;
    return line;
}

wxString MaskPasswordValues(const wxString& text) {
    wxString lower = text.Lower();
    if (lower.Find("password") == wxNOT_FOUND) return text;
    wxString out;
    std::size_t from = 0;
    while (from < text.length()) {
        const std::size_t hit = lower.find("password", from);
        if (hit == wxString::npos) break;
        // The rest of the key name, blanks, then '=' makes it a key and value.
        std::size_t at = hit + 8;
        while (at < text.length() && (wxIsalnum(text[at]) || text[at] == '_' || text[at] == '-'))
            ++at;
        while (at < text.length() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at >= text.length() || text[at] != '=') {
            out += text.substr(from, hit + 8 - from);
            from = hit + 8;
            continue;
        }
        ++at;
        while (at < text.length() && (text[at] == ' ' || text[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < text.length() && text[end] != '\r' && text[end] != '\n') ++end;
        out += text.substr(from, at - from);
        if (end > at) out += kLogMasked;
        from = end;
    }
    out += text.substr(from);
    return out;
}

namespace session_log {

void Write(LogKind kind, const wxString& device, const wxString& text) {
    LogRecord record;
    record.time = wxDateTime::UNow().Format("%Y-%m-%dT%H:%M:%S.%l").utf8_str().data();
    record.device = DeviceWord(device);
    record.kind = kind;
    // An FTP PASS is masked whoever sends it.
    if (kind == LogKind::FtpSent && StartsWithNoCase(text, "PASS "))
        record.text = std::string("PASS ") + kLogMasked;
    else
        record.text = EscapeText(MaskPasswordValues(text));

    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    record.sequence = ++sink.sequence;
    std::string line = FormatLogRecord(record);
    line += '\n';
    if (!sink.folder.empty()) {
        // Without the lock (a folder that holds no lock file) the process
        // still logs, as if it were the only one.
        const bool locked = sink.processLock.Lock();
        if (locked) sink.fileBytes = CurrentLength(sink);
        if (sink.fileBytes + line.size() > sink.maxBytes && sink.fileBytes > 0) Rotate(sink);
        if (!sink.folder.empty() && sink.file.Write(line.data(), line.size()) == line.size()) {
            // Each line reaches the file at once: a crash or a killed
            // program keeps everything before it.
            sink.file.Flush();
            sink.fileBytes += line.size();
        }
        if (locked) sink.processLock.Unlock();
    }
    if (sink.standardError) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    sink.recent.push_back(std::move(record));
    if (sink.recent.size() > kLogMemoryLines) sink.recent.pop_front();
}

bool OpenFile(const wxString& folder, std::size_t maxBytes) {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.file.Close();
    sink.processLock.Close();
    sink.folder = folder;
    sink.maxBytes = maxBytes;
    if (folder.empty() || !OpenCurrent(sink)) {
        sink.folder.clear();
        return false;
    }
    sink.processLock.Open(folder + wxFILE_SEP_PATH + kLockFileName);
    return true;
}

void WriteStart(const wxString& what) {
    Write(LogKind::Note, wxString(),
          what + wxDateTime::Now().Format(" (times are local, UTC%z)"));
}

void CloseFile() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.file.Close();
    sink.processLock.Close();
    sink.folder.clear();
}

std::vector<wxString> FilePaths() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    std::vector<wxString> paths;
    if (sink.folder.empty()) return paths;
    for (const char* name : {kOldLogFileName, kLogFileName}) {
        const wxString path = sink.folder + wxFILE_SEP_PATH + name;
        if (wxFileExists(path)) paths.push_back(path);
    }
    return paths;
}

void SetStandardError(bool on) {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.standardError = on;
}

std::vector<LogRecord> RecordsSince(std::uint64_t sequence) {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    std::vector<LogRecord> records;
    if (sink.recent.empty() || sink.recent.back().sequence <= sequence) return records;
    // Sequences in the ring are consecutive: the first one wanted is found
    // by its distance from the front.
    const std::uint64_t front = sink.recent.front().sequence;
    const std::size_t skip = sequence < front ? 0 : static_cast<std::size_t>(sequence - front + 1);
    records.assign(sink.recent.begin() + static_cast<std::ptrdiff_t>(skip), sink.recent.end());
    return records;
}

void ClearMemory() {
    Sink& sink = TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.recent.clear();
}

}  // namespace session_log

LogDeviceScope::LogDeviceScope(const wxString& device) : previous_(scopeDevice) {
    scopeDevice = device;
}

LogDeviceScope::~LogDeviceScope() { scopeDevice = previous_; }

wxString LogDevice(const wxString& address) {
    return scopeDevice.empty() ? address : scopeDevice;
}
