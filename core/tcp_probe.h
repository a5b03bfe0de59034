// TCP reachability probe: a server counts as present only once it has sent data.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <iosfwd>

// The numbers are the ones the probe has always logged and tests name.
enum class ProbeResult {
    // A server answered (or the connect succeeded at once).
    ServerAnswered = 0,
    NoSocket = 1,
    NoNonBlockingMode = 2,
    // The connect failed at once.
    ConnectFailed = 3,
    WaitFailed = 4,
    // Readable and exceptional at the same time.
    ReadableAndExceptional = 6,
    ConnectionReset = 7,
    // SO_ERROR could not be read.
    PendingErrorUnreadable = 8,
    // An error is pending: on Linux this is how a refused connection ends.
    PendingError = 9,
    // Nothing within the limit.
    NoAnswer = 99,
};

const char* ToString(ProbeResult result);
// Name and number, for logs and test failure messages.
std::ostream& operator<<(std::ostream& out, ProbeResult result);

ProbeResult ProbeTcpPort(const wxString& host, std::uint16_t port, int seconds);
