// Access to the running virtual LAN for C++ tests (plain C++17, no wx, no gtest).
//
// A test binary started by `tests/lan/lan run SCENARIO.json -- BINARY` runs in
// the workstation namespace with VARIMESH_LAN set to the LAN's state directory.
// Through these functions it finds the simulated devices, changes how a device
// behaves while the test runs, and reads what the device really received.
//
// Configuration changes go through tests/lan/lanctl, which rewrites the
// device's JSON file atomically and waits until the simulator has loaded it,
// so the next connection already sees the new behaviour. Values are JSON
// literals: SetDeviceKey("dev1", "ftp", "\"off\""), SetDeviceKey("dev1",
// "cmd5_outcome", "-1"), SetDeviceKey("dev1", "stats", "{\"rx\":1,\"tx\":2,\"err\":0}").
// sim/README.md lists every key.
//
// Traffic log: logs/<name>.jsonl, one JSON object a line, for example
//   {"t": 1712.5, "dev": "dev1", "event": "shell_line", "phase": "command", "line": "msg ver"}
// Events: udp_recv (text, hex, kind search|cmd5|unknown), udp_send, tcp_accept
// (port, peer), tcp_close (port, peer), shell_line (phase user|password|command,
// line), shell_send (text), shell_login (ok), ftp_cmd (cmd, arg, line), ftp_reply (reply),
// ftp_stored (path, size, complete), ftp_sent (path, complete), ftp_break,
// cmd5_pending / cmd5_applied / cmd5_ignored, reboot_start, reboot_dark
// (services stopped, link down), reboot_done,
// config_loaded, ready, error. Texts are the wire bytes, one character per byte.
// Take LogSize() before an action and read the records from there afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vmlan {

// --- the LAN ------------------------------------------------------------------

// True when the process runs inside a virtual LAN (VARIMESH_LAN names a directory).
bool Active();
// The state directory, or "" outside a LAN.
std::string StateDir();
// A path in the state directory as this process opens it: unchanged on Linux;
// under Wine the DOS name Wine gives it (drive Z:, and short names for
// directories such as the simulator's "a:" that Windows cannot spell). Open
// files of the state directory through it.
std::string HostPath(const std::string& path);
// Runs a shell command line (routes, files) in the workstation's namespace on
// the Linux side, also from a test binary under Wine. Returns its exit status,
// or -1 when it could not run (under Wine: or ran longer than a minute).
int HostShell(const std::string& command);
// The workstation's address (VARIMESH_WS_ADDR), "198.18.0.1" by default.
std::string WorkstationAddress();

// A device that went away: no host of the LAN has `address`, but the
// workstation keeps a hardware address for it (as it does for a while after a
// device was switched off), so every packet to it goes out, nothing comes back
// and no failed address resolution ends a connect early. Lives as long as the
// object; ok() tells whether the entry was made.
class GoneHost {
public:
    explicit GoneHost(std::string address);
    ~GoneHost();
    GoneHost(const GoneHost&) = delete;
    GoneHost& operator=(const GoneHost&) = delete;
    bool ok() const { return ok_; }
    // True once a TCP connect from this namespace to the host's `port` is
    // under way (its SYN went out, nothing came back), within the time.
    bool WaitConnectUnderWay(int port, double timeoutSeconds) const;

private:
    std::string address_;
    bool ok_ = false;
};

struct Device {
    std::string name;
    std::string ip;  // the address the device reports now (changes after command 5 + reboot)
};
// All simulated devices, sorted by name.
std::vector<Device> Devices();
// The current address of one device, or "" when there is no such device.
std::string DeviceIp(const std::string& name);

// --- configuration ----------------------------------------------------------------
// `name` is a device name, or "ws-ftp" for the workstation FTP server (whose
// configuration is read per command, so there is nothing to wait for).

// The JSON literal of a top-level key ("null" when the key is absent), or ""
// when the device is unknown.
std::string GetDeviceKey(const std::string& name, const std::string& key);
// Sets top-level keys to JSON literals and waits (up to timeoutSeconds) until
// the simulator has loaded the new file. False on a bad literal or a timeout.
bool SetDeviceKey(const std::string& name, const std::string& key, const std::string& jsonLiteral,
                  double timeoutSeconds = 10);
bool SetDeviceKeys(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& keyLiterals,
                   double timeoutSeconds = 10);
// Removes a key, so that its default applies again.
bool UnsetDeviceKey(const std::string& name, const std::string& key, double timeoutSeconds = 10);

// Sets keys for the life of the object and restores the previous state
// (earlier value, or absence) in the destructor. ok() tells whether the change
// was acknowledged.
class ScopedDeviceConfig {
public:
    ScopedDeviceConfig(std::string name, std::vector<std::pair<std::string, std::string>> keyLiterals);
    ~ScopedDeviceConfig();
    ScopedDeviceConfig(const ScopedDeviceConfig&) = delete;
    ScopedDeviceConfig& operator=(const ScopedDeviceConfig&) = delete;
    bool ok() const { return ok_; }

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> previous_;  // "" = was absent
    bool ok_ = false;
};

// Waits until the device is up and serving (after a reboot: reboot_seconds
// plus a little). False on timeout.
bool WaitDeviceReady(const std::string& name, double timeoutSeconds = 20);

// --- traffic log ------------------------------------------------------------------

// Number of complete records so far: use it as a marker before an action.
std::size_t LogSize(const std::string& name);
// Raw JSON lines from record `from` (0-based) on.
std::vector<std::string> LogLines(const std::string& name, std::size_t from = 0);
// Lines of one event type ("shell_line", "ftp_cmd", ...) from record `from` on.
std::vector<std::string> LogEvents(const std::string& name, const std::string& event,
                                   std::size_t from = 0);
// Shortcuts: the "line" of every shell line / FTP command received, in order.
std::vector<std::string> ShellLines(const std::string& name, std::size_t from = 0);
std::vector<std::string> FtpCommands(const std::string& name, std::size_t from = 0);
// How many FTP commands `cmd` (with argument `arg`, any when null) the device
// received from log record `from` on.
std::size_t CountFtpCommands(const std::string& name, std::size_t from, const std::string& cmd,
                             const char* arg = nullptr);
// Waits until a record of `event` from `from` on contains `contains` (may be
// empty); returns that line, or "" on timeout.
std::string WaitLog(const std::string& name, const std::string& event, const std::string& contains,
                    std::size_t from = 0, double timeoutSeconds = 10);
// Waits until the device has closed every TCP connection it accepted from
// record `from` on (a tcp_close for each tcp_accept; a silent FTP port never
// closes and does not count), so that every shell line and FTP command those
// connections carried is in the log. Call it once the test's own sockets are
// closed: it is the barrier before checking that something did NOT happen.
// False on timeout.
bool WaitConnectionsClosed(const std::string& name, std::size_t from = 0,
                           double timeoutSeconds = 10);

// --- tiny JSON access for the records (flat objects written by the simulator) -----

// The value of a string field, decoded (\uXXXX below 256 becomes that byte),
// or "" when absent or not a string.
std::string JsonString(const std::string& line, const std::string& field);
// The raw literal of any field (number, true, null, {...}), or "" when absent.
std::string JsonLiteral(const std::string& line, const std::string& field);
// A text as a JSON string literal, quotes included (for SetDeviceKey).
std::string JsonQuote(const std::string& text);

}  // namespace vmlan
