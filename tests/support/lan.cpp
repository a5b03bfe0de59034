// Access to the running virtual LAN for C++ tests; see lan.h.
#include "lan.h"

#include "files.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#ifndef _WIN32
// posix_spawn is handed this environment, so lanctl inherits the test's variables, VARIMESH_LAN
// among them.
extern char** environ;
#endif

namespace vmlan {
namespace {

// State paths are written with Unix slashes, and HostPath turns them into what this platform's
// file API opens. An unreadable file yields "".
std::string ReadStateFile(const std::string& path) { return ReadFile(HostPath(path)); }

// Position just behind `"field":` and its blanks, or npos. The simulator's
// records are flat, so the first match is the field itself.
std::size_t ValueStart(const std::string& line, const std::string& field) {
    // A key match not followed by a colon is skipped, and the search resumes after it. For
    // {"kind":"event","event":"x"} and field event, the first match is the value of kind, followed
    // by a comma. The second match is followed by a colon, so it returns the position of the quote
    // before x.
    const std::string key = "\"" + field + "\"";
    std::size_t pos = 0;
    while ((pos = line.find(key, pos)) != std::string::npos) {
        std::size_t p = pos + key.size();
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\n')) ++p;
        if (p < line.size() && line[p] == ':') {
            ++p;
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\n')) ++p;
            return p;
        }
        pos += key.size();
    }
    return std::string::npos;
}

void AppendCodePoint(std::string& out, unsigned code) {
    if (code < 0x100) {  // the wire bytes: one character per byte
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Without VARIMESH_LANCTL and without a tool field in lan.json this is "", which makes RunTool
// return -1.
std::string ToolPath() {
    if (const char* tool = std::getenv("VARIMESH_LANCTL")) return tool;
    return JsonString(ReadStateFile(StateDir() + "/lan.json"), "tool");
}

#ifdef _WIN32
// Under Wine a Windows program can start a Linux program (Wine runs it as a
// plain Unix process) but gets neither a handle to wait on nor its standard
// output. So lanctl and other Linux commands run under /bin/sh, which writes
// the output and then the exit status into files of the LAN's state
// directory; the status file is renamed into place last, which ends the
// wait. Every wait is bounded.
std::string ShellQuote(const std::string& text) {
    // Single quotes stop every shell expansion. An embedded quote closes the quoting, adds an
    // escaped quote and reopens it, so it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Quotes one argument the way the Windows command-line parser splits it.
std::string CommandLineQuote(const std::string& text) {
    // Backslashes matter only before a quote. A run of n before a quote becomes 2n+1, a run before
    // another character stays, and a trailing run is doubled so it cannot escape the closing
    // quote. For example, a\"b becomes "a\\\"b".
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') out.append(backslashes * 2 + 1, '\\');
        else out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// Runs a shell command line on the Linux side; returns its exit status (-1
// when it could not run or took longer than timeoutSeconds) and its output.
int RunUnixShell(const std::string& command, double timeoutSeconds, std::string* output) {
    const std::string state = StateDir();
    if (state.empty()) return -1;
    // The process id and an atomic counter give each call its own file names, so parallel
    // processes and threads never share a .sh, .out or .rc file.
    static std::atomic<unsigned> counter{0};
    const std::string calls = state + "/wine-calls";
    // The result is ignored because the folder is usually there already.
    CreateDirectoryA(HostPath(calls).c_str(), nullptr);
    const std::string base = calls + "/" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter);
    // The command goes into a script file: a Windows command line holds at
    // most 32767 characters, and a simulator setting can be longer.
    {
        std::ofstream script(HostPath(base + ".sh"), std::ios::binary);
        // The status goes to .tmp and is then moved to .rc, so the poll below never reads a
        // half-written number. stderr is discarded, and only stdout reaches .out.
        script << "( " << command << "\n) >" << ShellQuote(base + ".out") << " 2>/dev/null\n"
               << "echo $? >" << ShellQuote(base + ".tmp") << " && mv " << ShellQuote(base + ".tmp")
               << " " << ShellQuote(base + ".rc") << "\n";
        if (!script) return -1;
    }
    std::string commandLine = CommandLineQuote("/bin/sh") + " " + CommandLineQuote(base + ".sh");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    // Both handles are closed at once; only the .rc file tells when the command has ended.
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(timeoutSeconds * 1000));
    std::string status;
    // An empty or missing .rc means the command is still running. On timeout the call's files are
    // left in wine-calls.
    while ((status = ReadStateFile(base + ".rc")).empty()) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (output) *output = ReadStateFile(base + ".out");
    DeleteFileA(HostPath(base + ".rc").c_str());
    DeleteFileA(HostPath(base + ".out").c_str());
    DeleteFileA(HostPath(base + ".sh").c_str());
    // atoi reads the leading number, so "0\n" gives 0.
    return std::atoi(status.c_str());
}

// Runs lanctl with the arguments; returns its exit status (-1 when it could
// not run) and its standard output.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr) {
    const std::string state = StateDir();
    const std::string tool = ToolPath();
    if (state.empty() || tool.empty()) return -1;
    // The Linux side is given lanctl's own timeout plus 20 s, so lanctl's timeout reports first.
    // With --timeout 2.5 the wait is 22.5 s, and without one it is 30 s.
    double timeout = 10;  // lanctl's default
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--timeout") timeout = std::atof(args[i + 1].c_str());
    std::string command = ShellQuote(tool) + " --state " + ShellQuote(state);
    for (const std::string& a : args) command += " " + ShellQuote(a);
    return RunUnixShell(command, timeout + 20, output);
}

#else
// Runs lanctl with the arguments; returns its exit status (-1 when it could
// not run) and its standard output.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr) {
    const std::string state = StateDir();
    const std::string tool = ToolPath();
    if (state.empty() || tool.empty()) return -1;
    // argv points into `all`, which has to outlive the spawn. The tool is the first entry.
    std::vector<std::string> all = {tool, "--state", state};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child's copy of the read end is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so the tool must be given as a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so read sees end of file once the child exits. While any
    // write end stays open, the read loop would block.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    // Spawn failure is checked only after both pipe ends are closed, so neither descriptor is left
    // open.
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = text;
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// Default stream formatting uses up to six significant digits, so 10 gives "10" and 2.5 gives
// "2.5".
std::string TimeoutArg(double seconds) {
    std::ostringstream s;
    s << seconds;
    return s.str();
}

// Only trailing LF, CR and spaces go; leading blanks stay.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

bool Active() {
    struct stat st;
    return !StateDir().empty() && stat(HostPath(StateDir()).c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

#ifdef _WIN32
std::string HostPath(const std::string& path) {
    // Relative paths and paths that already are Windows paths pass through unchanged.
    if (path.empty() || path[0] != '/') return path;
    // Wine's own conversion knows its drive mappings and gives directories
    // whose names Windows cannot spell (the simulator's "a:") their short names.
    using ToDos = WCHAR*(CDECL*)(const char*);
    // Looked up once per process. It is null outside Wine, and then the Z: fallback below is used.
    static const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos != nullptr) {
        if (WCHAR* wide = toDos(path.c_str())) {
            char narrow[MAX_PATH * 4] = {};
            const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow,
                                              nullptr, nullptr);
            // The wide string Wine returns is freed with HeapFree once it is converted.
            HeapFree(GetProcessHeap(), 0, wide);
            if (n > 0) return narrow;
        }
    }
    // The fallback puts the path on drive Z:, so /tmp/lan becomes Z:\tmp\lan.
    std::string dos = "Z:" + path;
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos;
}

int HostShell(const std::string& command) {
    return RunUnixShell(command, 60, nullptr);
}
#else
std::string HostPath(const std::string& path) { return path; }

// A status of -1, or a shell that did not exit normally, gives -1.
int HostShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

std::string StateDir() {
    const char* state = std::getenv("VARIMESH_LAN");
    // An unset variable gives "", which makes Active false and RunTool return -1.
    return state ? state : "";
}

// A permanent neighbour entry points the address at a hardware address no one answers, so connects
// to it hang in SYN-SENT. ok_ records whether ip succeeded, so the destructor removes only an
// entry this object made.
GoneHost::GoneHost(std::string address) : address_(std::move(address)) {
    // A locally administered hardware address that no namespace has.
    ok_ = HostShell("ip neigh replace " + address_ +
                    " lladdr 02:00:00:00:de:ad dev eth0 nud permanent") == 0;
}

GoneHost::~GoneHost() {
    if (ok_) HostShell("ip neigh del " + address_ + " dev eth0");
}

bool GoneHost::WaitConnectUnderWay(int port, double timeoutSeconds) const {
    // /proc/net/tcp shows the remote end as the address's bytes read as a
    // little-endian number and the port in hexadecimal; state 02 is SYN-SENT.
    unsigned a[4] = {};
    // Only a dotted IPv4 address is understood; anything else returns false at once.
    if (std::sscanf(address_.c_str(), "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4)
        return false;
    char remote[32];
    std::snprintf(remote, sizeof remote, " %02X%02X%02X%02X:%04X 02 ", a[3] & 0xFF, a[2] & 0xFF,
                  a[1] & 0xFF, a[0] & 0xFF, static_cast<unsigned>(port) & 0xFFFF);
    // grep -q exits 0 when some line matches, which HostShell passes back.
    const std::string check = std::string("grep -q '") + remote + "' /proc/net/tcp";
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(timeoutSeconds));
    while (std::chrono::steady_clock::now() < end) {
        if (HostShell(check) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string WorkstationAddress() {
    const char* ws = std::getenv("VARIMESH_WS_ADDR");
    // Used when the variable is unset or empty.
    return ws && *ws ? ws : "198.18.0.1";
}

// Each output line is a name and then an address. A line with only a name gets an empty ip, blank
// lines are skipped, and a failing lanctl gives an empty list.
std::vector<Device> Devices() {
    std::vector<Device> out;
    std::string text;
    if (RunTool({"devices"}, &text) != 0) return out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Device d;
        if (words >> d.name) {
            words >> d.ip;
            out.push_back(d);
        }
    }
    return out;
}

// Runs lanctl on every call. An unknown name gives "".
std::string DeviceIp(const std::string& name) {
    for (const Device& d : Devices())
        if (d.name == name) return d.ip;
    return std::string();
}

std::string GetDeviceKey(const std::string& name, const std::string& key) {
    std::string text;
    const int rc = RunTool({"get", name, key}, &text);
    // Exit status 3 is taken as a key with no value and reported as the JSON literal null. Any
    // other failure gives "".
    if (rc == 3) return "null";
    return rc == 0 ? Trim(text) : std::string();
}

bool SetDeviceKeys(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keyLiterals,
                   double timeoutSeconds) {
    // --timeout goes before the subcommand, and all pairs go into one lanctl call. The values are
    // JSON literals, so a string must carry its quotes (see JsonQuote).
    std::vector<std::string> args = {"--timeout", TimeoutArg(timeoutSeconds), "set", name};
    for (const auto& kv : keyLiterals) {
        args.push_back(kv.first);
        args.push_back(kv.second);
    }
    return RunTool(args) == 0;
}

bool SetDeviceKey(const std::string& name, const std::string& key, const std::string& jsonLiteral,
                  double timeoutSeconds) {
    return SetDeviceKeys(name, {{key, jsonLiteral}}, timeoutSeconds);
}

bool UnsetDeviceKey(const std::string& name, const std::string& key, double timeoutSeconds) {
    return RunTool({"--timeout", TimeoutArg(timeoutSeconds), "unset", name, key}) == 0;
}

// Each key's earlier value is read before anything changes. ok_ is true only when every read
// succeeded, with status 0 or 3, and the set then succeeded.
ScopedDeviceConfig::ScopedDeviceConfig(std::string name,
                                       std::vector<std::pair<std::string, std::string>> keyLiterals)
    : name_(std::move(name)) {
    bool known = true;
    for (const auto& kv : keyLiterals) {
        std::string text;
        const int rc = RunTool({"get", name_, kv.first}, &text);
        known = known && (rc == 0 || rc == 3);
        // An absent key, status 3, is stored as "", and so is a failed read.
        previous_.emplace_back(kv.first, rc == 0 ? Trim(text) : std::string());  // "" = absent
    }
    ok_ = known && SetDeviceKeys(name_, keyLiterals);
}

// Keys that had no value are unset one by one, and the others are set back together in one call.
// This runs whether or not the constructor's set succeeded.
ScopedDeviceConfig::~ScopedDeviceConfig() {
    std::vector<std::pair<std::string, std::string>> restore;
    for (const auto& kv : previous_) {
        if (kv.second.empty())
            UnsetDeviceKey(name_, kv.first);
        else
            restore.push_back(kv);
    }
    if (!restore.empty()) SetDeviceKeys(name_, restore);
}

bool WaitDeviceReady(const std::string& name, double timeoutSeconds) {
    return RunTool({"--timeout", TimeoutArg(timeoutSeconds), "wait-ready", name}) == 0;
}

// `from` counts records from the start of the file, as LogSize returns. A last line without LF is
// left out until it is complete. With "a\nb\nc" and from 1 the result is {"b"}.
std::vector<std::string> LogLines(const std::string& name, std::size_t from) {
    const std::string text = ReadStateFile(StateDir() + "/logs/" + name + ".jsonl");
    std::vector<std::string> out;
    std::size_t index = 0, pos = 0, end;
    // Only complete lines count: a record is written with one write() ending in LF.
    while ((end = text.find('\n', pos)) != std::string::npos) {
        if (index++ >= from) out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// The count of complete records, which tests take as the mark before acting and pass as `from`
// afterwards.
std::size_t LogSize(const std::string& name) {
    const std::string text = ReadStateFile(StateDir() + "/logs/" + name + ".jsonl");
    std::size_t n = 0;
    for (char c : text)
        if (c == '\n') ++n;
    return n;
}

std::vector<std::string> LogEvents(const std::string& name, const std::string& event, std::size_t from) {
    std::vector<std::string> out;
    for (const std::string& line : LogLines(name, from))
        if (JsonString(line, "event") == event) out.push_back(line);
    return out;
}

std::vector<std::string> ShellLines(const std::string& name, std::size_t from) {
    std::vector<std::string> out;
    for (const std::string& line : LogEvents(name, "shell_line", from)) out.push_back(JsonString(line, "line"));
    return out;
}

std::vector<std::string> FtpCommands(const std::string& name, std::size_t from) {
    std::vector<std::string> out;
    for (const std::string& line : LogEvents(name, "ftp_cmd", from)) out.push_back(JsonString(line, "line"));
    return out;
}

// A null `arg` matches any argument; "" matches only an empty or absent one.
std::size_t CountFtpCommands(const std::string& name, std::size_t from, const std::string& cmd,
                             const char* arg) {
    std::size_t n = 0;
    for (const std::string& line : LogEvents(name, "ftp_cmd", from)) {
        if (JsonString(line, "cmd") == cmd && (arg == nullptr || JsonString(line, "arg") == arg)) ++n;
    }
    return n;
}

std::string WaitLog(const std::string& name, const std::string& event, const std::string& contains,
                    std::size_t from, double timeoutSeconds) {
    // The log is checked before the deadline, so a zero timeout still looks once. It polls every
    // 20 ms and returns "" when time runs out; an empty `contains` takes the first record of the
    // event.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        for (const std::string& line : LogEvents(name, event, from))
            if (contains.empty() || line.find(contains) != std::string::npos) return line;
        if (std::chrono::steady_clock::now() >= deadline) return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Only connections accepted after `from` are counted, and silent-mode accepts are left out. A
// close with no matching accept is ignored. With no accept after the mark it returns true at once.
bool WaitConnectionsClosed(const std::string& name, std::size_t from, double timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // By peer: a connection of an earlier test may close after the mark.
        std::multiset<std::string> open;
        for (const std::string& line : LogLines(name, from)) {
            const std::string event = JsonString(line, "event");
            if (event == "tcp_accept" && JsonString(line, "mode") != "silent")
                open.insert(JsonString(line, "peer"));
            if (event == "tcp_close") {
                const auto it = open.find(JsonString(line, "peer"));
                if (it != open.end()) open.erase(it);
            }
        }
        if (open.empty()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string JsonString(const std::string& line, const std::string& field) {
    std::size_t p = ValueStart(line, field);
    // "" when the field is missing or its value is not a string. The value ends at the first
    // unescaped quote, or at the end of the line.
    if (p == std::string::npos || p >= line.size() || line[p] != '"') return std::string();
    std::string out;
    for (++p; p < line.size() && line[p] != '"'; ++p) {
        char c = line[p];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++p >= line.size()) break;
        switch (line[p]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (p + 4 >= line.size()) return out;
                unsigned code = static_cast<unsigned>(std::stoul(line.substr(p + 1, 4), nullptr, 16));
                p += 4;
                if (code >= 0xD800 && code < 0xDC00 && p + 6 < line.size() && line[p + 1] == '\\' &&
                    line[p + 2] == 'u') {
                    unsigned low = static_cast<unsigned>(std::stoul(line.substr(p + 3, 4), nullptr, 16));
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                }
                AppendCodePoint(out, code);
                break;
            }
            default: out += line[p]; break;  // \" \\ \/
        }
    }
    return out;
}

// Returns the raw value text: a string with its quotes, an object or array through its matching
// bracket, and anything else up to a comma, newline or closing bracket, trimmed. For {"a": 12,
// "b":[1,{"c":2}]}, field a gives 12 and field b gives [1,{"c":2}].
std::string JsonLiteral(const std::string& line, const std::string& field) {
    const std::size_t start = ValueStart(line, field);
    if (start == std::string::npos || start >= line.size()) return std::string();
    int depth = 0;
    bool inString = false;
    std::size_t p = start;
    for (; p < line.size(); ++p) {
        const char c = line[p];
        if (inString) {
            // The backslash skips the next character, so \" does not end the string.
            if (c == '\\') ++p;
            else if (c == '"') {
                inString = false;
                if (depth == 0) return line.substr(start, p + 1 - start);
            }
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
            if (depth == 0) break;
            if (--depth == 0) return line.substr(start, p + 1 - start);
        } else if (depth == 0 && (c == ',' || c == '\n')) break;
    }
    return Trim(line.substr(start, p - start));
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c >= 0x7F) {  // one byte, one character (ISO-8859-1)
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace vmlan
