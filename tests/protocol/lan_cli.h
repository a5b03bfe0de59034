// Small access to the running virtual LAN for the protocol tests: change a
// simulated device's configuration for a block and read its traffic log.
// Talks to tests/lan/lanctl and the LAN's state directory ($VARIMESH_LAN).
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// posix_spawn is handed this process's own environment, so lanctl sees the same variables as the
// test, VARIMESH_LAN among them.
extern char** environ;

namespace lan {

// Key and JSON literal, e.g. {"shell_echo", "\"upper\""}.
using Keys = std::vector<std::pair<std::string, std::string>>;
// One traffic record, flat: values as decoded text (strings) or their JSON
// literal (numbers, true/false, null, nested values).
using Record = std::map<std::string, std::string>;

// ADD_FAILURE does not stop the test: callers get an empty string back and build their paths from
// it, so the test goes on and reports the failure at its end.
inline std::string StateDir() {
    const char* state = std::getenv("VARIMESH_LAN");
    if (state == nullptr || *state == '\0') {
        ADD_FAILURE() << "VARIMESH_LAN is not set: run this test through tests/lan/lan";
        return std::string();
    }
    return state;
}

// The tool lies beside this header's own directory. For example, ".../tests/protocol/lan_cli.h"
// becomes ".../tests/protocol/../lan/lanctl".
inline std::string ToolPath() {
    std::string here = __FILE__;
    here.erase(here.find_last_of('/'));
    return here + "/../lan/lanctl";
}

// Runs lanctl with the arguments; returns its exit status and fills output.
inline int RunTool(const std::vector<std::string>& args, std::string* output = nullptr) {
    // Every call passes "--state <dir>" ahead of the caller's arguments.
    std::vector<std::string> all = {ToolPath(), "--state", StateDir()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings held by all, so all must outlive the spawn. The list ends with
    // nullptr, as posix_spawn requires.
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end, and the child drops its copy of the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its copy of the write end, or read below would never see end-of-file
    // while that copy stays open.
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(pipeFds[0]);
    // On a failed spawn the pipe had no writer left, so the loop above ended at once; output is
    // left untouched.
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) *output = text;
    // A child ended by a signal gives -1, just like a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Encodes code points up to 0xFFFF, which is all that four hex digits can give. For example, 0xFC
// becomes 0xC3 0xBC: 0xC0|(0xFC>>6) and 0x80|(0xFC&0x3F).
inline void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Parses the flat JSON objects the simulator writes, one per line.
inline bool ParseRecord(const std::string& line, Record* record) {
    std::size_t i = 0;
    auto skip = [&] { while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i; };
    auto string = [&](std::string* out) {
        if (i >= line.size() || line[i] != '"') return false;
        ++i;
        while (i < line.size() && line[i] != '"') {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char e = line[++i];
                // With i on the 'u', four hex digits must follow. Adding 4 leaves i on the last
                // digit, and the ++i at the end of the loop steps past it.
                if (e == 'u' && i + 4 < line.size()) {
                    AppendUtf8(*out, std::stoul(line.substr(i + 1, 4), nullptr, 16));
                    i += 4;
                } else {
                    *out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
                }
            } else {
                *out += line[i];
            }
            ++i;
        }
        // Steps over the closing quote.
        ++i;
        return true;
    };
    skip();
    // Leading blanks are skipped first; anything other than '{' next rejects the line.
    if (i >= line.size() || line[i++] != '{') return false;
    for (;;) {
        skip();
        // An empty object gives true with an empty record. Any text after the closing brace is
        // ignored.
        if (i < line.size() && line[i] == '}') return true;
        std::string key, value;
        if (!string(&key)) return false;
        skip();
        if (i >= line.size() || line[i++] != ':') return false;
        skip();
        if (i < line.size() && line[i] == '"') {
            if (!string(&value)) return false;
        } else {
            // Numbers, literals and nested values are copied raw. depth keeps commas and braces
            // inside brackets from ending the value. For example, "a":[1,2],"b":3 gives a =
            // "[1,2]", and the scan stops at the following comma.
            int depth = 0;
            while (i < line.size() && (depth > 0 || (line[i] != ',' && line[i] != '}'))) {
                if (line[i] == '[' || line[i] == '{') ++depth;
                if (line[i] == ']' || line[i] == '}') --depth;
                value += line[i++];
            }
        }
        (*record)[key] = value;
        skip();
        if (i < line.size() && line[i] == ',') ++i;
    }
}

inline std::vector<Record> ReadLog(const std::string& device, std::size_t from = 0) {
    std::vector<Record> records;
    std::ifstream in(StateDir() + "/logs/" + device + ".jsonl");
    std::string line;
    // from counts raw lines, blank ones included, which matches LogCount. A line that does not
    // parse is dropped without notice.
    for (std::size_t n = 0; std::getline(in, line); ++n) {
        if (n < from || line.empty()) continue;
        Record record;
        if (ParseRecord(line, &record)) records.push_back(record);
    }
    return records;
}

// A missing log file counts as 0 lines.
inline std::size_t LogCount(const std::string& device) {
    std::ifstream in(StateDir() + "/logs/" + device + ".jsonl");
    std::size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

// Only the keys in want are checked, each by exact text, so an empty want matches any record.
inline bool Matches(const Record& record, const Record& want) {
    for (const auto& kv : want) {
        auto it = record.find(kv.first);
        if (it == record.end() || it->second != kv.second) return false;
    }
    return true;
}

inline bool HasRecord(const std::vector<Record>& records, const Record& want) {
    for (const Record& r : records)
        if (Matches(r, want)) return true;
    return false;
}

// The records of the device's log from the moment of construction.
class LogMark {
public:
    // start_ reads device_ in its initialiser. This works only because device_ is declared before
    // start_.
    explicit LogMark(std::string device) : device_(std::move(device)), start_(LogCount(device_)) {}
    // The simulator writes its records as things happen; a short grace period
    // lets the last ones of a closed connection land.
    std::vector<Record> Records(int settleMs = 300) const {
        // Every call sleeps first, so each call costs at least settleMs.
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        return ReadLog(device_, start_);
    }

private:
    std::string device_;
    std::size_t start_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pairs are flattened into "set <device> k1 v1 k2 v2". The result is true only when lanctl exits
// with 0.
inline bool SetKeys(const std::string& device, const Keys& keys) {
    std::vector<std::string> args = {"set", device};
    for (const auto& kv : keys) {
        args.push_back(kv.first);
        args.push_back(kv.second);
    }
    return RunTool(args) == 0;
}

// Changes keys of a device's configuration for the life of the object and
// then puts the file back as it was (waiting until the simulator has it).
class Override {
public:
    // The body uses device_, not the parameter, which has already been moved from. The original is
    // read before the keys change so the destructor can write it back.
    Override(std::string device, const Keys& keys) : device_(std::move(device)) {
        path_ = StateDir() + "/devices/" + device_ + ".json";
        original_ = ReadFile(path_);
        EXPECT_TRUE(SetKeys(device_, keys)) << "simulator " << device_ << " did not take the keys";
    }
    ~Override() {
        // The original goes to a side file and is renamed over the configuration, so the file is
        // replaced in one step rather than seen half written.
        const std::string tmp = path_ + ".restore";
        { std::ofstream(tmp, std::ios::binary) << original_; }
        std::rename(tmp.c_str(), path_.c_str());
        const std::string loaded = StateDir() + "/run/" + device_ + ".loaded.json";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 20 ms until the simulator's loaded copy matches byte for byte. After 10 s it
        // records a failure and stops waiting, without throwing from the destructor.
        while (ReadFile(loaded) != original_) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "simulator " << device_ << " did not reload its configuration";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // A copy would restore the same file a second time.
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

private:
    std::string device_;
    std::string path_;
    std::string original_;
};

}  // namespace lan
