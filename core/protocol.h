// What the devices speak and how long we wait for them: ports, datagram size,
// the pauses the devices need and the bounds on every wait. One place, so a
// port or a pause never differs between two pieces of code.
#pragma once

#include <cstddef>
#include <cstdint>

// Ports.
constexpr std::uint16_t kFtpPort = 21;
constexpr std::uint16_t kCommandShellPort = 23;
// The devices listen here for the search request and for command 5 ...
constexpr std::uint16_t kDeviceServicePort = 8001;
// ... and answer to this port of the workstation.
constexpr std::uint16_t kProgramPort = 8003;
// Largest datagram we read; a device's answer is far shorter.
constexpr std::size_t kDatagramCapacity = 1500;

// The devices' servers need a moment between the probe that found them and
// the real connection (FTP log-in or shell log-in): without it the first reply
// is sometimes lost.
constexpr unsigned kPauseBeforeLogInMs = 400;
// A TCP probe waits this long for a server's first bytes.
constexpr int kProbeSeconds = 2;
// Bound on every blocking wait of a shell session (connect and each token),
// instead of the library's 600 s. Long enough for a device that needs several
// seconds before it starts a directory listing.
constexpr int kSessionTimeoutSeconds = 20;
